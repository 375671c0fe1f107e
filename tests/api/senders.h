#pragma once
// Every way the program reaches the shop server, as a table the REST client's tests run against
// one server behaviour after another (silence, a dripping reply, no session, an unreadable reply):
// the REST client's four wrappers and its other senders, the e-mail sign-in, the Google code
// exchange and the support client. Each entry starts its request when called and answers what a
// caller sees once it ends.
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "api_test_util.h"
#include "core/app_error.h"
#include "screens/account/session_requests.h"
#include "services/api_service.h"
#include "services/desktop_auth_service.h"
#include "services/support_api_service.h"
#include "support/fake_browser.h"

namespace api_test {

// What a caller saw: the failure's text, or the value for the two values looked at here.
inline QString shown(const QString& text) { return text; }
inline QString shown(qint64 count) { return QString::number(count); }
template <typename T>
QString shown(const T&) {
  return QStringLiteral("a reply");
}

// What a caller sees of a request once it ends; the request runs from the call on.
template <typename T>
QCoro::Task<QString> seenOf(QCoro::Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      co_return QStringLiteral("a reply");
    } else {
      const T value = co_await task;
      co_return shown(value);
    }
  } catch (const AppError& e) {
    co_return e.text();
  }
}

// What a caller sees of a request, once it has run to its end.
template <typename T>
QString outcomeOf(QCoro::Task<T> task) {
  return run(seenOf(std::move(task)));
}

// The Google sign-in with its browser, which stays until the exchange ends.
inline QCoro::Task<QString> googleCodeExchange() {
  test_support::FakeBrowser browser;
  browser.setScript({test_support::FakeBrowser::Step::get("/?code=4%2Fabc&state={state}")});
  auto exchanging = seenOf(DesktopAuthService::signIn());
  co_return co_await exchanging;
}

using Sender = std::function<QCoro::Task<QString>()>;

struct SenderCase {
  const char* name;
  Sender send;
  // Sent without the session's bearer token (it works before anyone has signed in).
  bool anonymous = false;
};

inline const std::vector<SenderCase>& senders() {
  static const std::vector<SenderCase> table = {
      {"REST GET", [] { return seenOf(ApiService::fetchCategoryReport()); }},
      {"REST GET of a list", [] { return seenOf(ApiService::fetchItems({RecordField("id")})); }},
      {"REST POST", [] { return seenOf(ApiService::storeItemCategory(QStringLiteral("Tools"), std::nullopt)); }},
      {"REST POST without a body", [] { return seenOf(ApiService::reopenRental(4)); }},
      {"REST PUT", [] { return seenOf(ApiService::updateItemCategory(3, QStringLiteral("Tools"), std::nullopt)); }},
      {"REST DELETE", [] { return seenOf(ApiService::deleteItemCategory(3)); }},
      {"REST sign-up",
       [] {
         return seenOf(ApiService::register_(QStringLiteral("Shop"), QStringLiteral("Owner"), QStringLiteral("o@x.test"),
                                             QStringLiteral("secret"), QStringLiteral("secret"), std::nullopt));
       },
       true},
      {"rentals list as it came", [] { return seenOf(ApiService::fetchRentalsRaw()); }},
      {"invoice PDF", [] { return seenOf(ApiService::downloadRentalPdfA4(4)); }},
      {"sync push", [] { return seenOf(ApiService::syncPush(Json::array(), QStringLiteral("tok-1"), {})); }},
      {"sync pull", [] { return seenOf(ApiService::syncPull(QStringLiteral("1970-01-01T00:00:00Z"))); }},
      {"e-mail sign-in",
       [] { return seenOf(session_requests::postLogin(QStringLiteral("o@x.test"), QStringLiteral("secret"))); },
       true},
      {"Google code exchange", [] { return googleCodeExchange(); }, true},
      {"support unread count", [] { return seenOf(SupportApiService::fetchUnreadCount()); }},
      {"support conversation", [] { return seenOf(SupportApiService::fetchConversation()); }},
      {"support messages", [] { return seenOf(SupportApiService::fetchMessages(42)); }},
      {"support send", [] { return seenOf(SupportApiService::sendMessage(QStringLiteral("hello"))); }},
      {"support mark read", [] { return seenOf(SupportApiService::markRead()); }},
  };
  return table;
}

}  // namespace api_test
