// Rentals, customers, the dashboard and sync.
#include <cstring>
#include <memory>
#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/worker_result.h"
#include "services/api_body.h"
#include "services/api_service.h"
#include "services/auth_service.h"

using namespace api_body;

namespace {

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX per UTF-8 byte.
QString encodeUriComponent(const QString& value) {
  // Upper-case digits, as encodeURIComponent writes them. For example 10:30+05:00 becomes
  // 10%3A30%2B05%3A00. The plus sign matters most, since a query string commonly reads a bare + as
  // a space.
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  for (const char c : value.toUtf8()) {
    // A plain char may be signed, and a byte above 0x7F would then be negative: the shift below
    // would index kHex before its start. As unsigned, the bytes C3 A9 of é give %C3%A9.
    const auto b = static_cast<unsigned char>(c);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      std::strchr("-_.!~*'()", b) != nullptr;
    // The zero test is needed because strchr also finds the terminating zero of its string, so
    // keep is true for a zero byte. With the test, that byte is written as %00.
    if (keep && b != 0) {
      out += QChar(b);
    } else {
      out += QLatin1Char('%');
      // The high four bits come first. For + (0x2B) the shift gives 2 and the mask gives 11, which
      // is B, hence %2B.
      out += QLatin1Char(kHex[b >> 4]);
      out += QLatin1Char(kHex[b & 0xF]);
    }
  }
  return out;
}

// What fetchDueRentals answers when it has nothing to show. It carries a zero count and an empty
// array, so a caller can read both keys without asking whether the request worked.
Json emptyDueList() {
  Json due = Json::object();
  due["count"] = 0;
  due["rentals"] = Json::array();
  return due;
}

}  // namespace

// Gives the decoded array with the larger reply limit. fetchRentalsRaw asks the same path but
// hands back the bytes, leaving the decoding to its caller.
QCoro::Task<Json> ApiService::fetchRentals() {
  auto reading = getJson(QStringLiteral("/rentals"), QStringLiteral("Failed to load rentals"), Shape::Array,
                         reply_limit::Size::Large);
  co_return co_await reading;
}

QCoro::Task<ApiService::RawReply> ApiService::fetchRentalsRaw(std::shared_ptr<reply_watcher::Watcher> watcher) {
  // The shop's whole history of rentals: the larger limit.
  auto fetching = httpGet(url(QStringLiteral("/rentals")), authHeaders(), reply_limit::Size::Large, std::move(watcher));
  // Not const, so that the body and content type can be moved out below instead of copied. The
  // refusal must be made before that, while the reply is still whole.
  Reply reply = co_await fetching;
  if (reply.status != 200) throw refusal(QStringLiteral("Failed to load rentals"), reply);
  // The content type travels with the bytes, because replyUtf8 needs both to turn the body into
  // text.
  co_return RawReply{std::move(reply.body), std::move(reply.contentType)};
}

// Rebuilds a reply from its two saved parts and lets textUtf8 do the conversion. The status is set
// to 200 because fetchRentalsRaw has already turned the other statuses into exceptions.
QByteArray ApiService::replyUtf8(const QByteArray& body, const QByteArray& contentType) {
  Reply reply;
  reply.status = 200;
  reply.body = body;
  reply.contentType = contentType;
  return reply.textUtf8();
}

QCoro::Task<Json> ApiService::fetchRentalDetail(qint64 rentalId) {
  auto loading = getJson(idPath("/rentals/", rentalId),
                         QStringLiteral("Failed to load rental detail"), Shape::Object);
  co_return co_await loading;
}

