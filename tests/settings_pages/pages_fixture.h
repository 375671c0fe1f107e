#pragma once
// What the settings pages' tests share: a signed-in shop on the fake shop server, a record of the
// snack bars shown, the requests sent to one path, and small finders.
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "core/app_config.h"
#include "services/auth_service.h"
#include "api/api_test_util.h"
#include "support/app_fixture.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

namespace pages_test {

// Every snack bar text shown from now on (the queued ones are shown and hidden first).
class SnackLog {
public:
  explicit SnackLog(ui::Messenger& messenger) : messenger_(messenger) {
    QObject::connect(&messenger, &ui::Messenger::snackBarShown, &guard_, [this](const QString& t) { texts_ << t; });
  }
  QStringList all() {
    while (!messenger_.currentText().isEmpty()) messenger_.hideCurrentSnackBar();
    return texts_;
  }

private:
  ui::Messenger& messenger_;
  QObject guard_;
  QStringList texts_;
};

class ShopFixture {
public:
  void start() {
    QVERIFY(server.listen());
    shop.install(server);
    app_config::setApiBaseUrl(server.baseUrl());
  }

  // A new shop signed in; nothing recorded yet.
  test_support::FakeShop::Account newCase() {
    account = shop.addShop(QStringLiteral("Shop %1").arg(++shops_), QStringLiteral("Owner"),
                           QStringLiteral("owner%1@shop.test").arg(shops_), QStringLiteral("secret123"));
    Json user = Json::object();
    user["id"] = account.userId;
    user["name"] = account.name.toStdString();
    user["email"] = account.email.toStdString();
    user["tenant_id"] = account.tenantId;
    user["business_name"] = account.businessName.toStdString();
    api_test::run(AuthService::saveSession(account.token, user));
    server.clearReplies();
    shop.install(server);
    server.clearRequests();
    return account;
  }

  QList<test_support::RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const {
    QList<test_support::RecordedRequest> out;
    for (const auto& r : server.requests()) {
      if (r.method == method && r.path() == "/api" + path) out.append(r);
    }
    return out;
  }

  test_support::FakeShopServer server;
  test_support::FakeShop shop;
  test_support::FakeShop::Account account;

private:
  int shops_ = 0;
};

inline Json parse(const std::string& text) { return Json::parse(text); }

template <typename T = QWidget>
T* child(const QWidget* parent, const QString& name) {
  return parent ? parent->findChild<T*>(name) : nullptr;
}

// The button under `parent` whose text is `text`.
template <typename T = QAbstractButton>
T* buttonWithText(const QWidget* parent, const QString& text) {
  for (T* b : parent->findChildren<T*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// Waits for the signal `sig` of `object` (at most 20 s).
template <typename Object, typename Signal>
bool waitFor(Object* object, Signal sig, int timeoutMs = test_support::ceilingMs()) {
  QSignalSpy spy(object, sig);
  return spy.wait(timeoutMs);
}

}  // namespace pages_test
