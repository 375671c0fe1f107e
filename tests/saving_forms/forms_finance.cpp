// The finance forms: partner (new, edit), partner payment, capital transaction, loader income
// (new, edit), daily profit split, savings entry and the separation calculator.
#include <QLabel>

#include "saving_forms/saving_forms.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/daily_profit_splits_screen.h"
#include "screens/finance/loader_income_form_screen.h"
#include "screens/finance/loader_incomes_screen.h"
#include "screens/finance/partner_payments_screen.h"
#include "screens/finance/partners_screen.h"
#include "screens/finance/savings_account_screen.h"
#include "screens/finance/separation_calculator_screen.h"

namespace saving_forms {

namespace {

long long addPartner(Row& r, const QString& name) {
  Json partner = Json::object();
  partner["name"] = name.toStdString();
  partner["phone"] = "";
  partner["profit_percent"] = 50;
  partner["address"] = "";
  return r.shop().insert(r.tenant(), "partners", partner);
}

// --- Partners -------------------------------------------------------------------------------

void newPartner(Row& r) {
  auto* list = new PartnersScreen();
  auto* form = openFromList<PartnerFormScreen>(r, list, "newPartnerButton", QStringLiteral("partner"));
  const QString name = r.filled ? sample("name") : QStringLiteral("Imran Qureshi");
  Row::type(form, QStringLiteral("partnerNameField"), name);
  Row::type(form, QStringLiteral("partnerPhoneField"), r.opt(QStringLiteral("0301-5550101")));
  if (r.filled) Row::type(form, QStringLiteral("partnerProfitField"), QStringLiteral("35.5"));
  Row::type(form, QStringLiteral("partnerAddressField"), r.opt(sample("address")));
  saveIntoList(r, list, form, "partnerSave", QStringLiteral("partner"));

  const Members sent{{"name", name.toStdString()},
                     {"phone", r.either(Json("0301-5550101"), "")},
                     {"profit_percent", r.either(35.5, 50.0)},
                     {"address", r.either(sample("address").toStdString(), "")}};
  expectBody(r.onlyBody("POST", "/partners"), sent, QStringLiteral("the partner form"));
  expectStored(r.onlyRecord("partners"), sent, QStringLiteral("the shop"));
  waitUntil([&] { return list->partners().size() == 1; }, QStringLiteral("the partner in the list"));
}

void editPartner(Row& r) {
  // A filled row fills a partner that had nothing optional; an empty row empties one that had all.
  Json stored = Json::object();
  stored["name"] = "Imran Qureshi";
  stored["phone"] = r.filled ? "" : "0300-1112223";
  stored["profit_percent"] = 40;
  stored["address"] = r.filled ? "" : "Old address, Lahore";
  const long long id = r.shop().insert(r.tenant(), "partners", stored);
  auto* form = r.push(new PartnerFormScreen(r.shop().record(r.tenant(), "partners", id)));
  Row::type(form, QStringLiteral("partnerPhoneField"), r.opt(QStringLiteral("0301-5550101")));
  Row::type(form, QStringLiteral("partnerAddressField"), r.opt(sample("address")));
  Row::press(form, QStringLiteral("partnerSave"));
  r.waitClosed(form, QStringLiteral("the partner form"));

  const Members sent{{"name", "Imran Qureshi"},
                     {"phone", r.either(Json("0301-5550101"), "")},
                     {"profit_percent", 40.0},
                     {"address", r.either(sample("address").toStdString(), "")}};
  expectBody(r.onlyBody("PUT", "/partners/" + QByteArray::number(id)), sent, QStringLiteral("the partner form"));
  expectStored(r.shop().record(r.tenant(), "partners", id), sent, QStringLiteral("the shop"));
}

void partnerPayment(Row& r) {
  const long long partnerId = addPartner(r, QStringLiteral("Imran"));
  auto* list = new PartnerPaymentsScreen();
  auto* form = openFromList<PartnerPaymentFormScreen>(r, list, "newPaymentButton", QStringLiteral("partner payment"));
  waitUntil([&] { return !form->isLoading(); }, QStringLiteral("the partners of the payment form"));
  Row::choose(form, QStringLiteral("paymentPartnerPicker"), QVariant::fromValue<long long>(partnerId));
  Row::type(form, QStringLiteral("paymentAmountField"), QStringLiteral("2500.75"));
  Row::type(form, QStringLiteral("paymentNotesField"), r.opt(sample("notes")));
  saveIntoList(r, list, form, "savePaymentButton", QStringLiteral("partner payment"));

  const Members sent{{"partner_id", partnerId}, {"amount", 2500.75}, {"notes", r.either(sample("notes").toStdString(), "")}};
  expectBody(r.onlyBody("POST", "/partner-payments"), sent, QStringLiteral("the payment form"));
  expectStored(r.onlyRecord("partner_payments"), sent, QStringLiteral("the shop"));
  waitUntil([&] { return list->payments() && list->payments()->size() == 1; }, QStringLiteral("the payment in the list"));
}

// --- Capital --------------------------------------------------------------------------------

void capitalTransaction(Row& r) {
  const long long partnerId = addPartner(r, QStringLiteral("Imran"));
  auto* ledger = new CapitalTransactionsScreen(partnerId, QStringLiteral("Imran"));
  auto* form = openFromList<CapitalTransactionFormScreen>(r, ledger, "newTransactionButton", QStringLiteral("capital"));
  Row::type(form, QStringLiteral("capitalAmountField"), QStringLiteral("150000"));
  Row::type(form, QStringLiteral("capitalNoteField"), r.opt(sampleLines("note")));
  saveIntoList(r, ledger, form, "saveTransactionButton", QStringLiteral("capital"));

  const Members sent{{"type", "initial_investment"},
                     {"amount", 150000.0},
                     {"date", todayText().toStdString()},
                     {"note", r.either(sampleLines("note").toStdString(), nullptr)},
                     {"item_id", nullptr}};
  expectBody(r.onlyBody("POST", "/partners/" + QByteArray::number(partnerId) + "/capital-transactions"), sent,
             QStringLiteral("the capital form"));
  expectStored(r.onlyRecord("capital_transactions"), sent, QStringLiteral("the shop"));
  if (ledger->transactions().size() != 1) fail(QStringLiteral("the ledger does not show the transaction"));
}

// --- Loader incomes -------------------------------------------------------------------------

struct LoaderText {
  const char* field;
  const char* key;
};
const LoaderText kLoaderTexts[] = {
    {"loaderVehicleNumber", "vehicle_number"}, {"loaderVehicleType", "vehicle_type"}, {"loaderDriverName", "driver_name"},
    {"loaderDriverPhone", "driver_phone"},     {"loaderChallanNumber", "challan_number"},
    {"loaderRouteFrom", "route_from"},         {"loaderRouteTo", "route_to"},
};

// Types the loader form's optional fields (or empties them) and answers the body expected.
Members fillLoaderForm(Row& r, QWidget* form, const QString& date) {
  Row::type(form, QStringLiteral("loaderTotalIncome"), QStringLiteral("18000"));
  for (const LoaderText& t : kLoaderTexts) Row::type(form, QString::fromLatin1(t.field), r.opt(sample(t.key)));
  Row::type(form, QStringLiteral("loaderTrips"), r.opt(QStringLiteral("3")));
  Row::type(form, QStringLiteral("loaderFuel"), r.opt(QStringLiteral("4200.5")));
  Row::type(form, QStringLiteral("loaderDriverExpense"), r.opt(QStringLiteral("1500")));
  Row::type(form, QStringLiteral("loaderChallanExpense"), r.opt(QStringLiteral("300")));
  Row::type(form, QStringLiteral("loaderRepairExpense"), r.opt(QStringLiteral("750.25")));
  Row::type(form, QStringLiteral("loaderNotes"), r.opt(sampleLines("notes")));
  Members sent{{"income_date", date.toStdString()}, {"total_income", 18000.0}};
  for (const LoaderText& t : kLoaderTexts) sent.emplace_back(t.key, r.either(sample(t.key).toStdString(), nullptr));
  sent.emplace_back("trips_count", r.filled ? 3 : 1);
  sent.emplace_back("fuel_expense", r.either(4200.5, 0.0));
  sent.emplace_back("driver_expense", r.either(1500.0, 0.0));
  sent.emplace_back("challan_expense", r.either(300.0, 0.0));
  sent.emplace_back("vehicle_repair_expense", r.either(750.25, 0.0));
  sent.emplace_back("has_partner_sharing", false);
  sent.emplace_back("notes", r.either(sampleLines("notes").toStdString(), nullptr));
  return sent;
}

void newLoaderIncome(Row& r) {
  auto* list = new LoaderIncomesScreen();
  auto* form = openFromList<LoaderIncomeFormScreen>(r, list, "loaderNew", QStringLiteral("loader income"));
  const Members sent = fillLoaderForm(r, form, todayText());
  saveIntoList(r, list, form, "loaderFormSave", QStringLiteral("loader income"));
  expectBody(r.onlyBody("POST", "/loader-incomes"), sent, QStringLiteral("the loader income form"));
  expectStored(r.onlyRecord("loader_incomes"), sent, QStringLiteral("the shop"));
}

void editLoaderIncome(Row& r) {
  Json stored = Json::object();
  stored["income_date"] = "2024-03-05";
  stored["total_income"] = 9000;
  for (const LoaderText& t : kLoaderTexts) stored[t.key] = r.filled ? Json(nullptr) : Json("Old value");
  stored["trips_count"] = r.filled ? 1 : 4;
  for (const char* key : {"fuel_expense", "driver_expense", "challan_expense", "vehicle_repair_expense"}) {
    stored[key] = r.filled ? 0 : 100;
  }
  stored["has_partner_sharing"] = false;
  stored["notes"] = r.filled ? Json(nullptr) : Json("Old note");
  const long long id = r.shop().insert(r.tenant(), "loader_incomes", stored);
  auto* form = r.push(new LoaderIncomeFormScreen(r.shop().record(r.tenant(), "loader_incomes", id)));
  const Members sent = fillLoaderForm(r, form, QStringLiteral("2024-03-05"));
  Row::press(form, QStringLiteral("loaderFormSave"));
  r.waitClosed(form, QStringLiteral("the loader income form"));
  expectBody(r.onlyBody("PUT", "/loader-incomes/" + QByteArray::number(id)), sent, QStringLiteral("the loader income form"));
  expectStored(r.shop().record(r.tenant(), "loader_incomes", id), sent, QStringLiteral("the shop"));
}

// --- Daily profit split, savings, separation -------------------------------------------------

void profitSplit(Row& r) {
  auto* list = new DailyProfitSplitsScreen();
  auto* form = openFromList<DailyProfitSplitFormScreen>(r, list, "splitsNew", QStringLiteral("profit split"));
  Row::type(form, QStringLiteral("splitIncome"), QStringLiteral("10000"));
  Row::type(form, QStringLiteral("splitExpense"), r.opt(QStringLiteral("2500")));
  Row::type(form, QStringLiteral("splitPercent"), r.opt(QStringLiteral("25")));
  Row::type(form, QStringLiteral("splitPartner1"), r.opt(QStringLiteral("3000")));
  Row::type(form, QStringLiteral("splitPartner2"), r.opt(QStringLiteral("2625.5")));
  saveIntoList(r, list, form, "splitSave", QStringLiteral("profit split"));

  const Members sent{{"date", todayText().toStdString()},
                     {"total_income", 10000.0},
                     {"total_expense", r.either(2500.0, 0.0)},
                     {"savings_percent", r.either(25.0, 0.0)},
                     {"savings_amount", nullptr},
                     {"partner1_share", r.either(3000.0, 0.0)},
                     {"partner2_share", r.either(2625.5, 0.0)}};
  expectBody(r.onlyBody("POST", "/daily-profit-splits"), sent, QStringLiteral("the profit split form"));
  const Json split = r.onlyRecord("daily_profit_splits");
  expectStored(split, {{"total_income", 10000.0}, {"total_expense", r.either(2500.0, 0.0)},
                       {"partner1_share", r.either(3000.0, 0.0)}, {"partner2_share", r.either(2625.5, 0.0)}},
               QStringLiteral("the shop"));
}

void savingsEntry(Row& r) {
  auto* list = new SavingsAccountScreen();
  QSignalSpy loaded(list, &SavingsAccountScreen::loadFinished);
  r.push(list);
  waitFor(loaded, QStringLiteral("the savings account to load"));
  Row::press(list, QStringLiteral("savingsAdd"));
  QWidget* sheet = nullptr;
  waitUntil([&] { return r.top() && (sheet = r.top()->findChild<QWidget*>(QStringLiteral("savingsAmount"))); },
            QStringLiteral("the savings sheet"));
  sheet = r.top();
  Row::type(sheet, QStringLiteral("savingsAmount"), QStringLiteral("12500.5"));
  Row::type(sheet, QStringLiteral("savingsNote"), r.opt(sampleLines("note")));
  QSignalSpy reloaded(list, &SavingsAccountScreen::loadFinished);
  Row::press(sheet, QStringLiteral("savingsSave"));
  r.waitClosed(sheet, QStringLiteral("the savings sheet"));
  waitFor(reloaded, QStringLiteral("the savings account to load again"));

  const Members sent{{"date", todayText().toStdString()},
                     {"type", "deposit"},
                     {"amount", 12500.5},
                     {"note", r.either(sampleLines("note").toStdString(), nullptr)},
                     {"purchase_id", nullptr}};
  expectBody(r.onlyBody("POST", "/savings-account"), sent, QStringLiteral("the savings sheet"));
  expectStored(r.onlyRecord("savings_account"), sent, QStringLiteral("the shop"));
}

void separation(Row& r) {
  auto* page = r.push(new SeparationCalculatorScreen());
  Row::type(page, QStringLiteral("separationAssets"), r.opt(QStringLiteral("2500000")));
  Row::type(page, QStringLiteral("separationLiabilities"), r.opt(QStringLiteral("400000.5")));
  QSignalSpy done(page, &SeparationCalculatorScreen::calculationFinished);
  Row::press(page, QStringLiteral("separationCalculate"));
  waitFor(done, QStringLiteral("the separation answer"));
  expectBody(r.onlyBody("POST", "/separation-calculator"),
             {{"total_assets_value", r.either(2500000.0, 0.0)}, {"external_liabilities", r.either(400000.5, 0.0)}},
             QStringLiteral("the separation calculator"));
  const QString net = Row::find<QLabel>(page, QStringLiteral("separationNetAssets"))->text();
  if (net != (r.filled ? QStringLiteral("Rs 2099999.5") : QStringLiteral("Rs 0"))) {
    fail(QStringLiteral("the net assets show \"%1\"").arg(net));
  }
}

}  // namespace

std::vector<Form> financeForms() {
  return {
      {"partner (new)", newPartner},
      {"partner (edit)", editPartner},
      {"partner payment", partnerPayment},
      {"capital transaction", capitalTransaction},
      {"loader income (new)", newLoaderIncome},
      {"loader income (edit)", editLoaderIncome},
      {"daily profit split", profitSplit},
      {"savings entry", savingsEntry},
      {"separation calculator", separation},
  };
}

}  // namespace saving_forms