// Each key is written even when its optional is empty, in contrast to updateRentalFull, which
// leaves out the expiry and the dates it was not given. Most of the strings share one type, so the
// argument order needs care.
QCoro::Task<Json> ApiService::createRental(std::optional<qint64> customerId, Json items,
                                           double advanceAmount, double discountAmount,
                                           QString billingName, QString cnicNumber,
                                           std::optional<QString> cnicExpiry,
                                           QString customerPhone, QString customerEmail,
                                           QString referenceName, QString referencePhone,
                                           std::optional<QString> expectedReturnDate,
                                           std::optional<QString> startDatetime) {
  Json body = Json::object();
  body["customer_id"] = idOrNull(customerId);
  body["items"] = std::move(items);
  body["advance_amount"] = number(advanceAmount);
  body["discount_amount"] = number(discountAmount);
  // There is no parameter for notes; a new rental sends null under this key.
  body["notes"] = nullptr;
  body["billing_name"] = text(billingName);
  body["cnic_number"] = text(cnicNumber);
  body["cnic_expiry"] = textOrNull(cnicExpiry);
  body["customer_phone"] = text(customerPhone);
  body["customer_email"] = text(customerEmail);
  body["reference_name"] = text(referenceName);
  body["reference_phone"] = text(referencePhone);
  body["expected_return_date"] = textOrNull(expectedReturnDate);
  body["start_datetime"] = textOrNull(startDatetime);
  auto saving = postJson(QStringLiteral("/rentals"), std::move(body), 201,
                         QStringLiteral("Failed to create rental"));
  co_return co_await saving;
}

