// Sign-up, business and PIN settings, print settings, team members, the recycle bin and the
// configurable lists.
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "services/api_body.h"
#include "services/api_service.h"

using namespace api_body;

namespace {

// Wraps a value under one key, which is the form most of the list settings are saved in:
// single("cards", x) gives an object whose cards member is x. The value is moved in, so a long
// list is not copied.
Json single(const char* key, Json value) {
  Json body = Json::object();
  body[key] = std::move(value);
  return body;
}

// The reason for a refused sign-up: the server's message, else the first text of the first
// field error, else the fixed text.
QString registrationFailure(const Json& refusal) {
  const Json& message = json_read::member(refusal, "message");
  // A message that is present but empty still counts and is returned as it stands; only null moves
  // on to the field errors.
  if (!message.is_null()) return json_read::textForm(message);
  const Json& errors = json_read::member(refusal, "errors");
  // The emptiness test must come before begin(), which has no value to give on an empty object.
  if (errors.is_object() && !errors.empty()) {
    const Json& first = errors.begin().value();
    // Only the first field is looked at. With errors holding email: [taken, too long] the answer
    // is taken; if that first field is no array or an empty one, the fixed text is used even when
    // a later field has a reason.
    if (first.is_array() && !first.empty()) return json_read::textForm(first.front());
  }
  return QStringLiteral("Registration failed");
}

}  // namespace

