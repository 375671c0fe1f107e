// The program itself, started with a stored session, until its dashboard is first painted.
//   probe_dashboard --lay-session   lays the session down in the home folder as a sign-in leaves
//                                   it (the user in the preferences) and the local store as an
//                                   earlier run left it, and ends; bench_startup runs it before
//                                   each timed start, untimed
//   probe_dashboard                 the timed start
// By default the token is put in the in-memory credential store as the process starts (no keyring
// service runs where the benchmark does), and the shop server's address is a closed port: what the
// dashboard asks of it fails at once.
// On the real path (PROBE_REAL_PATH set, as bench_startup --real runs it) the system's credential
// store keeps the token (the Secret Service of a private D-Bus session), and --lay-session signs in
// to the live server that SHOP_API_BASE_URL names with PROBE_EMAIL and PROBE_PASSWORD, as the
// sign-in page does, before it lays the session down.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qcoro/qcorotask.h>

#include "app/program_main.h"
#include "core/json_read.h"
#include "first_paint.h"
#include "platform/credential_store.h"
#include "screens/account/session_requests.h"
#include "services/auth_service.h"
#include "services/local_database_service.h"

int main(int argc, char* argv[]) {
  const bool realPath = qEnvironmentVariableIsSet("PROBE_REAL_PATH");
  if (!realPath) qputenv("SHOP_API_BASE_URL", "http://127.0.0.1:9/api");
  const bool laySession = argc > 1 && std::strcmp(argv[1], "--lay-session") == 0;
  ProgramHooks hooks;
  hooks.started = [](QApplication& app) {
    first_paint::watch(app, [](QWidget* widget) {
      for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("DashboardScreen")) return true;
      }
      return false;
    });
  };
  hooks.platformInstalled = [laySession, realPath] {
    if (realPath) {
      if (laySession) {
        const session_requests::Reply reply = QCoro::waitFor(session_requests::postLogin(
            qEnvironmentVariable("PROBE_EMAIL"), qEnvironmentVariable("PROBE_PASSWORD")));
        const Json signedIn = reply.status == 200 ? reply.json() : Json();
        const Json& token = json_read::member(signedIn, "token");
        const Json& user = json_read::member(signedIn, "user");
        if (!token.is_string() || !user.is_object()) {
          std::fprintf(stderr, "probe_dashboard: the sign-in was refused (%d)\n", reply.status);
          std::_Exit(1);
        }
        QCoro::waitFor(AuthService::saveSession(QString::fromStdString(token.get<std::string>()), user));
        QCoro::waitFor(LocalDatabaseService::instance().init());
        std::_Exit(0);
      }
      return;  // the token is in the keyring, where the sign-in left it
    }
    CredentialStore::install(createMemoryCredentialStore());
    if (laySession) {
      Json user = Json::object();
      user["id"] = 7;
      user["name"] = "Sara Khan";
      user["email"] = "sara@shop.test";
      user["tenant_id"] = 3;
      user["business_name"] = "Sara Tools";
      QCoro::waitFor(AuthService::saveSession(QStringLiteral("probe-token"), user));
      // The store as an earlier run left it.
      QCoro::waitFor(LocalDatabaseService::instance().init());
      std::_Exit(0);
    }
    // The session's token, as the keyring holds it after a sign-in.
    QCoro::waitFor(CredentialStore::instance().write(QStringLiteral("auth_token"), QStringLiteral("probe-token")));
  };
  return programMain(argc, argv, hooks);
}