QCoro::Task<Json> ApiService::updateRentalFull(qint64 rentalId, Json items, double advanceAmount,
                                               double discountAmount, QString billingName,
                                               QString cnicNumber, std::optional<QString> cnicExpiry,
                                               QString customerPhone,
                                               QString customerEmail, QString referenceName,
                                               QString referencePhone,
                                               std::optional<QString> expectedReturnDate,
                                               std::optional<QString> startDatetime) {
  Json body = Json::object();
  body["billing_name"] = text(billingName);
  body["cnic_number"] = text(cnicNumber);
  // Like the dates, the expiry is left out when there is none: a stored one stays.
  if (cnicExpiry) body["cnic_expiry"] = text(*cnicExpiry);
  body["customer_phone"] = text(customerPhone);
  body["customer_email"] = text(customerEmail);
  body["reference_name"] = text(referenceName);
  body["reference_phone"] = text(referencePhone);
  body["advance_amount"] = number(advanceAmount);
  body["discount_amount"] = number(discountAmount);
  // Only an empty optional leaves the key out. One that holds an empty string counts as given and
  // is sent, so a caller with no new date must pass nullopt and not an empty text.
  if (startDatetime) body["start_datetime"] = text(*startDatetime);
  if (expectedReturnDate) body["expected_return_date"] = text(*expectedReturnDate);
  body["items"] = std::move(items);
  QByteArray bytes = json_write::writeBytes(body);
  // Sent through httpPut and not putJson, because the refusal here is built by refusalWithBody
  // under its own prefix.
  auto sending = httpPut(url(idPath("/rentals/", rentalId)), std::move(bytes), writeHeaders());
  const Reply reply = co_await sending;
  if (reply.status != 200) throw refusalWithBody(QStringLiteral("Update failed: "), reply);
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::returnRental(qint64 rentalId, QString returnDatetime,
                                           qint64 manualBillingDays, double paymentReceived,
                                           QString paymentMethod) {
  Json body = Json::object();
  body["payment_received"] = number(paymentReceived);
  body["return_datetime"] = text(returnDatetime);
  body["manual_billing_days"] = whole(manualBillingDays);
  body["payment_method"] = text(paymentMethod);
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = httpPost(url(idPath("/rentals/", rentalId, "/return")),
                          writeHeaders(), std::move(bytes));
  const Reply reply = co_await sending;
  // Thrown before the content type is replaced below, so a refusal is still read with the charset
  // that the server named.
  if (reply.status != 200) throw refusalWithBody(QStringLiteral("Failed to return rental: "), reply);
  // The accepted reply is read as UTF-8 whatever charset it names.
  Reply utf8 = reply;
  // The override is made on a copy since reply is const. It must come before decodeReply, which is
  // handed the content type along with the body.
  utf8.contentType = QByteArrayLiteral("application/json; charset=utf-8");
  co_return decodeReply(utf8, Shape::Object);
}

QCoro::Task<Json> ApiService::receivePayment(qint64 rentalId, double amount, QString paymentMethod,
                                             std::optional<QString> notes) {
  Json body = Json::object();
  body["amount"] = number(amount);
  body["payment_method"] = text(paymentMethod);
  // Empty notes are treated like absent ones: with "" the body holds just amount and
  // payment_method.
  if (notes && !notes->isEmpty()) body["notes"] = text(*notes);
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = httpPost(url(idPath("/rentals/", rentalId, "/receive-payment")),
                          writeHeaders(), std::move(bytes));
  const Reply reply = co_await sending;
  if (reply.status != 200) {
    // The refusal is kept in a local because message may refer into it and is read on the
    // following lines.
    const Json refusal = decodeReply(reply, Shape::Object);
    const Json& message = json_read::member(refusal, "message");
    // Any message that is not null wins, even one that is no string, since textForm turns it into
    // text. The fixed sentence below serves when the message is null.
    if (!message.is_null()) throw AppError(json_read::textForm(message));
    throw AppError(QStringLiteral("Failed to receive payment"));
  }
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::reopenRental(qint64 rentalId) {
  auto sending = httpPost(url(idPath("/rentals/", rentalId, "/reopen")), writeHeaders());
  const Reply reply = co_await sending;
  if (reply.status != 200) throw refusalWithBody(QStringLiteral("Failed to reopen rental: "), reply);
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<> ApiService::deleteRental(qint64 rentalId) {
  auto deleting = deleteRecord(idPath("/rentals/", rentalId), QStringLiteral("Delete failed"));
  co_await deleting;
}

// Returns the document's bytes undecoded. A refusal names the status in its text, for example PDF
// download failed: HTTP 404.
QCoro::Task<QByteArray> ApiService::downloadRentalPdfA4(qint64 rentalId) {
  auto sending = httpGet(url(idPath("/rentals/", rentalId, "/pdf-a4")), authHeaders());
  const Reply reply = co_await sending;
  if (reply.status != 200) {
    throw refusal(QStringLiteral("PDF download failed: HTTP ") + QString::number(reply.status), reply);
  }
  co_return reply.body;
}

QCoro::Task<Records> ApiService::fetchCustomers(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/customers"), QStringLiteral("Failed to load customers"), std::move(fields));
  co_return co_await reading;
}

// A lookup that may come to nothing: too few digits, a refused request, an unreadable reply and no
// match all give a null Json. A caller can test for null but cannot tell these cases apart.
QCoro::Task<Json> ApiService::lookupCustomerByCnic(QString cnic) {
  QString digits;
  for (const QChar c : cnic) {
    // Keeps the ASCII digits only, so dashes and spaces typed by the user drop out. This also
    // makes the text fit for the query string below without encoding.
    if (c >= u'0' && c <= u'9') digits += c;
  }
  // Fewer than five digits sends no request: 12-34 leaves 1234 and ends here, while 123-45 leaves
  // 12345 and is looked up.
  if (digits.size() < 5) co_return Json();
  try {
    auto asking = httpGet(url(QStringLiteral("/customers/lookup?cnic=") + digits), authHeaders());
    Reply reply = co_await asking;
    if (reply.status != 200) co_return Json();
    auto decoding = decodeAway(std::move(reply), Shape::Object);
    const Json found = co_await decoding;
    const Json& customer = json_read::member(found, "customer");
    if (!customer.is_object()) co_return Json();
    // A copy is returned because customer may refer into found, which goes away when the coroutine
    // ends.
    co_return Json(customer);
  } catch (...) {
    co_return Json();
  }
}

QCoro::Task<Json> ApiService::fetchCustomerLedger(qint64 customerId) {
  auto loading = getJson(idPath("/customers/", customerId, "/ledger"),
                         QStringLiteral("Failed to load customer ledger"), Shape::Object);
  co_return co_await loading;
}

QCoro::Task<> ApiService::deleteCustomer(qint64 customerId) {
  auto sending = httpDelete(url(idPath("/customers/", customerId)), authHeaders());
  const Reply reply = co_await sending;
  if (reply.status != 200) {
    throw AppError(extractError(reply.text(), QStringLiteral("Failed to delete customer")));
  }
}

QCoro::Task<Json> ApiService::fetchSummary() {
  auto loading = getJson(QStringLiteral("/dashboard-summary"),
                         QStringLiteral("Failed to load summary"), Shape::Object);
  co_return co_await loading;
}

// Meant for callers that can live without the list: a failed request, a status other than 200 and
// a failed decode all end in the empty list. fetchDueRentalsOrFail makes the same request and
// reports the failure.
QCoro::Task<Json> ApiService::fetchDueRentals() {
  try {
    auto asking = httpGet(url(QStringLiteral("/notifications/due-rentals")), authHeaders());
    Reply reply = co_await asking;
    if (reply.status == 200) {
      auto decoding = decodeAway(std::move(reply), Shape::Object);
      // The await has to stay inside the try; otherwise an exception from decoding would pass the
      // handler and reach the caller.
      co_return co_await decoding;
    }
  } catch (...) {
  }
  co_return emptyDueList();
}

QCoro::Task<Json> ApiService::fetchDueRentalsOrFail() {
  auto asking = httpGet(url(QStringLiteral("/notifications/due-rentals")), authHeaders());
  Reply reply = co_await asking;
  if (reply.status != 200) {
    throw AppError(QStringLiteral("Failed to load due rentals (status %1)").arg(reply.status));
  }
  auto decoding = decodeAway(std::move(reply), Shape::Object);
  co_return co_await decoding;
}

// Reads the token once, at the start, and passes it to the overload with three parameters. With no
// token an empty string is used, and the request still goes out with a Bearer header that has
// nothing after it.
QCoro::Task<Json> ApiService::syncPush(Json operations) {
  auto syncing = syncPush(std::move(operations), AuthService::token().value_or(QString()), nullptr);
  co_return co_await syncing;
}

QCoro::Task<Json> ApiService::syncPull(QString since) {
  auto syncing = syncPull(std::move(since), AuthService::token().value_or(QString()), nullptr);
  co_return co_await syncing;
}

// Makes headers from the token it is given and does not look at the stored one, so a sync keeps
// the token it began with. Content-Type is added just for a push, since a pull has no body.
ApiService::Headers ApiService::tokenHeaders(const QString& token, bool withBody) {
  Headers h = {
      {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()},
      {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
  };
  if (withBody) h.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
  return h;
}

QCoro::Task<Json> ApiService::syncPush(Json operations, QString token, QPointer<QObject> scope) {
  Json body = Json::object();
  body["operations"] = std::move(operations);
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = send(QByteArrayLiteral("POST"), url(QStringLiteral("/sync/push")),
                      tokenHeaders(token, true), std::move(bytes), scope);
  const Reply reply = co_await sending;
  if (reply.status != 200) throw refusalWithBody(QStringLiteral("Sync push failed: "), reply);
  co_return decodeReply(reply, Shape::Object);
}

// Runs on the worker thread, called by a lambda in syncPull that does not capture this, so it must
// remain static and keep away from the object's state. The 200 stands for the status that syncPull
// has already checked.
Json ApiService::decodeSyncReply(const QByteArray& body, const QByteArray& contentType) {
  Reply reply;
  reply.status = 200;
  reply.body = body;
  reply.contentType = contentType;
  return decodeReply(reply, Shape::Object);
}

QCoro::Task<Json> ApiService::syncPull(QString since, QString token, QPointer<QObject> scope) {
  // A pull may carry the shop's whole history: the larger limit.
  auto pulling = send(QByteArrayLiteral("GET"), url(QStringLiteral("/sync/pull?since=") + encodeUriComponent(since)),
                      tokenHeaders(token, false), std::nullopt, scope, reply_limit::Size::Large);
  Reply reply = co_await pulling;
  // Checked before the body is moved into the worker's lambda; afterwards there would be no text
  // left to quote in the refusal.
  if (reply.status != 200) throw refusalWithBody(QStringLiteral("Sync pull failed: "), reply);
  // A pull may carry the whole shop: its text is checked and decoded on a worker thread, so the
  // window goes on drawing meanwhile.
  // The decoded tree comes back behind a pointer: handing it over copies nothing on this thread.
  auto decoding = runOnWorker<std::shared_ptr<Json>>([body = std::move(reply.body), type = std::move(reply.contentType)] {
    return std::make_shared<Json>(decodeSyncReply(body, type));
  });
  WorkerResult<std::shared_ptr<Json>> decoded = co_await decoding;
  // The pointer from take lives until the end of this statement, long enough for the tree to be
  // moved out of it.
  co_return std::move(*decoded.take());
}
