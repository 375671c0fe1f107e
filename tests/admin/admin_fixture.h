#pragma once
// What the administration tests share: the fake shop on a local server with a signed-in shop,
// a record of the snack bars, and small finders for the pages and dialogs on top.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "services/auth_service.h"
#include "support/app_fixture.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

namespace admin_test {

using api_test::failureOf;
using api_test::run;

class SnackLog {
public:
  explicit SnackLog(ui::Messenger& messenger) : messenger_(messenger) {
    QObject::connect(&messenger, &ui::Messenger::snackBarShown, &guard_, [this](const QString& t) { texts_ << t; });
  }
  // Every text shown so far (queued ones are shown first).
  QStringList all() {
    while (!messenger_.currentText().isEmpty()) messenger_.hideCurrentSnackBar();
    return texts_;
  }
  // The texts without the PIN guard's "PIN skip" notices.
  QStringList shown() {
    QStringList out;
    for (const QString& t : all()) {
      if (!t.startsWith(QStringLiteral("PIN skip"))) out << t;
    }
    return out;
  }

private:
  ui::Messenger& messenger_;
  QObject guard_;
  QStringList texts_;
};

// A shop of its own on the fake shop server for every case.
class AdminShop {
public:
  void start() {
    QVERIFY(server.listen());
    shop.install(server);
    app_config::setApiBaseUrl(server.baseUrl());
  }

  test_support::FakeShop::Account newCase() {
    server.setHandler({});
    server.clearReplies();
    const auto owner = shop.addShop(QStringLiteral("Shop %1").arg(++shops_), QStringLiteral("Owner"),
                                    QStringLiteral("owner%1@admin.test").arg(shops_), QStringLiteral("secret123"));
    shop.install(server);
    signIn(owner);
    server.clearRequests();
    return owner;
  }

  void signIn(const test_support::FakeShop::Account& a) {
    Json user = Json::object();
    user["id"] = a.userId;
    user["name"] = a.name.toStdString();
    user["email"] = a.email.toStdString();
    user["tenant_id"] = a.tenantId;
    user["business_name"] = a.businessName.toStdString();
    run(AuthService::saveSession(a.token, user));
  }

  // The requests to `path` under /api (query left out), by method when given.
  QList<test_support::RecordedRequest> requestsTo(const QByteArray& path, const QByteArray& method = {}) const {
    QList<test_support::RecordedRequest> out;
    for (const auto& r : server.requests()) {
      if (r.path() == "/api" + path && (method.isEmpty() || r.method == method)) out.append(r);
    }
    return out;
  }

  test_support::FakeShopServer server;
  test_support::FakeShop shop;

private:
  int shops_ = 0;
};

template <typename T = QWidget>
T* child(const QObject* parent, const QString& name) {
  return parent ? parent->findChild<T*>(name) : nullptr;
}

// The texts of a view's rows, as assistive technology reads them.
inline QStringList rowTexts(const QAbstractItemView* view) {
  QStringList out;
  const QAbstractItemModel* m = view->model();
  for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data(Qt::DisplayRole).toString();
  return out;
}

// The content of the route on top, when it has that objectName.
inline QWidget* topContent(test_support::AppFixture& app, const QString& name) {
  ui::Route* top = app.top();
  if (!top || !top->content()) return nullptr;
  if (top->content()->objectName() == name) return top->content();
  return top->content()->findChild<QWidget*>(name);
}

inline bool waitForTop(test_support::AppFixture& app, const QString& name, int timeoutMs = test_support::ceilingMs()) {
  return QTest::qWaitFor([&] { return topContent(app, name) != nullptr; }, timeoutMs);
}

// Clicks the button `name` inside the route on top.
inline bool clickInTop(test_support::AppFixture& app, const QString& name) {
  ui::Route* top = app.top();
  auto* b = top && top->content() ? top->content()->findChild<QAbstractButton*>(name) : nullptr;
  if (!b) return false;
  QTest::mouseClick(b, Qt::LeftButton);
  return true;
}

// Answers the PIN dialog on top: types `pin` and unlocks, or cancels when `pin` is empty.
inline bool answerPin(test_support::AppFixture& app, const QString& pin) {
  if (!waitForTop(app, QStringLiteral("pinDialog"))) return false;
  QWidget* dialog = topContent(app, QStringLiteral("pinDialog"));
  if (pin.isEmpty()) {
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("pinCancel")), Qt::LeftButton);
    return true;
  }
  auto* field = child<QLineEdit>(dialog, QStringLiteral("pinField"));
  field->clear();
  QTest::keyClicks(field, pin);
  QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("pinUnlock")), Qt::LeftButton);
  return true;
}

}  // namespace admin_test
