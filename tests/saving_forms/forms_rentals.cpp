// The rental and customer forms: the rental form (new, edit), the return dialog and the
// receive-payment sheet of the rental detail, and the customer form (new, edit).
#include <QComboBox>
#include <QListView>
#include <QSignalSpy>

#include "core/json_read.h"
#include "platform/clock.h"
#include "saving_forms/saving_forms.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/rentals/add_rental_screen.h"
#include "screens/rentals/rental_detail_screen.h"
#include "screens/screen_factory.h"

namespace saving_forms {

namespace {

const char* const kCnic = "35202-1234567-1";
const char* const kCnicDigits = "3520212345671";
const char* const kPhone = "0301-5550101";
const char* const kEmail = "ayesha.malik+shop@example.pk";
const char* const kReferencePhone = "0321-7654321";

long long addRentalItem(Row& r) {
  Json item = Json::object();
  item["name"] = "Canopy Tent";
  item["code"] = "ITM-1";
  item["description"] = "";
  item["status"] = "available";
  item["daily_rate"] = 500;
  item["purchase_price"] = 1200;
  item["quantity"] = 10;
  item["category_id"] = nullptr;
  return r.shop().insert(r.tenant(), "items", item);
}

long long addCustomer(Row& r, bool withDetails) {
  Json c = Json::object();
  c["name"] = "Ayesha Malik";
  c["phone"] = withDetails ? "0300-0000000" : "";
  c["email"] = withDetails ? "old@example.pk" : "";
  c["cnic"] = withDetails ? kCnic : "";
  c["cnic_expiry"] = withDetails ? Json("2027-01-31") : Json(nullptr);
  c["address"] = withDetails ? "Old address" : "";
  c["reference_name"] = withDetails ? "Old reference" : "";
  c["reference_phone"] = withDetails ? "0300-9999999" : "";
  return r.shop().insert(r.tenant(), "customers", c);
}

// A line of the rental form's body.
Json rentalLine(long long itemId, long long quantity, long long days, double rate) {
  Json line = Json::object();
  line["item_id"] = itemId;
  line["quantity"] = quantity;
  line["billing_days"] = days;
  line["rate_amount"] = rate;
  return line;
}

// The start the form sends: a day and the time of the save; answers it after checking its form.
Json startSent(const Json& body, const QString& day) {
  const QString start = json_read::textOf(body, "start_datetime");
  if (!start.startsWith(day + u' ') || start.size() != 19) {
    fail(QStringLiteral("the start sent is \"%1\", not %2 and a time").arg(start, day));
  }
  return start.toStdString();
}

// Adds one line through the item sheet: the first item, `quantity` for `days` days.
void addLine(Row& r, AddRentalScreen* form, int quantity, int days) {
  Row::press(form, QStringLiteral("addItemButton"));
  waitUntil([&] { return r.app.top()->kind() == ui::Route::Kind::Sheet; }, QStringLiteral("the item sheet"));
  QWidget* sheet = r.top();
  auto* picker = Row::find<QListView>(sheet, QStringLiteral("itemPicker"));
  QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, picker->visualRect(picker->model()->index(0, 0)).center());
  Row::type(sheet, QStringLiteral("itemDays"), QString::number(days));
  Row::type(sheet, QStringLiteral("itemQty"), QString::number(quantity));
  Row::press(sheet, QStringLiteral("itemSubmit"));
  waitUntil([&] { return form->cart().size() == 1; }, QStringLiteral("the line in the rental form"));
}

// Types the rental form's contact fields (or empties them) and picks its dates in a filled row.
void fillRentalContacts(Row& r, AddRentalScreen* form, const QDate& expiry, const QDate& expected) {
  Row::type(form, QStringLiteral("billingNameField"), r.opt(sample("billing name")));
  Row::type(form, QStringLiteral("customerPhoneField"), r.opt(QString::fromLatin1(kPhone)));
  Row::type(form, QStringLiteral("customerEmailField"), r.opt(QString::fromLatin1(kEmail)));
  Row::type(form, QStringLiteral("referenceNameField"), r.opt(sample("reference")));
  Row::type(form, QStringLiteral("referencePhoneField"), r.opt(QString::fromLatin1(kReferencePhone)));
  if (r.filled) {
    Row::trigger(form, QStringLiteral("cnicExpiryFieldPick"));
    r.pickDate(expiry);
    Row::trigger(form, QStringLiteral("expectedReturnFieldPick"));
    r.pickDate(expected);
  }
  Row::type(form, QStringLiteral("discountField"), r.opt(QStringLiteral("150.5")));
  Row::type(form, QStringLiteral("advanceField"), r.opt(QStringLiteral("1000")));
}

// --- Rental form ----------------------------------------------------------------------------

void newRental(Row& r) {
  const long long itemId = addRentalItem(r);
  const long long registered = addCustomer(r, false);
  const QDate expiry(2031, 6, 30);
  const QDate expected = Clock::instance().now().date().addDays(3);
  auto* form = r.push(new AddRentalScreen());
  waitUntil([&] { return form->isLoaded(); }, QStringLiteral("the rental form to load"));
  if (r.filled) {
    // A customer the shop does not know yet: the CNIC finds nobody, and the shop registers the
    // customer from what the form sends.
    QSignalSpy lookedUp(form, &AddRentalScreen::lookupFinished);
    Row::type(form, QStringLiteral("cnicField"), QString::fromLatin1(kCnicDigits), QString::fromLatin1(kCnic));
    waitFor(lookedUp, QStringLiteral("the CNIC lookup"));
  } else {
    Row::choose(form, QStringLiteral("customerSelect"), QVariant::fromValue<qlonglong>(registered));
  }
  fillRentalContacts(r, form, expiry, expected);
  addLine(r, form, 2, 3);
  Row::press(form, QStringLiteral("submitButton"));
  r.waitClosed(form, QStringLiteral("the rental form"));
  r.waitSnack(QStringLiteral("Rental created!"));

  const Json body = r.onlyBody("POST", "/rentals");
  const Members sent{{"customer_id", r.either(nullptr, registered)},
                     {"items", Json::array({rentalLine(itemId, 2, 3, 500.0)})},
                     {"advance_amount", r.either(1000.0, 0.0)},
                     {"discount_amount", r.either(150.5, 0.0)},
                     {"notes", nullptr},
                     {"billing_name", r.either(sample("billing name").toStdString(), "")},
                     {"cnic_number", r.either(kCnic, "")},
                     {"cnic_expiry", r.either(expiry.toString(Qt::ISODate).toStdString(), nullptr)},
                     {"customer_phone", r.either(kPhone, "")},
                     {"customer_email", r.either(kEmail, "")},
                     {"reference_name", r.either(sample("reference").toStdString(), "")},
                     {"reference_phone", r.either(kReferencePhone, "")},
                     {"expected_return_date", r.either(expected.toString(Qt::ISODate).toStdString(), nullptr)},
                     {"start_datetime", startSent(body, todayText())}};
  expectBody(body, sent, QStringLiteral("the rental form"));
  const Json rental = r.onlyRecord("rentals");
  // The shop fills an empty billing name and phone from the chosen customer.
  Members kept{{"customer_email", r.either(kEmail, "")},
               {"reference_name", r.either(sample("reference").toStdString(), "")},
               {"reference_phone", r.either(kReferencePhone, "")},
               {"cnic_number", r.either(kCnic, "")},
               {"cnic_expiry", r.either(expiry.toString(Qt::ISODate).toStdString(), nullptr)},
               {"expected_return_date", r.either(expected.toString(Qt::ISODate).toStdString(), nullptr)},
               {"advance_amount", r.either(1000.0, 0.0)},
               {"discount_amount", r.either(150.5, 0.0)}};
  if (r.filled) {
    kept.emplace_back("billing_name", sample("billing name").toStdString());
    kept.emplace_back("customer_phone", kPhone);
  } else {
    kept.emplace_back("customer_id", registered);
  }
  expectStored(rental, kept, QStringLiteral("the shop"));
  if (r.filled) {
    const auto customerId = json_read::readId(rental, "customer_id");
    if (!customerId || *customerId == registered) fail(QStringLiteral("the shop registered no customer for the rental"));
    expectStored(r.shop().record(r.tenant(), "customers", *customerId),
                 {{"name", sample("billing name").toStdString()},
                  {"phone", kPhone},
                  {"email", kEmail},
                  {"cnic", kCnic},
                  {"cnic_expiry", expiry.toString(Qt::ISODate).toStdString()},
                  {"reference_name", sample("reference").toStdString()},
                  {"reference_phone", kReferencePhone}},
                 QStringLiteral("the shop's new customer"));
  }
}

void editRental(Row& r) {
  const long long itemId = addRentalItem(r);
  // A filled row fills a rental that had no contact details; an empty row empties one that had
  // them all. (The dates of a rental cannot be emptied on the form: that rental has none.)
  Json made = Json::object();
  made["customer_id"] = nullptr;
  made["items"] = Json::array({rentalLine(itemId, 2, 3, 500.0)});
  made["advance_amount"] = r.filled ? 0.0 : 500.0;
  made["discount_amount"] = r.filled ? 0.0 : 100.0;
  made["billing_name"] = r.filled ? "" : "Old name";
  made["cnic_number"] = r.filled ? "" : "42101-3456789-4";
  made["customer_phone"] = r.filled ? "" : "0300-0000000";
  made["customer_email"] = r.filled ? "" : "old@example.pk";
  made["reference_name"] = r.filled ? "" : "Old reference";
  made["reference_phone"] = r.filled ? "" : "0300-9999999";
  made["start_datetime"] = "2024-03-05 10:00:00";
  const long long id = json_read::readId(r.shop().createRental(r.tenant(), made), "id").value_or(0);
  const QDate expiry(2031, 6, 30);
  const QDate expected(2024, 3, 9);

  auto* form = r.push(new AddRentalScreen(r.shop().record(r.tenant(), "rentals", id)));
  waitUntil([&] { return form->isLoaded(); }, QStringLiteral("the rental form to load"));
  if (r.filled) {
    QSignalSpy lookedUp(form, &AddRentalScreen::lookupFinished);
    Row::type(form, QStringLiteral("cnicField"), QString::fromLatin1(kCnicDigits), QString::fromLatin1(kCnic));
    waitFor(lookedUp, QStringLiteral("the CNIC lookup"));
  } else {
    Row::type(form, QStringLiteral("cnicField"), QString());
  }
  fillRentalContacts(r, form, expiry, expected);
  Row::press(form, QStringLiteral("submitButton"));
  r.waitClosed(form, QStringLiteral("the rental form"));
  r.waitSnack(QStringLiteral("Rental updated!"));

  const Json body = r.onlyBody("PUT", "/rentals/" + QByteArray::number(id));
  const Members sent{{"billing_name", r.either(sample("billing name").toStdString(), "")},
                     {"cnic_number", r.either(kCnic, "")},
                     {"cnic_expiry", r.either(expiry.toString(Qt::ISODate).toStdString(), absent())},
                     {"customer_phone", r.either(kPhone, "")},
                     {"customer_email", r.either(kEmail, "")},
                     {"reference_name", r.either(sample("reference").toStdString(), "")},
                     {"reference_phone", r.either(kReferencePhone, "")},
                     {"advance_amount", r.either(1000.0, 0.0)},
                     {"discount_amount", r.either(150.5, 0.0)},
                     {"start_datetime", startSent(body, QStringLiteral("2024-03-05"))},
                     {"expected_return_date", r.either(expected.toString(Qt::ISODate).toStdString(), absent())},
                     {"items", Json::array({rentalLine(itemId, 2, 3, 500.0)})}};
  expectBody(body, sent, QStringLiteral("the rental form"));
  expectStored(r.shop().record(r.tenant(), "rentals", id),
               {{"billing_name", r.either(sample("billing name").toStdString(), "")},
                {"cnic_number", r.either(kCnic, "")},
                {"cnic_expiry", r.either(expiry.toString(Qt::ISODate).toStdString(), nullptr)},
                {"customer_phone", r.either(kPhone, "")},
                {"customer_email", r.either(kEmail, "")},
                {"reference_name", r.either(sample("reference").toStdString(), "")},
                {"reference_phone", r.either(kReferencePhone, "")},
                {"expected_return_date", r.either(expected.toString(Qt::ISODate).toStdString(), nullptr)},
                {"advance_amount", r.either(1000.0, 0.0)},
                {"discount_amount", r.either(150.5, 0.0)}},
               QStringLiteral("the shop"));
}

// --- Return and payment through the rental detail -------------------------------------------

// A rental of one tent for two days, 300 paid in advance, shown on its detail page.
struct DetailCase {
  long long rentalId = 0;
  RentalDetailScreen* detail = nullptr;
};

DetailCase openDetail(Row& r) {
  const long long itemId = addRentalItem(r);
  Json made = Json::object();
  made["customer_id"] = nullptr;
  made["items"] = Json::array({rentalLine(itemId, 1, 2, 500.0)});
  made["advance_amount"] = 300.0;
  made["billing_name"] = "Ali Khan";
  made["start_datetime"] = Clock::instance().now().addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  DetailCase c;
  c.rentalId = json_read::readId(r.shop().createRental(r.tenant(), made), "id").value_or(0);
  screens::RentalDetailScreenArgs args;
  args.rental = r.shop().record(r.tenant(), "rentals", c.rentalId);
  c.detail = new RentalDetailScreen(args);
  QSignalSpy loaded(c.detail, &RentalDetailScreen::loadFinished);
  r.push(c.detail);
  waitFor(loaded, QStringLiteral("the rental detail to load"));
  return c;
}

// The payments the shop holds for a rental, other than its advance.
Json paymentsOf(Row& r, long long rentalId) {
  Json out = Json::array();
  for (const Json& p : r.records("payments")) {
    if (json_read::readId(p, "rental_id") == rentalId && json_read::textOf(p, "type") != QLatin1String("advance")) out.push_back(p);
  }
  return out;
}

void returnDialog(Row& r) {
  const DetailCase c = openDetail(r);
  Row::press(c.detail, QStringLiteral("detailReturn"));
  waitUntil([&] { return r.app.top()->name() == QLatin1String("return_rental_dialog"); }, QStringLiteral("the return dialog"));
  QWidget* dialog = r.top();
  Row::type(dialog, QStringLiteral("manualDaysField"), r.opt(QStringLiteral("3")));
  Row::type(dialog, QStringLiteral("paymentField"), r.opt(QStringLiteral("700.5")));
  if (r.filled) Row::choose(dialog, QStringLiteral("returnMethodField"), QStringLiteral("bank"));
  Row::press(dialog, QStringLiteral("returnConfirm"));
  r.waitClosed(c.detail, QStringLiteral("the rental detail"));
  r.waitSnack(QStringLiteral("Rental returned successfully"));

  const Json body = r.onlyBody("POST", "/rentals/" + QByteArray::number(c.rentalId) + "/return");
  const QString returned = json_read::textOf(body, "return_datetime");
  if (!returned.startsWith(todayText() + u'T')) fail(QStringLiteral("the return time sent is \"%1\"").arg(returned));
  expectBody(body,
             {{"payment_received", r.either(700.5, 0.0)},
              {"return_datetime", returned.toStdString()},
              {"manual_billing_days", r.filled ? 3 : 0},
              {"payment_method", r.either("bank", "cash")}},
             QStringLiteral("the return dialog"));
  const Json stored = r.shop().record(r.tenant(), "rentals", c.rentalId);
  expectStored(stored, {{"status", "returned"}}, QStringLiteral("the shop"));
  const Json paid = paymentsOf(r, c.rentalId);
  if (paid.size() != (r.filled ? 1u : 0u)) fail(QStringLiteral("the shop holds %1 payments on return").arg(paid.size()));
  if (r.filled) expectStored(paid[0], {{"amount", 700.5}, {"payment_method", "bank"}}, QStringLiteral("the shop's payment"));
}

void receivePayment(Row& r) {
  const DetailCase c = openDetail(r);
  Row::press(c.detail, QStringLiteral("detailReceivePayment"));
  waitUntil([&] { return r.app.top()->name() == QLatin1String("receive_payment_sheet"); }, QStringLiteral("the payment sheet"));
  QWidget* sheet = r.top();
  // The amount starts as what is due (700); a filled row takes part of it by bank.
  if (r.filled) {
    Row::type(sheet, QStringLiteral("paymentAmountField"), QStringLiteral("250.5"));
    Row::choose(sheet, QStringLiteral("paymentMethodField"), QStringLiteral("bank"));
  }
  Row::type(sheet, QStringLiteral("paymentNotesField"), r.opt(sampleLines("notes")));
  QSignalSpy reloaded(c.detail, &RentalDetailScreen::loadFinished);
  Row::press(sheet, QStringLiteral("paymentReceive"));
  r.waitClosed(sheet, QStringLiteral("the payment sheet"));
  waitFor(reloaded, QStringLiteral("the rental detail to load again"));

  expectBody(r.onlyBody("POST", "/rentals/" + QByteArray::number(c.rentalId) + "/receive-payment"),
             {{"amount", r.either(250.5, 700.0)},
              {"payment_method", r.either("bank", "cash")},
              {"notes", r.either(sampleLines("notes").toStdString(), absent())}},
             QStringLiteral("the payment sheet"));
  const Json paid = paymentsOf(r, c.rentalId);
  if (paid.size() != 1) fail(QStringLiteral("the shop holds %1 payments").arg(paid.size()));
  expectStored(paid[0],
               {{"amount", r.either(250.5, 700.0)},
                {"payment_method", r.either("bank", "cash")},
                {"notes", r.either(sampleLines("notes").toStdString(), nullptr)}},
               QStringLiteral("the shop's payment"));
}

// --- Customer form --------------------------------------------------------------------------

void fillCustomer(Row& r, CustomerFormScreen* form, const QDate& expiry) {
  Row::type(form, QStringLiteral("phoneField"), r.opt(QString::fromLatin1(kPhone)));
  Row::type(form, QStringLiteral("emailField"), r.opt(QString::fromLatin1(kEmail)));
  if (r.filled) {
    Row::type(form, QStringLiteral("cnicField"), QString::fromLatin1(kCnicDigits), QString::fromLatin1(kCnic));
    waitUntil([&] { return !form->isLookingUp(); }, QStringLiteral("the CNIC lookup"));
    Row::press(form, QStringLiteral("expiryTile"));
    r.pickDate(expiry);
    waitUntil([&] { return form->expiryText().startsWith(QString::number(expiry.day()) + u' '); },
              QStringLiteral("the expiry tile to show the day picked"));
  } else {
    Row::type(form, QStringLiteral("cnicField"), QString());
    if (Row::find<QAbstractButton>(form, QStringLiteral("expiryClear"))->isVisible()) Row::press(form, QStringLiteral("expiryClear"));
  }
  Row::type(form, QStringLiteral("addressField"), r.opt(sampleLines("address")));
}

Members customerSent(const Row& r, const QString& name, const QDate& expiry) {
  return {{"name", name.toStdString()},
          {"phone", r.either(kPhone, "")},
          {"email", r.either(kEmail, "")},
          {"cnic", r.either(kCnic, "")},
          {"cnic_expiry", r.either(expiry.toString(Qt::ISODate).toStdString(), nullptr)},
          {"address", r.either(sampleLines("address").toStdString(), "")}};
}

void newCustomer(Row& r) {
  const QDate expiry(2031, 6, 30);
  auto* form = r.push(new CustomerFormScreen());
  Row::type(form, QStringLiteral("nameField"), sample("name"));
  fillCustomer(r, form, expiry);
  Row::press(form, QStringLiteral("saveButton"));
  r.waitClosed(form, QStringLiteral("the customer form"));
  r.waitSnack(QStringLiteral("Customer created"));
  r.syncAll();

  const Members sent = customerSent(r, sample("name"), expiry);
  expectBody(r.pushedPayload("customers", "create"), sent, QStringLiteral("the customer form's queued creation"), false);
  const Json stored = r.onlyRecord("customers");
  expectStored(stored, sent, QStringLiteral("the shop"));
  expectStored(r.localCopy("customers", json_read::readId(stored, "id").value_or(0)), sent, QStringLiteral("the local store"));
}

void editCustomer(Row& r) {
  const QDate expiry(2031, 6, 30);
  const long long id = addCustomer(r, !r.filled);
  r.pull();
  auto* form = r.push(new CustomerFormScreen(r.shop().record(r.tenant(), "customers", id)));
  fillCustomer(r, form, expiry);
  Row::press(form, QStringLiteral("saveButton"));
  r.waitClosed(form, QStringLiteral("the customer form"));
  r.waitSnack(QStringLiteral("Customer updated"));
  r.syncAll();

  Members sent = customerSent(r, QStringLiteral("Ayesha Malik"), expiry);
  sent.emplace_back("id", id);
  expectBody(r.pushedPayload("customers", "update"), sent, QStringLiteral("the customer form's queued edit"), false);
  sent.pop_back();
  expectStored(r.shop().record(r.tenant(), "customers", id), sent, QStringLiteral("the shop"));
  expectStored(r.localCopy("customers", id), sent, QStringLiteral("the local store"));
}

}  // namespace

std::vector<Form> rentalForms() {
  return {
      {"rental form (new)", newRental},
      {"rental form (edit)", editRental},
      {"return dialog", returnDialog},
      {"receive-payment sheet", receivePayment},
      {"customer form (new)", newCustomer},
      {"customer form (edit)", editCustomer},
  };
}

}  // namespace saving_forms
