// The program itself, signed in to the live shop server that SHOP_API_BASE_URL names (the tests'
// fake shop server with its demo shop) as PROBE_EMAIL with PROBE_PASSWORD, started with that
// session stored, on its dashboard, and then left alone. With PROBE_MARK_READ=1 the shop's support
// messages are marked read first (no message unread); otherwise the demo shop's support message
// stays unread, and the support button's halo breathes. The token is kept in the in-memory
// credential store (no keyring service runs where the benchmark does).
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include <qcoro/qcorotask.h>

#include "app/program_main.h"
#include "core/json_read.h"
#include "idle_meter.h"
#include "platform/credential_store.h"
#include "screens/account/session_requests.h"
#include "services/auth_service.h"
#include "services/support_api_service.h"

int main(int argc, char* argv[]) {
  ProgramHooks hooks;
  hooks.started = [](QApplication& app) { idle_meter::measureAfter(app, idle_meter::settleMs(), idle_meter::measureMs()); };
  hooks.platformInstalled = [] {
    CredentialStore::install(createMemoryCredentialStore());
    const session_requests::Reply reply =
        QCoro::waitFor(session_requests::postLogin(qEnvironmentVariable("PROBE_EMAIL"), qEnvironmentVariable("PROBE_PASSWORD")));
    const Json signedIn = reply.status == 200 ? reply.json() : Json();
    const Json& token = json_read::member(signedIn, "token");
    const Json& user = json_read::member(signedIn, "user");
    if (!token.is_string() || !user.is_object()) {
      std::fprintf(stderr, "probe_idle_program: the sign-in was refused (%d)\n", reply.status);
      std::_Exit(1);
    }
    QCoro::waitFor(AuthService::saveSession(QString::fromStdString(token.get<std::string>()), user));
    if (qEnvironmentVariableIntValue("PROBE_MARK_READ") == 1) QCoro::waitFor(SupportApiService::markRead());
  };
  return programMain(argc, argv, hooks);
}