// The trailing underscore is needed because register is a reserved word in C++. No one is signed
// in yet at this point, so the request uses anonymousHeaders and not the headers of a session. The
// password and its confirmation are both sent; they are not compared here.
QCoro::Task<Json> ApiService::register_(QString businessName, QString name, QString email,
                                        QString password, QString passwordConfirmation,
                                        std::optional<QString> phone) {
  Json body = Json::object();
  body["business_name"] = text(businessName);
  body["name"] = text(name);
  body["email"] = text(email);
  body["phone"] = textOrNull(phone);
  body["password"] = text(password);
  body["password_confirmation"] = text(passwordConfirmation);
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = httpPost(url(QStringLiteral("/register")), anonymousHeaders(),
                          std::move(bytes));
  const Reply reply = co_await sending;
  // The refusal is decoded as an object because registrationFailure looks for its message and
  // errors members. Success is 201 alone, so a 200 would be treated as a refusal too.
  if (reply.status != 201) throw AppError(registrationFailure(decodeReply(reply, Shape::Object)));
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::fetchBusinessSettings() {
  auto loading = getJson(QStringLiteral("/business-settings"),
                         QStringLiteral("Failed to load business settings"), Shape::Object);
  co_return co_await loading;
}

// Saves the settings as one set: all nine keys are in each request, the two optional ones
// included. A caller changing one value should start from what fetchBusinessSettings returned and
// pass the rest back.
QCoro::Task<Json> ApiService::saveBusinessSettings(QString cutoffTime, qint64 freeDaysAfterPickup,
                                                   double defaultSavingsPercent,
                                                   QString businessName, QString phone,
                                                   QString email,
                                                   std::optional<QString> notificationEmail,
                                                   std::optional<QString> additionalRecipients,
                                                   QString address) {
  Json body = Json::object();
  body["cutoff_time"] = text(cutoffTime);
  body["free_days_after_pickup"] = whole(freeDaysAfterPickup);
  body["default_savings_percent"] = number(defaultSavingsPercent);
  body["business_name"] = text(businessName);
  body["phone"] = text(phone);
  body["email"] = text(email);
  body["notification_email"] = textOrNull(notificationEmail);
  body["additional_recipients"] = textOrNull(additionalRecipients);
  body["address"] = text(address);
  // The status given is 200, not the 201 of the creating calls: settings are saved over and over
  // and no new record is announced.
  auto saving = postJson(QStringLiteral("/business-settings"), std::move(body), 200,
                         QStringLiteral("Failed to save business settings"));
  co_return co_await saving;
}

QCoro::Task<Json> ApiService::fetchPasswordSettings() {
  auto loading = getJson(QStringLiteral("/settings/password-settings"),
                         QStringLiteral("Failed to load password settings"), Shape::Object);
  co_return co_await loading;
}

// The caller's JSON is posted as the whole body, without a wrapping key, so its members must
// already bear the names the server expects. postNothing yields no value, so a caller that needs
// the saved state has to fetch it again.
QCoro::Task<> ApiService::savePasswordSettings(Json settings) {
  auto saving = postNothing(QStringLiteral("/settings/password-settings"), std::move(settings),
                            QStringLiteral("Failed to save password settings"));
  co_await saving;
}

// The status is not examined here: the reply's object is returned whatever it was. A caller must
// read the verdict from that object and must not take a normal return as proof that the PIN was
// right.
QCoro::Task<Json> ApiService::verifyPin(QString pin) {
  QByteArray bytes = json_write::writeBytes(single("pin", text(pin)));
  auto sending = httpPost(url(QStringLiteral("/settings/verify-pin")), writeHeaders(),
                          std::move(bytes));
  const Reply reply = co_await sending;
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::fetchPrintSettings() {
  auto loading = getJson(QStringLiteral("/settings/print-settings"),
                         QStringLiteral("Failed to load print settings"), Shape::Object);
  co_return co_await loading;
}

// Twelve values go out together, and the three receipt texts keep their keys even when empty. The
// font size, padding and margin are strings, not numbers, so they are passed on in the form the
// caller chose. The three switches are spread over the parameter list; the two neighbouring ones,
// logo and QR, are easily exchanged.
QCoro::Task<Json> ApiService::savePrintSettings(QString printerType, QString paperSize,
                                                qint64 printCopies, bool autoPrintReceipt,
                                                std::optional<QString> receiptHeader,
                                                std::optional<QString> receiptFooter,
                                                std::optional<QString> receiptTerms,
                                                bool showLogoOnReceipt, bool showQrOnReceipt,
                                                QString thermalFontSize, QString printPadding,
                                                QString a4Margin) {
  Json body = Json::object();
  body["printer_type"] = text(printerType);
  body["paper_size"] = text(paperSize);
  body["print_copies"] = whole(printCopies);
  body["auto_print_receipt"] = autoPrintReceipt;
  body["receipt_header"] = textOrNull(receiptHeader);
  body["receipt_footer"] = textOrNull(receiptFooter);
  body["receipt_terms"] = textOrNull(receiptTerms);
  body["show_logo_on_receipt"] = showLogoOnReceipt;
  body["show_qr_on_receipt"] = showQrOnReceipt;
  body["thermal_font_size"] = text(thermalFontSize);
  body["print_padding"] = text(printPadding);
  body["a4_margin"] = text(a4Margin);
  auto saving = postJson(QStringLiteral("/settings/print-settings"), std::move(body), 200,
                         QStringLiteral("Failed to save print settings"));
  co_return co_await saving;
}

QCoro::Task<Records> ApiService::fetchUsers(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/users"), QStringLiteral("Failed to load users"), std::move(fields));
  co_return co_await reading;
}

// The password is required here, whereas updateUser takes it as an optional one.
QCoro::Task<Json> ApiService::storeUser(QString name, QString email, QString password) {
  Json body = Json::object();
  body["name"] = text(name);
  body["email"] = text(email);
  body["password"] = text(password);
  auto saving = postJson(QStringLiteral("/users"), std::move(body), 201,
                         QStringLiteral("Failed to create user"));
  co_return co_await saving;
}

QCoro::Task<Json> ApiService::updateUser(qint64 userId, QString name, QString email,
                                         std::optional<QString> password) {
  Json body = Json::object();
  body["name"] = text(name);
  body["email"] = text(email);
  // The password goes in only when one was typed. Both nullopt and an empty string leave a body of
  // just name and email, so an edit form with a blank password field never sends an empty
  // password. This differs from the dates in updateRentalFull, where an empty string is still
  // sent.
  if (password && !password->isEmpty()) body["password"] = text(*password);
  auto saving = putJson(idPath("/users/", userId), std::move(body),
                        QStringLiteral("Failed to update user"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deleteUser(qint64 userId) {
  auto deleting = deleteRecord(idPath("/users/", userId), QStringLiteral("Failed to delete user"));
  co_await deleting;
}

// The type is joined to the path as it is, so it must already be a valid path segment. With items
// the request goes to /recycle-bin/items.
QCoro::Task<Records> ApiService::fetchRecycleBin(QString type, RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/recycle-bin/") + type, QStringLiteral("Failed to load recycle bin"),
                            std::move(fields));
  co_return co_await reading;
}

QCoro::Task<> ApiService::restoreRecycleBin(QString type, qint64 recordId) {
  // The path has two variable parts and is joined by hand: items and 7 give
  // /recycle-bin/items/7/restore. The POST carries no body, hence authHeaders and not
  // writeHeaders.
  auto sending = httpPost(
      url(QStringLiteral("/recycle-bin/") + type + u'/' + QString::number(recordId) +
          QStringLiteral("/restore")),
      authHeaders());
  const Reply reply = co_await sending;
  // Needed because httpPost hands back a refused reply like any other; without this test a failed
  // restore would look like a finished one.
  if (reply.status != 200) throw refusal(QStringLiteral("Failed to restore"), reply);
}

// The counterpart of restoreRecycleBin: same type and id, but the path ends in /force and the
// request goes through deleteRecord, which is given the failure text.
QCoro::Task<> ApiService::forceDeleteRecycleBin(QString type, qint64 recordId) {
  auto deleting = deleteRecord(QStringLiteral("/recycle-bin/") + type + u'/' + QString::number(recordId) +
                                   QStringLiteral("/force"),
                               QStringLiteral("Failed to delete"));
  co_await deleting;
}

// --- Configurable lists ------------------------------------------------------------------

QCoro::Task<Json> ApiService::fetchSidebarModules() {
  auto loading = getJson(QStringLiteral("/settings/sidebar-modules"),
                         QStringLiteral("Failed to load sidebar modules"), Shape::Object);
  co_return co_await loading;
}

// The fetch returns the whole object, while the save takes only the value that goes under modules.
// Passing a fetched object back unopened would nest it one level too deep. The other list saves
// that use single follow the same rule, each with its own key.
QCoro::Task<> ApiService::saveSidebarModules(Json modules) {
  auto saving = postNothing(QStringLiteral("/settings/sidebar-modules"), single("modules", std::move(modules)),
                            QStringLiteral("Failed to save sidebar modules"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchDashboardCards() {
  auto loading = getJson(QStringLiteral("/settings/dashboard-cards"),
                         QStringLiteral("Failed to load dashboard cards"), Shape::Object);
  co_return co_await loading;
}

// The key here is cards; it has to match the endpoint, since single accepts any name and a wrong
// one would still compile.
QCoro::Task<> ApiService::saveDashboardCards(Json cards) {
  auto saving = postNothing(QStringLiteral("/settings/dashboard-cards"), single("cards", std::move(cards)),
                            QStringLiteral("Failed to save dashboard cards"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchRentalFormFields() {
  auto loading = getJson(QStringLiteral("/settings/rental-form-fields"),
                         QStringLiteral("Failed to load rental form fields"), Shape::Object);
  co_return co_await loading;
}

// The rental, return and payment forms all save under the key fields, so the path alone tells them
// apart. A list sent to the wrong one of the three would have the same outer form.
QCoro::Task<> ApiService::saveRentalFormFields(Json fields) {
  auto saving = postNothing(QStringLiteral("/settings/rental-form-fields"),
                            single("fields", std::move(fields)),
                            QStringLiteral("Failed to save rental form fields"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchReturnFormFields() {
  auto loading = getJson(QStringLiteral("/settings/return-form-fields"),
                         QStringLiteral("Failed to load return form fields"), Shape::Object);
  co_return co_await loading;
}

QCoro::Task<> ApiService::saveReturnFormFields(Json fields) {
  auto saving = postNothing(QStringLiteral("/settings/return-form-fields"),
                            single("fields", std::move(fields)),
                            QStringLiteral("Failed to save return form fields"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchPaymentFormFields() {
  auto loading = getJson(QStringLiteral("/settings/payment-form-fields"),
                         QStringLiteral("Failed to load payment form fields"), Shape::Object);
  co_return co_await loading;
}

QCoro::Task<> ApiService::savePaymentFormFields(Json fields) {
  auto saving = postNothing(QStringLiteral("/settings/payment-form-fields"),
                            single("fields", std::move(fields)),
                            QStringLiteral("Failed to save payment form fields"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchRentalTableColumns() {
  auto loading = getJson(QStringLiteral("/settings/rental-table-columns"),
                         QStringLiteral("Failed to load rental table columns"), Shape::Object);
  co_return co_await loading;
}

// The key is columns here, not fields as for the forms above.
QCoro::Task<> ApiService::saveRentalTableColumns(Json columns) {
  auto saving = postNothing(QStringLiteral("/settings/rental-table-columns"),
                            single("columns", std::move(columns)),
                            QStringLiteral("Failed to save rental table columns"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchRentalActions() {
  auto loading = getJson(QStringLiteral("/settings/rental-actions"),
                         QStringLiteral("Failed to load rental actions"), Shape::Object);
  co_return co_await loading;
}

// Shares the key actions with saveQuickActions; the two lists differ by path only.
QCoro::Task<> ApiService::saveRentalActions(Json actions) {
  auto saving = postNothing(QStringLiteral("/settings/rental-actions"), single("actions", std::move(actions)),
                            QStringLiteral("Failed to save rental actions"));
  co_await saving;
}

QCoro::Task<Json> ApiService::fetchQuickActions() {
  auto loading = getJson(QStringLiteral("/settings/quick-actions"),
                         QStringLiteral("Failed to load quick actions"), Shape::Object);
  co_return co_await loading;
}

QCoro::Task<> ApiService::saveQuickActions(Json actions) {
  auto saving = postNothing(QStringLiteral("/settings/quick-actions"), single("actions", std::move(actions)),
                            QStringLiteral("Failed to save quick actions"));
  co_await saving;
}

// The type selects the form through the query string and is appended without encoding, so it must
// be a plain word free of characters such as & or #.
QCoro::Task<Json> ApiService::fetchFormFields(QString type) {
  auto loading = getJson(QStringLiteral("/settings/form-fields?type=") + type,
                         QStringLiteral("Failed to load form fields"), Shape::Object);
  co_return co_await loading;
}

// Here the type goes into the body beside the fields, not into the query as in fetchFormFields.
// Two keys are needed, so the object is built by hand instead of through single. Use the same type
// for both calls, or the fields of one form are saved under another.
QCoro::Task<> ApiService::saveFormFields(QString type, Json fields) {
  Json body = Json::object();
  body["type"] = text(type);
  body["fields"] = std::move(fields);
  auto saving = postNothing(QStringLiteral("/settings/form-fields"), std::move(body),
                            QStringLiteral("Failed to save form fields"));
  co_await saving;
}
