#pragma once
// What the finance screens' tests share: a signed-in shop on the fake shop server, a record of the
// snack bars shown, and small finders.
#include <QAbstractItemView>
#include <QLabel>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "core/app_config.h"
#include "core/json.h"
#include "services/auth_service.h"
#include "support/app_fixture.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

namespace finance_test {

inline void runTask(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

class ShopFixture {
public:
  void start() {
    QVERIFY(server.listen());
    shop.install(server);
    app_config::setApiBaseUrl(server.baseUrl());
  }
  // A new shop signed in, nothing recorded yet.
  test_support::FakeShop::Account newCase() {
    const auto a = shop.addShop(QStringLiteral("Shop %1").arg(++shops_), QStringLiteral("Owner"),
                                QStringLiteral("finance%1@shop.test").arg(shops_), QStringLiteral("secret123"));
    Json user = Json::object();
    user["id"] = a.userId;
    user["name"] = a.name.toStdString();
    user["email"] = a.email.toStdString();
    user["tenant_id"] = a.tenantId;
    user["business_name"] = a.businessName.toStdString();
    runTask(AuthService::saveSession(a.token, user));
    server.clearReplies();
    shop.install(server);
    server.clearRequests();
    return a;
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

private:
  int shops_ = 0;
};

// Every snack bar text the messenger shows from now on.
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

template <typename T = QWidget>
T* child(const QWidget* parent, const QString& name) {
  return parent ? parent->findChild<T*>(name) : nullptr;
}

inline QString labelText(const QWidget* parent, const QString& name) {
  const auto* l = child<QLabel>(parent, name);
  return l ? l->text() : QStringLiteral("<no %1>").arg(name);
}

inline QStringList rowTexts(const QAbstractItemView* view) {
  QStringList out;
  const QAbstractItemModel* m = view->model();
  for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data(Qt::DisplayRole).toString();
  return out;
}

// Waits for the next emission of a signal without arguments.
template <typename Object, typename Signal>
bool waitSignal(Object* object, Signal signal, int timeoutMs = test_support::ceilingMs()) {
  QSignalSpy spy(object, signal);
  return spy.wait(timeoutMs);
}

}  // namespace finance_test
