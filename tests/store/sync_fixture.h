#pragma once
// A signed-in shop on the fake shop server, a fresh local store and the sync manager, for the
// sync and repository tests; also collects the "[SYNC] " log lines.
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_config.h"
#include "platform/connectivity.h"
#include "services/auth_service.h"
#include "services/sync_manager.h"
#include "store/store_test_util.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"

namespace store_test {

// The "[SYNC] " lines logged since the last clear.
inline QStringList& syncLog() {
  static QStringList lines;
  return lines;
}

inline QtMessageHandler& previousHandler() {
  static QtMessageHandler h = nullptr;
  return h;
}

inline void collectSyncLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("[SYNC] "))) syncLog().append(message);
  if (previousHandler()) previousHandler()(type, context, message);
}

inline ManualConnectivity& connectivity() { return static_cast<ManualConnectivity&>(Connectivity::instance()); }

// Waits until no sync pass runs.
inline void settle() { QVERIFY(QTest::qWaitFor([] { return !SyncManager::instance().isSyncing(); }, test_support::ceilingMs())); }

class SyncFixture {
public:
  void start() {
    previousHandler() = qInstallMessageHandler(collectSyncLog);
    QVERIFY(server.listen());
    shop.install(server);
    app_config::setApiBaseUrl(server.baseUrl());
    connectivity().setOnline(true);
    freshStore(nextFolder());
    run(SyncManager::instance().init());
    settle();
  }
  void stop() { qInstallMessageHandler(previousHandler()); }

  // A new shop signed in, a fresh store, online, nothing recorded yet.
  test_support::FakeShop::Account newCase(const QString& business = QString()) {
    connectivity().setOnline(true);  // a pass that this starts ends before the store is replaced
    settle();
    freshStore(nextFolder());
    const QString name = business.isEmpty() ? QStringLiteral("Shop %1").arg(++shops_) : business;
    const auto account = shop.addShop(name, QStringLiteral("Owner"), QStringLiteral("owner%1@shop.test").arg(++emails_),
                                      QStringLiteral("secret123"));
    signIn(account);
    server.clearReplies();
    shop.install(server);
    server.clearRequests();
    syncLog().clear();
    return account;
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

  // The requests whose path (query left out) is `path` under the base address.
  QList<test_support::RecordedRequest> requestsTo(const QByteArray& path) const {
    QList<test_support::RecordedRequest> out;
    for (const auto& r : server.requests()) {
      if (r.path() == "/api" + path) out.append(r);
    }
    return out;
  }

  LocalDatabaseService& store() { return LocalDatabaseService::instance(); }

  test_support::FakeShopServer server;
  test_support::FakeShop shop;

private:
  QString nextFolder() { return dir_.filePath(QStringLiteral("store-%1").arg(++folders_)); }

  QTemporaryDir dir_;
  int folders_ = 0;
  int shops_ = 0;
  int emails_ = 0;
};

}  // namespace store_test
