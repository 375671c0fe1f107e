// Sign-up, business and PIN settings, print settings, team members, the recycle bin and the
// configurable lists.
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "services/api_body.h"
#include "services/api_service.h"

using namespace api_body;

namespace {

Json single(const char* key, Json value) {
  Json body = Json::object();
  body[key] = std::move(value);
  return body;
}

// The reason for a refused sign-up: the server's message, else the first text of the first
// field error, else the fixed text.
QString registrationFailure(const Json& refusal) {
  const Json& message = json_read::member(refusal, "message");
  if (!message.is_null()) return json_read::textForm(message);
  const Json& errors = json_read::member(refusal, "errors");
  if (errors.is_object() && !errors.empty()) {
    const Json& first = errors.begin().value();
    if (first.is_array() && !first.empty()) return json_read::textForm(first.front());
  }
  return QStringLiteral("Registration failed");
}

}  // namespace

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
  const Reply reply = co_await httpPost(url(QStringLiteral("/register")), anonymousHeaders(),
                                        std::move(bytes));
  if (reply.status != 201) throw AppError(registrationFailure(decodeReply(reply, Shape::Object)));
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::fetchBusinessSettings() {
  co_return co_await getJson(QStringLiteral("/business-settings"),
                             QStringLiteral("Failed to load business settings"), Shape::Object);
}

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
  co_return co_await postJson(QStringLiteral("/business-settings"), std::move(body), 200,
                              QStringLiteral("Failed to save business settings"));
}

QCoro::Task<Json> ApiService::fetchPasswordSettings() {
  co_return co_await getJson(QStringLiteral("/settings/password-settings"),
                             QStringLiteral("Failed to load password settings"), Shape::Object);
}

QCoro::Task<> ApiService::savePasswordSettings(Json settings) {
  co_await postNothing(QStringLiteral("/settings/password-settings"), std::move(settings),
                       QStringLiteral("Failed to save password settings"));
}

QCoro::Task<Json> ApiService::verifyPin(QString pin) {
  QByteArray bytes = json_write::writeBytes(single("pin", text(pin)));
  const Reply reply = co_await httpPost(url(QStringLiteral("/settings/verify-pin")), writeHeaders(),
                                        std::move(bytes));
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::fetchPrintSettings() {
  co_return co_await getJson(QStringLiteral("/settings/print-settings"),
                             QStringLiteral("Failed to load print settings"), Shape::Object);
}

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
  co_return co_await postJson(QStringLiteral("/settings/print-settings"), std::move(body), 200,
                              QStringLiteral("Failed to save print settings"));
}

QCoro::Task<Json> ApiService::fetchUsers() {
  co_return co_await getJson(QStringLiteral("/users"), QStringLiteral("Failed to load users"),
                             Shape::Array);
}

QCoro::Task<Json> ApiService::storeUser(QString name, QString email, QString password) {
  Json body = Json::object();
  body["name"] = text(name);
  body["email"] = text(email);
  body["password"] = text(password);
  co_return co_await postJson(QStringLiteral("/users"), std::move(body), 201,
                              QStringLiteral("Failed to create user"));
}

QCoro::Task<Json> ApiService::updateUser(qint64 userId, QString name, QString email,
                                         std::optional<QString> password) {
  Json body = Json::object();
  body["name"] = text(name);
  body["email"] = text(email);
  if (password && !password->isEmpty()) body["password"] = text(*password);
  co_return co_await putJson(idPath("/users/", userId), std::move(body),
                             QStringLiteral("Failed to update user"));
}

QCoro::Task<> ApiService::deleteUser(qint64 userId) {
  co_await deleteRecord(idPath("/users/", userId), QStringLiteral("Failed to delete user"));
}

QCoro::Task<Json> ApiService::fetchRecycleBin(QString type) {
  co_return co_await getJson(QStringLiteral("/recycle-bin/") + type,
                             QStringLiteral("Failed to load recycle bin"), Shape::Array);
}

QCoro::Task<> ApiService::restoreRecycleBin(QString type, qint64 recordId) {
  const Reply reply = co_await httpPost(
      url(QStringLiteral("/recycle-bin/") + type + u'/' + QString::number(recordId) +
          QStringLiteral("/restore")),
      authHeaders());
  if (reply.status != 200) throw AppError(QStringLiteral("Failed to restore"));
}

QCoro::Task<> ApiService::forceDeleteRecycleBin(QString type, qint64 recordId) {
  co_await deleteRecord(QStringLiteral("/recycle-bin/") + type + u'/' + QString::number(recordId) +
                            QStringLiteral("/force"),
                        QStringLiteral("Failed to delete"));
}

