#pragma once
// A stateful stand-in for the shop server, for end-to-end tests and for trying the program by
// hand (`fake-shop-server`). It keeps a small multi-tenant shop in memory and answers every
// endpoint the program calls, with the statuses and reply shapes the program relies on. How it
// computes is its own and kept simple and deterministic:
// - a rental's charge is rate x quantity x billed days of each line, less the discount; an open
//   rental is charged by the days counted from its start to now (the shop's clock, setClock)
//   against the shop's cutoff time, and never less than the days booked on its lines, so that what
//   it owes grows at each cutoff with no record changing; a return bills the manual days when
//   given, otherwise the days counted from the start to the return against the cutoff time;
// - what is due (`current_due`, `balance_amount`) is the charge less every payment of the rental
//   (the advance is a payment); a customer's balance is the sum over the customer's rentals;
// - every change is stamped with a strictly increasing server time, which the sync pull compares.
// Bearer tokens are checked on every endpoint but sign-up, sign-in, the Google exchange and the
// version check; a shop sees only its own records (another shop's record answers 404).
//
// Install it on a FakeShopServer; the server's queued replies still come first, so a test can
// script a one-off failure in front of the shop. Requests outside the shop's routes fall through
// to the server's own rules.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/json.h"
#include "support/fake_shop_server.h"

namespace test_support {

class FakeShop {
public:
  // A signed-up user with a fresh bearer token.
  struct Account {
    long long userId = 0;
    long long tenantId = 0;
    QString name;
    QString email;
    QString password;
    QString businessName;
    QString token;

    // The user as the program keeps it with a sign-in (AuthService::saveSession).
    Json sessionUser() const;
  };

  // Thrown by the seeding operations below when the shop refuses what it was given; `status` and
  // `body` are what the endpoint would have answered.
  struct Refused : std::runtime_error {
    Refused(int status, Json body);
    int status;
    Json body;
  };

  // The sign-in of the demo shop (`seedDemo`).
  static constexpr const char* kDemoEmail = "demo@kestrelle.test";
  static constexpr const char* kDemoPassword = "demo1234";

  FakeShop();
  ~FakeShop();
  FakeShop(const FakeShop&) = delete;
  FakeShop& operator=(const FakeShop&) = delete;

  // Routes the server's requests to this shop. Once the shop is gone, a request that a page still
  // sends finds no route (the server's own scripted answers still apply).
  void install(FakeShopServer& server);
  // The shop's answer to one request; nothing when no route of the shop matches its path.
  std::optional<Reply> handle(const RecordedRequest& request);

  // The local time the shop works with ("today", start and return times, every stamp). The
  // system clock unless set.
  void setClock(std::function<QDateTime()> clock);
  QDateTime now() const;

  // --- Seeding -----------------------------------------------------------------------------
  // A new shop with its owner, as a sign-up makes it (default settings, one default location).
  Account addShop(const QString& businessName, const QString& ownerName, const QString& email,
                  const QString& password);
  // Another member of a shop.
  Account addUser(long long tenantId, const QString& name, const QString& email, const QString& password);
  // A new bearer token for a user; `revokeTokens` signs every session of the user out.
  QString issueToken(long long userId);
  void revokeTokens(long long userId);
  bool isTokenValid(const QString& token) const;
  // The demo shop: an owner (kDemoEmail, kDemoPassword), a second member, locations, categories,
  // items, customers, open and returned rentals with payments, purchases, partners, loader
  // incomes and a support message, dated around `now()`.
  Account seedDemo();

  // Stores `fields` as a new record of a shop and answers its id. `entity` is the collection name
  // of the endpoints and of the sync pull: items, item_categories, customers, rentals, payments,
  // locations, item_locations, stock_transfers, purchases, suppliers, maintenance_logs, partners,
  // partner_payments, capital_transactions, loader_incomes, daily_profit_splits, savings_account,
  // support_messages. The id, the timestamps and a client uuid are added unless given. Nothing
  // is checked: this is for records the endpoints would not make.
  long long insert(long long tenantId, const std::string& entity, Json fields);
  // Changes members of a stored record (as stored, before derived figures), stamping it.
  void update(long long tenantId, const std::string& entity, long long id, const Json& changes);

  // The operations behind the rental endpoints, with the same bodies and checks; they throw
  // Refused where the endpoint would refuse. Each answers the rental as the server sends it.
  Json createRental(long long tenantId, const Json& creationBody);
  Json returnRental(long long tenantId, long long rentalId, const Json& returnBody);
  Json receivePayment(long long tenantId, long long rentalId, const Json& paymentBody);

  // --- Inspection ----------------------------------------------------------------------------
  // A record as the server sends it (derived figures included), or null when the shop has none
  // with that id. Records in the recycle bin are found too (they carry `deleted_at`).
  Json record(long long tenantId, const std::string& entity, long long id) const;
  // The shop's records of a collection as its list endpoint sends them (recycle bin left out).
  Json records(long long tenantId, const std::string& entity) const;
  // How many sync operations the shop has applied (a repeated push counts once).
  int appliedSyncOperations(long long tenantId) const;

  // --- Settings ------------------------------------------------------------------------------
  Json businessSettings(long long tenantId) const;
  void setBusinessSettings(long long tenantId, const Json& changes);
  // Sets the security PIN (empty: none) and the five `require_password_for_*` flags given.
  void setPin(long long tenantId, const QString& pin, const Json& flags = Json::object());
  // A configurable list by its path under /settings ("dashboard-cards", "rental-form-fields",
  // "return-form-fields", "payment-form-fields", "rental-table-columns", "rental-actions",
  // "quick-actions", "sidebar-modules"), as its read answers it.
  Json settingsList(long long tenantId, const std::string& name) const;
  void setSettingsList(long long tenantId, const std::string& name, const Json& reply);

  // --- Google sign-in ------------------------------------------------------------------------
  // The account the stand-in authorisation page (/o/oauth2/v2/auth) signs in; `login_hint`
  // overrides the e-mail. Unknown e-mails get a new shop at the exchange.
  void setGoogleAccount(const QString& email, const QString& name);
  // An authorisation code as the stand-in page would issue it.
  QString issueGoogleCode(const QString& email, const QString& name, const QString& codeChallenge,
                          const QString& redirectUri);

  // --- Other ---------------------------------------------------------------------------------
  // The reply of GET /app-version (by default the build's own version: no update).
  void setAppVersionReply(const Json& reply);
  // A message from the support staff in a shop's conversation (unread until marked read).
  void addSupportReply(long long tenantId, const QString& text);

  class Impl;

private:
  std::unique_ptr<Impl> d;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace test_support