// --- Configurable lists ------------------------------------------------------------------

QCoro::Task<Json> ApiService::fetchSidebarModules() {
  co_return co_await getJson(QStringLiteral("/settings/sidebar-modules"),
                             QStringLiteral("Failed to load sidebar modules"), Shape::Object);
}

QCoro::Task<> ApiService::saveSidebarModules(Json modules) {
  co_await postNothing(QStringLiteral("/settings/sidebar-modules"), single("modules", std::move(modules)),
                       QStringLiteral("Failed to save sidebar modules"));
}

QCoro::Task<Json> ApiService::fetchDashboardCards() {
  co_return co_await getJson(QStringLiteral("/settings/dashboard-cards"),
                             QStringLiteral("Failed to load dashboard cards"), Shape::Object);
}

QCoro::Task<> ApiService::saveDashboardCards(Json cards) {
  co_await postNothing(QStringLiteral("/settings/dashboard-cards"), single("cards", std::move(cards)),
                       QStringLiteral("Failed to save dashboard cards"));
}

QCoro::Task<Json> ApiService::fetchRentalFormFields() {
  co_return co_await getJson(QStringLiteral("/settings/rental-form-fields"),
                             QStringLiteral("Failed to load rental form fields"), Shape::Object);
}

QCoro::Task<> ApiService::saveRentalFormFields(Json fields) {
  co_await postNothing(QStringLiteral("/settings/rental-form-fields"),
                       single("fields", std::move(fields)),
                       QStringLiteral("Failed to save rental form fields"));
}

QCoro::Task<Json> ApiService::fetchReturnFormFields() {
  co_return co_await getJson(QStringLiteral("/settings/return-form-fields"),
                             QStringLiteral("Failed to load return form fields"), Shape::Object);
}

QCoro::Task<> ApiService::saveReturnFormFields(Json fields) {
  co_await postNothing(QStringLiteral("/settings/return-form-fields"),
                       single("fields", std::move(fields)),
                       QStringLiteral("Failed to save return form fields"));
}

QCoro::Task<Json> ApiService::fetchPaymentFormFields() {
  co_return co_await getJson(QStringLiteral("/settings/payment-form-fields"),
                             QStringLiteral("Failed to load payment form fields"), Shape::Object);
}

QCoro::Task<> ApiService::savePaymentFormFields(Json fields) {
  co_await postNothing(QStringLiteral("/settings/payment-form-fields"),
                       single("fields", std::move(fields)),
                       QStringLiteral("Failed to save payment form fields"));
}

QCoro::Task<Json> ApiService::fetchRentalTableColumns() {
  co_return co_await getJson(QStringLiteral("/settings/rental-table-columns"),
                             QStringLiteral("Failed to load rental table columns"), Shape::Object);
}

QCoro::Task<> ApiService::saveRentalTableColumns(Json columns) {
  co_await postNothing(QStringLiteral("/settings/rental-table-columns"),
                       single("columns", std::move(columns)),
                       QStringLiteral("Failed to save rental table columns"));
}

QCoro::Task<Json> ApiService::fetchRentalActions() {
  co_return co_await getJson(QStringLiteral("/settings/rental-actions"),
                             QStringLiteral("Failed to load rental actions"), Shape::Object);
}

QCoro::Task<> ApiService::saveRentalActions(Json actions) {
  co_await postNothing(QStringLiteral("/settings/rental-actions"), single("actions", std::move(actions)),
                       QStringLiteral("Failed to save rental actions"));
}

QCoro::Task<Json> ApiService::fetchQuickActions() {
  co_return co_await getJson(QStringLiteral("/settings/quick-actions"),
                             QStringLiteral("Failed to load quick actions"), Shape::Object);
}

QCoro::Task<> ApiService::saveQuickActions(Json actions) {
  co_await postNothing(QStringLiteral("/settings/quick-actions"), single("actions", std::move(actions)),
                       QStringLiteral("Failed to save quick actions"));
}

QCoro::Task<Json> ApiService::fetchFormFields(QString type) {
  co_return co_await getJson(QStringLiteral("/settings/form-fields?type=") + type,
                             QStringLiteral("Failed to load form fields"), Shape::Object);
}

QCoro::Task<> ApiService::saveFormFields(QString type, Json fields) {
  Json body = Json::object();
  body["type"] = text(type);
  body["fields"] = std::move(fields);
  co_await postNothing(QStringLiteral("/settings/form-fields"), std::move(body),
                       QStringLiteral("Failed to save form fields"));
}
