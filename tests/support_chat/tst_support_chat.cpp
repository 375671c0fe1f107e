// The support chat: the strict reading of its records, the five calls, the time labels, the
// sheet's load, polls and sends, the button's badge and place in the frame, and the whole road
// against the fake shop.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <deque>
#include <time.h>

#include "admin/admin_fixture.h"
#include "platform/clock.h"
#include "screens/support/support_chat_button.h"
#include "screens/support/support_chat_sheet.h"
#include "services/reply_silence.h"
#include "services/support_api_service.h"
#include "services/support_messages.h"
#include "support/test_env.h"

using namespace admin_test;
using test_support::AppFixture;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// The texts of the bubbles, in the order the list shows them.
QStringList bubbleTexts(SupportChatSheet* sheet) {
  QStringList out;
  const QAbstractItemModel* model = sheet->list()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    out << model->index(r, 0).data(support_chat::MessagesModel::TextRole).toString();
  }
  return out;
}

QList<qint64> shownIds(SupportChatSheet* sheet) {
  QList<qint64> out;
  const QAbstractItemModel* model = sheet->list()->model();
  for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data(support_chat::MessagesModel::IdRole).toLongLong();
  return out;
}

QList<qint64> idsOf(const QList<SupportMessage>& messages) {
  QList<qint64> out;
  for (const auto& m : messages) out << m.id;
  return out;
}

// Messages with these ids (odd: the support staff's); an id of 0 leaves the id out.
QByteArray messagesJson(std::initializer_list<int> ids) {
  Json list = Json::array();
  for (int id : ids) {
    Json m = Json::object();
    if (id != 0) m["id"] = id;
    m["sender_type"] = id % 2 ? "admin" : "tenant";
    m["message"] = QStringLiteral("message %1").arg(id).toStdString();
    m["created_at"] = "2025-03-05T10:00:00Z";
    list.push_back(m);
  }
  Json out = Json::object();
  out["messages"] = list;
  return QByteArray::fromStdString(out.dump());
}

// The sheet with scripted replies: the conversation, then the message replies in order (the last
// one repeats), mark-read and send answering 200.
struct ScriptedChat {
  std::deque<Reply> messageReplies;
  Reply sendReply = Reply::json(200, QByteArray(R"({"message": {"id": 3, "sender_type": "tenant", "message": "hi"}})"));
  Reply conversationReply = Reply::json(200, QByteArray(R"({"conversation": null})"));

  void install(AdminShop& f) {
    f.server.setHandler([this](const RecordedRequest& r) -> std::optional<Reply> {
      const QByteArray p = r.path();
      if (p == "/api/settings/support/conversation") return conversationReply;
      if (p == "/api/settings/support/mark-read") return Reply::json(200, QByteArray("{}"));
      if (p == "/api/settings/support/messages" && r.method == "POST") return sendReply;
      if (p == "/api/settings/support/messages") {
        Reply next = messageReplies.front();
        if (messageReplies.size() > 1) messageReplies.pop_front();
        return next;
      }
      if (p == "/api/settings/support/unread-count") return Reply::json(200, QByteArray(R"({"unread": 0})"));
      return std::nullopt;
    });
  }
};

// Counts the paints of the widgets it watches.
class PaintCount : public QObject {
public:
  int paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

class SupportChatTest : public QObject {
  Q_OBJECT
  AdminShop f;

  QList<RecordedRequest> messageGets() const { return f.requestsTo("/settings/support/messages", "GET"); }

private Q_SLOTS:
  void initTestCase() {
    f.start();
    SupportChatSheet::pollInterval = std::chrono::hours(1);  // polls are run by hand
    SupportChatButton::refreshInterval = std::chrono::hours(1);
  }

  // ---- Records ------------------------------------------------------------------------------

  void strictReading_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qlonglong>("id");
    QTest::newRow("integer id") << R"({"id": 3})" << true << 3LL;
    QTest::newRow("id 3.0 is refused") << R"({"id": 3.0})" << false << 0LL;
    QTest::newRow("id \"3\" is refused") << R"({"id": "3"})" << false << 0LL;
    QTest::newRow("missing id is 0") << R"({})" << true << 0LL;
    QTest::newRow("null id is 0") << R"({"id": null})" << true << 0LL;
    QTest::newRow("sender of another type") << R"({"id": 1, "sender_type": 1})" << false << 0LL;
    QTest::newRow("message of another type") << R"({"id": 1, "message": 5})" << false << 0LL;
    QTest::newRow("created_at of another type") << R"({"id": 1, "created_at": 1700000000})" << false << 0LL;
    QTest::newRow("not an object") << R"([1])" << false << 0LL;
    // The signed 64-bit range and nothing past it: the decoder keeps 2^63 and above unsigned.
    QTest::newRow("id 2^63-1") << R"({"id": 9223372036854775807})" << true << 9223372036854775807LL;
    QTest::newRow("id -2^63") << R"({"id": -9223372036854775808})" << true << (-9223372036854775807LL - 1);
    QTest::newRow("id 2^63 is refused") << R"({"id": 9223372036854775808})" << false << 0LL;
    QTest::newRow("id 2^64-1 is refused") << R"({"id": 18446744073709551615})" << false << 0LL;
    QTest::newRow("id 1e19 is refused") << R"({"id": 1e19})" << false << 0LL;
    QTest::newRow("id -2^63-1 is refused") << R"({"id": -9223372036854775809})" << false << 0LL;
    QTest::newRow("id \"9223372036854775808\" is refused") << R"({"id": "9223372036854775808"})" << false << 0LL;
  }
  void strictReading() {
    QFETCH(QString, json);
    QFETCH(bool, reads);
    QFETCH(qlonglong, id);
    try {
      const SupportMessage m = SupportMessage::fromJson(decodeJson(json));
      QVERIFY(reads);
      QCOMPARE(qlonglong(m.id), id);
    } catch (const AppError& e) {
      QVERIFY2(!reads, qPrintable(e.text()));
      QCOMPARE(e.kind(), AppError::Kind::Type);
    }
  }

  void recordDefaultsAndDerivedValues() {
    const SupportMessage bare = SupportMessage::fromJson(decodeJson(QStringLiteral(R"({"message": null})")));
    QCOMPARE(bare.senderType, QStringLiteral("tenant"));
    QVERIFY(!bare.isFromAdmin());
    QVERIFY(!bare.message);
    QCOMPARE(bare.messageType, QStringLiteral("text"));
    QVERIFY(!bare.parsedDate());
    const SupportMessage admin = SupportMessage::fromJson(
        decodeJson(QStringLiteral(R"({"sender_type": "admin", "created_at": "2025-03-05T10:00:00Z"})")));
    QVERIFY(admin.isFromAdmin());
    QCOMPARE(admin.parsedDate()->timeSpec(), Qt::UTC);
    QCOMPARE(admin.parsedDate()->time().hour(), 10);
    const SupportMessage unreadable = SupportMessage::fromJson(decodeJson(QStringLiteral(R"({"created_at": "soon"})")));
    QVERIFY(!unreadable.parsedDate());

    const SupportConversation c = SupportConversation::fromJson(decodeJson(QStringLiteral(R"({"subject": null})")));
    QCOMPARE(c.status, QStringLiteral("open"));
    QCOMPARE(c.category, QStringLiteral("general"));
    QCOMPARE(c.unreadCount, 0);
    QVERIFY_THROWS_EXCEPTION(AppError, SupportConversation::fromJson(decodeJson(QStringLiteral(R"({"unread_count": 2.0})"))));
    QVERIFY_THROWS_EXCEPTION(AppError, SupportConversation::fromJson(
                                           decodeJson(QStringLiteral(R"({"id": 18446744073709551615})"))));
  }

  // ---- The five calls -----------------------------------------------------------------------

  // The unread count never fails.
  void unreadCount_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("close");
    QTest::addColumn<qlonglong>("count");
    QTest::newRow("3") << 200 << QByteArray(R"({"unread": 3})") << false << 3LL;
    QTest::newRow("null") << 200 << QByteArray(R"({"unread": null})") << false << 0LL;
    QTest::newRow("missing") << 200 << QByteArray(R"({})") << false << 0LL;
    QTest::newRow("text 3") << 200 << QByteArray(R"({"unread": "3"})") << false << 0LL;
    QTest::newRow("3.0") << 200 << QByteArray(R"({"unread": 3.0})") << false << 0LL;
    QTest::newRow("2^63-1") << 200 << QByteArray(R"({"unread": 9223372036854775807})") << false << 9223372036854775807LL;
    QTest::newRow("2^63") << 200 << QByteArray(R"({"unread": 9223372036854775808})") << false << 0LL;
    QTest::newRow("2^64-1") << 200 << QByteArray(R"({"unread": 18446744073709551615})") << false << 0LL;
    QTest::newRow("status 500") << 500 << QByteArray(R"({"unread": 3})") << false << 0LL;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << 0LL;
    QTest::newRow("a list") << 200 << QByteArray("[3]") << false << 0LL;
    QTest::newRow("no reply") << 0 << QByteArray() << true << 0LL;
  }
  void unreadCount() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, close);
    QFETCH(qlonglong, count);
    f.newCase();
    f.server.enqueue(close ? Reply::closed(Reply::Close::Reset) : Reply::json(status, body));
    QCOMPARE(qlonglong(run(SupportApiService::fetchUnreadCount())), count);
    const RecordedRequest r = f.server.lastRequest();
    QCOMPARE(r.target, QByteArray("/api/settings/support/unread-count"));
    QVERIFY(r.header("Authorization").startsWith("Bearer "));
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
  }

  // A conversation is read quickly when nothing in it is out of the ordinary, and by the general
  // reader otherwise; either way every reply reads as the general reader reads it, failures and
  // their words included.
  void messagesReadQuicklyAsWhole_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("quick");
    // (The quoted quotes are written as plain C++ text: moc reads raw strings as plain ones.)
    QTest::newRow("every field")
        << QByteArray("{\"messages\":[{\"id\":1,\"sender_type\":\"admin\",\"message\":\"Hi \\\"there\\\"\\nnext\",\"message"
                      "_type\":\"text\",\"created_at\":\"2025-01-02T10:00:00Z\",\"read_by_tenant_at\":null,\"extra\":[1,{\"a\":[true,null,2.5e3]}]},{\"id\":2,\"message\":\"ok\"}]}")
        << true;
    QTest::newRow("every field absent") << QByteArray(R"({"messages":[{}]})") << true;
    QTest::newRow("escapes and other scripts")
        << QByteArray(R"({"messages":[{"id":2,"message":"\u00e9t\u00e9 caf\u00e9 \ud83d\ude00 \u0627\u0644\u0633","sender_type":"Tenant"}]})")
        << true;
    QTest::newRow("a key written with an escape") << QByteArray(R"({"messages":[{"i\u0064":5}]})") << true;
    QTest::newRow("no messages member") << QByteArray(R"({"other":1})") << true;
    QTest::newRow("messages null") << QByteArray(R"({"messages":null})") << true;
    QTest::newRow("the largest id") << QByteArray(R"({"messages":[{"id":9223372036854775807}]})") << true;
    QTest::newRow("an id past the largest") << QByteArray(R"({"messages":[{"id":9223372036854775808}]})") << false;
    QTest::newRow("the largest unsigned id") << QByteArray(R"({"messages":[{"id":18446744073709551615}]})") << false;
    QTest::newRow("the smallest id") << QByteArray(R"({"messages":[{"id":-9223372036854775808}]})") << true;
    QTest::newRow("an id as text") << QByteArray(R"({"messages":[{"id":"7"}]})") << false;
    QTest::newRow("an id with a fraction") << QByteArray(R"({"messages":[{"id":7.0}]})") << false;
    QTest::newRow("a text as a number") << QByteArray(R"({"messages":[{"message":5}]})") << false;
    QTest::newRow("a text as a list") << QByteArray(R"({"messages":[{"created_at":[]}]})") << false;
    QTest::newRow("a field named twice") << QByteArray(R"({"messages":[{"id":1,"id":2}]})") << false;
    QTest::newRow("messages named twice") << QByteArray(R"({"messages":[],"messages":[{"id":3}]})") << false;
    QTest::newRow("messages not a list") << QByteArray(R"({"messages":{}})") << false;
    QTest::newRow("a message not an object") << QByteArray(R"({"messages":[1]})") << false;
    QTest::newRow("a list, not an object") << QByteArray("[]") << false;
    QTest::newRow("cut short") << QByteArray("{\"messages\":[{\"id\":1}") << false;
    QTest::newRow("something after it") << QByteArray(R"({"messages":[]} x)") << false;
    QTest::newRow("a control character in a text") << QByteArray("{\"messages\":[{\"message\":\"a\x01z\"}]}") << false;
    QTest::newRow("half a surrogate pair") << QByteArray(R"({"messages":[{"message":"\ud800"}]})") << false;
    QTest::newRow("not UTF-8") << QByteArray("{\"messages\":[{\"message\":\"\xff\"}]}") << false;
    QTest::newRow("a broken value elsewhere") << QByteArray(R"({"x":[1,,2],"messages":[]})") << false;
    QTest::newRow("nested too deep") << QByteArray("{\"x\":" + QByteArray(300, '[') + QByteArray(300, ']') + ",\"messages\":[]}")
                                     << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void messagesReadQuicklyAsWhole() {
    QFETCH(QByteArray, body);
    QFETCH(bool, quick);
    const auto reading = [](const std::function<QList<SupportMessage>()>& read) {
      QStringList out;
      try {
        for (const SupportMessage& m : read()) {
          out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(m.id)
                     .arg(m.senderType, m.message.value_or(QStringLiteral("<none>")), m.messageType,
                          m.createdAt.value_or(QStringLiteral("<none>")), m.readByTenantAt.value_or(QStringLiteral("<none>")));
        }
      } catch (const AppError& e) {
        out << QStringLiteral("failed (%1): %2").arg(int(e.kind())).arg(e.text());
      }
      return out;
    };
    QCOMPARE(support_messages::readQuickly(body).has_value(), quick);
    const QStringList whole = reading([&] { return support_messages::readWhole(body); });
    QCOMPARE(reading([&] { return support_messages::read(body); }), whole);
  }

  void callsAndTheirFailures() {
    f.newCase();
    // Messages: the whole list, or the ones after an id.
    f.server.enqueue(Reply::json(200, messagesJson({1, 2})));
    QCOMPARE(idsOf(run(SupportApiService::fetchMessages())), (QList<qint64>{1, 2}));
    QCOMPARE(f.server.lastRequest().target, QByteArray("/api/settings/support/messages"));
    f.server.enqueue(Reply::json(200, QByteArray(R"({"messages": null})")));
    QVERIFY(run(SupportApiService::fetchMessages(42)).isEmpty());
    QCOMPARE(f.server.lastRequest().target, QByteArray("/api/settings/support/messages?since_id=42"));
    f.server.enqueue(Reply::json(200, QByteArray(R"({"messages": [{"id": "7"}]})")));
    QCOMPARE(failureOf(SupportApiService::fetchMessages())->kind(), AppError::Kind::Type);
    f.server.enqueue(Reply::json(404, QByteArray("{}")));
    QCOMPARE(failureOf(SupportApiService::fetchMessages())->text(), QStringLiteral("Exception: Failed to load messages"));

    // The conversation: null is no conversation, and a success.
    f.server.enqueue(Reply::json(200, QByteArray(R"({"conversation": null})")));
    QVERIFY(!run(SupportApiService::fetchConversation()));
    f.server.enqueue(Reply::json(200, QByteArray(R"({"conversation": {"id": 4, "unread_count": 2}})")));
    QCOMPARE(run(SupportApiService::fetchConversation())->unreadCount, 2);
    f.server.enqueue(Reply::json(500, QByteArray("{}")));
    QCOMPARE(failureOf(SupportApiService::fetchConversation())->text(),
             QStringLiteral("Exception: Failed to load conversation"));

    // Sending: the one key, 200 and 201 accepted, the reply's message read strictly.
    for (const int status : {200, 201}) {
      f.server.enqueue(Reply::json(status, QByteArray("{\"message\": {\"id\": 9, \"message\": \"h\xC3\xA9 \\\"you\\\"\"}}")));
      const SupportMessage sent = run(SupportApiService::sendMessage(QStringLiteral("hé \"you\"")));
      QCOMPARE(sent.id, 9);
      const RecordedRequest r = f.server.lastRequest();
      QCOMPARE(r.method, QByteArray("POST"));
      QCOMPARE(r.body, QByteArray("{\"message\":\"h\xC3\xA9 \\\"you\\\"\"}"));
      QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    }
    f.server.enqueue(Reply::json(422, QByteArray(R"({"message": {"id": 9}})")));
    QCOMPARE(failureOf(SupportApiService::sendMessage(QStringLiteral("x")))->text(),
             QStringLiteral("Exception: Failed to send message"));
    f.server.enqueue(Reply::json(200, QByteArray(R"({"ok": true})")));
    QCOMPARE(failureOf(SupportApiService::sendMessage(QStringLiteral("x")))->kind(), AppError::Kind::Type);

    // Mark read: any status, no body, no Content-Type; no reply at all is a failure of its own.
    f.server.enqueue(Reply::json(500, QByteArray("oops")));
    QVERIFY(!failureOf(SupportApiService::markRead()));
    QVERIFY(f.server.lastRequest().body.isEmpty());
    QVERIFY(!f.server.lastRequest().hasHeader("Content-Type"));
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));  // nobody listens there
    const auto lost = failureOf(SupportApiService::markRead());
    app_config::setApiBaseUrl(f.server.baseUrl());
    QVERIFY(lost);
    QCOMPARE(lost->kind(), AppError::Kind::Network);
    QVERIFY(lost->text() != QStringLiteral("Exception: No Internet Connection"));
  }

  // ---- Time labels --------------------------------------------------------------------------

  // The process runs at UTC+5 (main.cpp): times with a zone show in local time.
  void timeLabels_data() {
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("label");
    // Now: 2025-03-05 15:00:00 local = 10:00:00 UTC.
    QTest::newRow("59 seconds") << "2025-03-05T09:59:01Z" << "Just now";
    QTest::newRow("two minutes ahead") << "2025-03-05T10:02:00Z" << "Just now";
    QTest::newRow("60 seconds") << "2025-03-05T09:59:00Z" << "1m ago";
    QTest::newRow("59 minutes") << "2025-03-05T09:01:00Z" << "59m ago";
    QTest::newRow("60 minutes, in local time") << "2025-03-05T09:00:00Z" << "14:00";
    QTest::newRow("23 h 59 min, in local time") << "2025-03-04T10:01:00Z" << "15:01";
    QTest::newRow("a local time without zone") << "2025-03-05T08:05:00" << "08:05";
    QTest::newRow("24 hours: day and month") << "2025-03-04T10:00:00Z" << "4 Mar";
    QTest::newRow("late UTC evening is the next local day") << "2025-02-28T20:00:00Z" << "1 Mar";
    QTest::newRow("an offset") << "2025-03-05T12:30:00+04:00" << "13:30";
    QTest::newRow("unreadable") << "later" << "";
  }
  void timeLabels() {
    QFETCH(QString, createdAt);
    QFETCH(QString, label);
    const QDateTime now(QDate(2025, 3, 5), QTime(15, 0), Qt::LocalTime);
    QCOMPARE(now.toUTC().time().hour(), 10);  // the zone main.cpp set
    SupportMessage m;
    m.createdAt = createdAt;
    QCOMPARE(support_chat::formatTime(m.parsedDate(), now), label);
  }

  void badgeTexts() {
    QCOMPARE(support_chat::badgeText(1), QStringLiteral("1"));
    QCOMPARE(support_chat::badgeText(99), QStringLiteral("99"));
    QCOMPARE(support_chat::badgeText(100), QStringLiteral("99+"));
    QCOMPARE(support_chat::badgeText(250), QStringLiteral("99+"));
  }

  // ---- The sheet ----------------------------------------------------------------------------

  // Polls never overlap nor start before the first load ended; a message already shown, whether
  // it comes back in a poll or after a send, shows once. The shop's own message does not move the
  // since mark: the poll after a send asks after the newest message received, so a reply written
  // before the send (3) is fetched, and shows above the shop's later message (4).
  void pollsAndSendsShowEachMessageOnce() {
    f.newCase();
    ScriptedChat chat;
    chat.conversationReply.delayMs = 300;
    chat.sendReply = Reply::json(200, QByteArray(R"({"message": {"id": 4, "sender_type": "tenant", "message": "hi"}})"));
    chat.messageReplies = {Reply::json(200, messagesJson({1, 2})), Reply::json(200, messagesJson({3, 4}))};
    chat.messageReplies[1].delayMs = 300;
    chat.install(f);
    AppFixture app;
    auto* sheet = new SupportChatSheet();
    QSignalSpy loaded(sheet, &SupportChatSheet::loadFinished);
    app.navigator().pushPage(sheet);

    // Before the first load ended: no poll.
    run(sheet->pollNew());
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QCOMPARE(messageGets().size(), 1);
    QCOMPARE(idsOf(sheet->messages()), (QList<qint64>{1, 2}));
    QCOMPARE(sheet->sinceId(), std::optional<qint64>(2));

    // The send's message (4) is shown at once; the mark stays at 2.
    QTest::keyClicks(sheet->findChild<QPlainTextEdit*>(QStringLiteral("supportChatInput")), QStringLiteral("  hi  "));
    run(sheet->send());
    QCOMPARE(f.requestsTo("/settings/support/messages", "POST").last().body, QByteArray(R"({"message":"hi"})"));
    QVERIFY(sheet->findChild<QPlainTextEdit*>(QStringLiteral("supportChatInput"))->toPlainText().isEmpty());
    QCOMPARE(shownIds(sheet), (QList<qint64>{1, 2, 4}));
    QCOMPARE(sheet->sinceId(), std::optional<qint64>(2));

    // Two polls at once: one request, after 2. Its reply holds the support's reply (3) and the
    // shop's message again (4).
    QSignalSpy polled(sheet, &SupportChatSheet::pollFinished);
    auto first = sheet->pollNew();
    auto second = sheet->pollNew();
    QVERIFY(polled.wait(test_support::ceilingMs()));
    // One request for both, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return messageGets().size() > 2; }));
    QCOMPARE(messageGets().size(), 2);
    QCOMPARE(messageGets().last().target, QByteArray("/api/settings/support/messages?since_id=2"));
    QCOMPARE(shownIds(sheet), (QList<qint64>{1, 2, 3, 4}));
    QCOMPARE(bubbleTexts(sheet), (QStringList{"message 1", "message 2", "message 3", "hi"}));
    QCOMPARE(sheet->sinceId(), std::optional<qint64>(4));
    // Marked read after the load and after the poll that brought something new.
    QCOMPARE(f.requestsTo("/settings/support/mark-read").size(), 2);
    run(sheet->pollNew());
    QCOMPARE(messageGets().last().target, QByteArray("/api/settings/support/messages?since_id=4"));
    QCOMPARE(shownIds(sheet), (QList<qint64>{1, 2, 3, 4}));
  }

  // Messages without an id are told apart by who wrote them, their text and their time: each is
  // shown once, however often the polls bring it again, and they move no mark. The shop's own
  // message just sent is shown even when it says what an earlier one said.
  void messagesWithoutIdsAreShownOnce() {
    f.newCase();
    ScriptedChat chat;
    const QByteArray loaded = R"({"messages": [
        {"sender_type": "admin", "message": "Hello", "created_at": "2025-03-05T10:00:00Z"},
        {"sender_type": "admin", "message": "Hello", "created_at": "2025-03-05T10:00:00Z"},
        {"sender_type": "admin", "message": "Hello", "created_at": "2025-03-05T10:05:00Z"},
        {"sender_type": "tenant", "message": "Hello", "created_at": "2025-03-05T10:00:00Z"},
        {"sender_type": "admin", "message": null, "created_at": "2025-03-05T10:00:00Z"},
        {"sender_type": "admin", "message": "", "created_at": "2025-03-05T10:00:00Z"},
        {"sender_type": "admin", "message": "Hello"}]})";
    const QByteArray polled = R"({"messages": [
        {"sender_type": "admin", "message": "Hello", "created_at": "2025-03-05T10:00:00Z"},
        {"sender_type": "admin", "message": "Hello"},
        {"sender_type": "tenant", "message": "hi", "created_at": "2025-03-05T10:07:00Z"},
        {"sender_type": "admin", "message": "Anything else?", "created_at": "2025-03-05T10:08:00Z"},
        {"id": 5, "sender_type": "admin", "message": "message 5", "created_at": "2025-03-05T10:09:00Z"}]})";
    chat.messageReplies = {Reply::json(200, loaded), Reply::json(200, polled)};
    chat.sendReply = Reply::json(200, QByteArray(R"({"message": {"sender_type": "tenant", "message": "hi", )"
                                                  R"("created_at": "2025-03-05T10:07:00Z"}})"));
    chat.install(f);
    AppFixture app;
    auto* sheet = new SupportChatSheet();
    QSignalSpy loadedSpy(sheet, &SupportChatSheet::loadFinished);
    app.navigator().pushPage(sheet);
    QVERIFY(loadedSpy.wait(test_support::ceilingMs()));
    QCOMPARE(bubbleTexts(sheet), (QStringList{"Hello", "Hello", "Hello", "", "", "Hello"}));
    QVERIFY(!sheet->sinceId());

    // The shop's message, sent twice: shown twice.
    auto* input = sheet->findChild<QPlainTextEdit*>(QStringLiteral("supportChatInput"));
    for (int i = 0; i < 2; ++i) {
      input->setPlainText(QStringLiteral("hi"));
      run(sheet->send());
    }
    QCOMPARE(sheet->model()->rowCount(), 8);

    // Three polls bring the same messages again: only the new ones are added, once.
    for (int i = 0; i < 3; ++i) run(sheet->pollNew());
    QCOMPARE(messageGets().size(), 4);
    QCOMPARE(messageGets()[1].target, QByteArray("/api/settings/support/messages"));
    QCOMPARE(bubbleTexts(sheet), (QStringList{"Hello", "Hello", "Hello", "", "", "Hello", "hi", "hi", "Anything else?",
                                              "message 5"}));
    QCOMPARE(sheet->sinceId(), std::optional<qint64>(5));
  }

  void sheetStates() {
    f.newCase();
    ScriptedChat chat;
    chat.conversationReply = Reply::json(500, QByteArray("{}"));
    chat.messageReplies = {Reply::json(200, QByteArray(R"({"messages": []})"))};
    chat.sendReply = Reply::json(500, QByteArray("{}"));
    chat.install(f);
    AppFixture app;
    SnackLog snacks(app.messenger());
    auto* sheet = new SupportChatSheet();
    QSignalSpy loaded(sheet, &SupportChatSheet::loadFinished);
    app.navigator().pushPage(sheet);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    // The conversation failed: the whole load failed, whatever the messages.
    QCOMPARE(sheet->error().value_or(QString()), QStringLiteral("Failed to load conversation"));
    QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("supportChatError"))->isVisible());
    QVERIFY(messageGets().isEmpty());
    // Polls go on behind the error view and ask for the whole conversation.
    run(sheet->pollNew());
    QCOMPARE(messageGets().size(), 1);
    QCOMPARE(messageGets()[0].target, QByteArray("/api/settings/support/messages"));

    // "Retry" loads again; an empty conversation shows the empty view.
    chat.conversationReply = Reply::json(200, QByteArray(R"({"conversation": null})"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("supportChatRetry")), Qt::LeftButton);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(!sheet->error());
    QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("supportChatEmpty"))->isVisible());

    // Blanks are not sent; a failed send keeps the text and says why.
    auto* input = sheet->findChild<QPlainTextEdit*>(QStringLiteral("supportChatInput"));
    QTest::keyClicks(input, QStringLiteral("   "));
    run(sheet->send());
    QVERIFY(f.requestsTo("/settings/support/messages", "POST").isEmpty());
    input->setPlainText(QStringLiteral("Where is my <b>order</b>?"));
    QTest::keyClick(input, Qt::Key_Return);  // Enter sends
    QVERIFY(QTest::qWaitFor([&] { return !f.requestsTo("/settings/support/messages", "POST").isEmpty() && !sheet->isSending(); }, test_support::ceilingMs()));
    QCOMPARE(input->toPlainText(), QStringLiteral("Where is my <b>order</b>?"));
    QCOMPARE(snacks.all(), QStringList{"Failed: Failed to send message"});
  }

  // ---- The list of bubbles ------------------------------------------------------------------

  // The worker measures the rows as the window's thread would: the same wrapping, so a bubble's
  // row fits its text once the worker's heights are taken.
  void workerMeasuresAsTheWindowDoes() {
    const QStringList texts = {
        QString(), QStringLiteral("ok"), QStringLiteral("Line one\nLine two\r\nLine three"),
        QStringLiteral("Where is my order? ").repeated(12),
        QStringLiteral("x").repeated(300),  // one word wider than a bubble
        QStringLiteral("آپ کا آرڈر کل پہنچ جائے گا، شکریہ۔ ").repeated(5), QStringLiteral("👍 Thanks!")};
    QList<SupportMessage> messages;
    for (const QString& t : texts) {
      SupportMessage m;
      if (!t.isEmpty()) m.message = t;
      messages.append(m);
    }
    support_chat::MessagesModel model;
    model.setTextWidth(300);
    model.setMessages(messages);
    model.measure(0);  // nothing at once: every row goes to the worker
    QVERIFY(model.isMeasuring());
    QSignalSpy changed(&model, &support_chat::MessagesModel::sizesChanged);
    QVERIFY(QTest::qWaitFor([&] { return !model.isMeasuring(); }, test_support::ceilingMs()));
    QCOMPARE(changed.size(), 1);
    const QFont font = support_chat::bubble::textFont();
    const int line = QFontMetrics(font).height();
    for (int r = 0; r < texts.size(); ++r) {
      QVERIFY(model.isMeasured(r));
      const QSize here = support_chat::measureText(texts[r], font, 300);
      QCOMPARE(model.textSize(r), here);
      QVERIFY2(here.width() <= 300, qPrintable(texts[r].left(20)));
    }
    QCOMPARE(model.textSize(0), QSize(0, 0));
    QVERIFY(model.textSize(1).height() < 2 * line);
    QVERIFY(model.textSize(2).height() >= 3 * line);  // each line break starts a line
    QVERIFY(model.textSize(3).height() >= 3 * line);
    QVERIFY(model.textSize(4).height() >= 3 * line);  // the long word is broken, not cut
  }

  // A long conversation: the end is measured at once and shown, the rest by the worker; the list
  // stays at the end while heights change, and a reader scrolled up keeps the message they read
  // when the list is laid out again (here for a narrower window).
  void longConversationKeepsItsPlace() {
    QList<SupportMessage> messages;
    for (int i = 1; i <= 3000; ++i) {
      SupportMessage m;
      m.id = i;
      m.senderType = i % 3 ? QStringLiteral("tenant") : QStringLiteral("admin");
      m.message = QStringLiteral("Message %1: ").arg(i) + QStringLiteral("the tent poles ").repeated(i % 17);
      messages.append(m);
    }
    QWidget frame;
    frame.resize(640, 700);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new support_chat::ChatListView(&frame);
    layout->addWidget(list);
    support_chat::MessagesModel model;
    list->setMessagesModel(&model);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame, test_support::ceilingMs()));
    model.setMessages(messages);
    list->scrollToEnd();
    QVERIFY(model.isMeasured(2999) && model.isMeasured(2990));
    QVERIFY(QTest::qWaitFor([&] { return !model.isMeasuring(); }, test_support::ceilingMs()));
    QVERIFY(test_support::waitForAnimations(&frame));  // the slide to the end
    QVERIFY(list->isAtEnd());
    QCOMPARE(list->indexAt(QPoint(100, list->viewport()->height() - 5)).row(), 2999);
    for (int r : {0, 1500, 2999}) {
      QVERIFY(model.isMeasured(r));
      QCOMPARE(list->visualRect(model.index(r)).height(),
               support_chat::bubble::rowHeightFor(support_chat::measureText(*messages[r].message,
                                                                               support_chat::bubble::textFont(),
                                                                               model.textWidth()).height()));
    }

    // Scrolled up to message 1001, then the window gets narrower.
    list->scrollTo(model.index(1000), QAbstractItemView::PositionAtTop);
    test_support::settle();
    QVERIFY(!list->isAtEnd());
    QCOMPARE(list->indexAt(QPoint(100, 2)).row(), 1000);
    const int before = model.textWidth();
    frame.resize(440, 700);
    QVERIFY(QTest::qWaitFor([&] { return model.textWidth() != before && !model.isMeasuring(); }, test_support::ceilingMs()));
    test_support::settle();
    QCOMPARE(list->indexAt(QPoint(100, 2)).row(), 1000);
    QVERIFY(!list->isAtEnd());
  }

  // Each message is read by assistive technology: who wrote it, the text and its time.
  void messagesAreReadable() {
    f.newCase();
    ScriptedChat chat;
    chat.messageReplies = {Reply::json(200, messagesJson({1, 2}))};
    chat.install(f);
    AppFixture app;
    auto* sheet = new SupportChatSheet();
    QSignalSpy loaded(sheet, &SupportChatSheet::loadFinished);
    app.navigator().pushPage(sheet);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sheet->list());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Messages"));
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
      const QString name = list->child(i)->text(QAccessible::Name);
      if (!name.isEmpty()) read << name;
    }
    QCOMPARE(read.size(), 2);
    QVERIFY2(read[0].startsWith(QStringLiteral("Support: message 1, ")), qPrintable(read[0]));
    QVERIFY2(read[1].startsWith(QStringLiteral("You: message 2, ")), qPrintable(read[1]));
    // The keyboard moves through the messages, and Ctrl+C copies the current one.
    sheet->list()->setFocus();
    QTest::keyClick(sheet->list(), Qt::Key_End);
    QCOMPARE(sheet->list()->currentIndex().row(), 1);
    QTest::keyClick(sheet->list(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("message 2"));
  }

  // ---- The button ---------------------------------------------------------------------------

  // The button keeps to the frame's corner and stands above a page's own floating button.
  void buttonStandsAboveAPagesFloatingButton() {
    f.newCase();
    ScriptedChat chat;
    chat.messageReplies = {Reply::json(200, messagesJson({}))};
    chat.install(f);
    auto* frame = new QWidget();
    frame->setObjectName(QStringLiteral("frame"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QStackedWidget(frame);
    layout->addWidget(content);
    auto* plain = new QWidget(content);
    content->addWidget(plain);
    // A page that keeps its own floating button at its lower right, as list pages do.
    struct FabPage : QWidget {
      QPushButton* fab = new QPushButton(QStringLiteral("New Thing"), this);
      FabPage() { new QVBoxLayout(this); }
      void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        fab->setGeometry(width() - 190, height() - 72, 170, 48);
      }
    };
    auto* withFab = new FabPage();
    QPushButton* fab = withFab->fab;
    content->addWidget(withFab);
    AppFixture app(frame);
    auto* button = new SupportChatButton(frame);
    button->placeInCorner(frame, content);
    test_support::settle();
    const QRect area = frame->rect();
    QCOMPARE(button->geometry().right(), area.right() - SupportChatButton::kEdge + SupportChatButton::kMargin);
    QCOMPARE(button->geometry().bottom(), area.bottom() - SupportChatButton::kEdge + SupportChatButton::kMargin);

    content->setCurrentWidget(withFab);
    test_support::settle();
    const QRect circle = button->geometry().adjusted(SupportChatButton::kMargin, SupportChatButton::kMargin,
                                                     -SupportChatButton::kMargin, -SupportChatButton::kMargin);
    const QRect fabRect(fab->mapTo(frame, QPoint(0, 0)), fab->size());
    QVERIFY(!circle.intersects(fabRect));
    QVERIFY(circle.bottom() < fabRect.top());
    // Back on a page without one, it returns to the corner.
    content->setCurrentWidget(plain);
    test_support::settle();
    QCOMPARE(button->geometry().bottom(), area.bottom() - SupportChatButton::kEdge + SupportChatButton::kMargin);
    // The count the button asked for when it was made ends here: on a busy machine it could
    // otherwise reach the server during the next case and be counted there.
    QTRY_VERIFY(!button->isRefreshing());
  }

  // Against a server that never answers, the unread count is asked for one request at a time:
  // a turn of the timer while a count is on its way is skipped, each request ends after the
  // silence limit, and a count asked for meanwhile (after the chat closed) follows once.
  void theUnreadCountIsAskedOnceAtATime() {
    f.newCase();
    // Once `shortSilence` is on, each count is given up 300 ms after the server has it (the
    // silence counted from there, not from the call).
    bool shortSilence = false;
    f.server.setHandler([&shortSilence](const RecordedRequest& r) -> std::optional<Reply> {
      if (r.path() != "/api/settings/support/unread-count") return std::nullopt;
      if (shortSilence) reply_silence::shortenWaiting(std::chrono::milliseconds(300));
      Reply silent = Reply::json(200, QByteArray(R"({"unread": 4})"));
      silent.delayMs = test_support::neverMs();
      return silent;
    });
    f.server.clearPeak();
    auto* frame = new QWidget();
    AppFixture app(frame);
    auto* button = new SupportChatButton(frame);
    button->show();  // the first count is read once the button has been painted
    QVERIFY(f.server.waitForRequests(1));
    const auto counts = [this] { return f.requestsTo("/settings/support/unread-count").size(); };

    // Asked again while the first is on its way: not while it runs, however long one waits;
    // once it has been given up, one more, and only one.
    run(button->refreshUnread());
    QVERIFY(test_support::staysFalse([&] { return counts() > 1; }));
    shortSilence = true;
    reply_silence::shortenWaiting(std::chrono::milliseconds(300));
    QVERIFY(QTest::qWaitFor([&] { return counts() == 2; }, test_support::ceilingMs()));
    QVERIFY(QTest::qWaitFor([&] { return !button->isRefreshing(); }, test_support::ceilingMs()));
    QVERIFY(test_support::staysFalse([&] { return counts() > 2; }));

    // The timer turns every 20 ms; each request lasts its 300 ms: the turns while one is on its
    // way are skipped, so the requests go one at a time: each reaches the server no sooner than
    // the 300 ms after the one before it (a turn that was not skipped would come about 20 ms
    // after). The server's count of open connections cannot say it: it learns of a connection
    // the program has closed only when its own event loop comes round to it, which on a busy
    // machine can be after the next connection has come.
    button->refreshTimer().setInterval(20);
    QVERIFY(QTest::qWaitFor([&] { return counts() >= 5; }, test_support::ceilingMs()));
    button->refreshTimer().setInterval(std::chrono::hours(1));
    const QList<RecordedRequest> asked = f.requestsTo("/settings/support/unread-count");
    for (qsizetype i = 1; i < asked.size(); ++i) {
      QVERIFY2(asked[i].receivedMs - asked[i - 1].receivedMs >= 250,
               qPrintable(QStringLiteral("count %1 came %2 ms after the one before it")
                              .arg(i + 1)
                              .arg(asked[i].receivedMs - asked[i - 1].receivedMs)));
    }
    QVERIFY(QTest::qWaitFor([&] { return !button->isRefreshing(); }, test_support::ceilingMs()));
    QTRY_COMPARE(f.server.openConnections(), 0);
    QCOMPARE(button->unreadCount(), 0);
    f.shop.install(f.server);
  }

  // The chat is closed while the unread count is on its way, so the button asks again once that
  // count has ended; then the shop signs out. The sign-out ends the count, and the count asked
  // again after it is never sent (there is no session, no token to send): nothing of the session
  // is left waiting on a silent server.
  void aSignOutEndsTheCountTheClosedChatAskedAgain() {
    f.newCase();
    f.server.setHandler([](const RecordedRequest& r) -> std::optional<Reply> {
      const QByteArray p = r.path();
      if (p == "/api/settings/support/unread-count") {
        Reply silent = Reply::json(200, QByteArray(R"({"unread": 4})"));
        silent.delayMs = test_support::neverMs();
        return silent;
      }
      if (p == "/api/settings/support/conversation") return Reply::json(200, QByteArray(R"({"conversation": null})"));
      if (p == "/api/settings/support/messages") return Reply::json(200, QByteArray(R"({"messages": []})"));
      if (p == "/api/settings/support/mark-read") return Reply::json(200, QByteArray("{}"));
      return std::nullopt;
    });
    const auto counts = [this] { return f.requestsTo("/settings/support/unread-count").size(); };
    auto* frame = new QWidget();
    AppFixture app(frame);
    auto* button = new SupportChatButton(frame);
    button->show();
    QVERIFY(QTest::qWaitFor([&] { return counts() == 1; }, test_support::ceilingMs()));  // the first count, on its way

    QSignalSpy closed(button, &SupportChatButton::chatClosed);
    auto opening = button->open();
    QVERIFY(QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs()));
    auto* sheet = qobject_cast<SupportChatSheet*>(app.top()->content());
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitFor([&] { return !sheet->isLoading(); }, test_support::ceilingMs()));
    QVERIFY(app.navigator().pop());
    QVERIFY(QTest::qWaitFor([&] { return closed.size() == 1; }, test_support::ceilingMs()));
    QVERIFY(button->isRefreshing());
    QCOMPARE(f.server.openConnections(), 1);

    QElapsedTimer clock;
    clock.start();
    run(AuthService::clearSession());
    QVERIFY(QTest::qWaitFor([&] { return !button->isRefreshing(); }, test_support::ceilingMs()));
    QTRY_COMPARE(f.server.openConnections(), 0);
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
    QCOMPARE(counts(), 1);
    QCOMPARE(button->unreadCount(), 0);
    f.shop.install(f.server);
  }

  // The first count is asked once the button has been painted (the session is known by then),
  // never while it is only made; a button shown and never painted (a window started minimised)
  // asks all the same, a little later.
  void theFirstCountWaitsForAPaint_data() {
    QTest::addColumn<bool>("onScreen");
    QTest::newRow("painted") << true;
    QTest::newRow("never painted") << false;
  }
  void theFirstCountWaitsForAPaint() {
    QFETCH(bool, onScreen);
    const auto owner = f.newCase();
    f.shop.addSupportReply(owner.tenantId, QStringLiteral("Hello"));
    const auto counts = [this] { return f.requestsTo("/settings/support/unread-count").size(); };
    auto* frame = new QWidget();
    auto* button = new SupportChatButton(frame);
    PaintCount painted;
    button->installEventFilter(&painted);
    QVERIFY(test_support::staysFalse([&] { return counts() > 0; }));
    // Without updates the frame and the button in it are shown and never painted.
    if (!onScreen) frame->setUpdatesEnabled(false);
    AppFixture app(frame);
    QVERIFY(QTest::qWaitFor([&] { return button->unreadCount() == 1; }, test_support::ceilingMs()));
    QCOMPARE(counts(), 1);
    QCOMPARE(painted.paints > 0, onScreen);
  }

  // The halo moves half a pixel at a time between its rest size and 1.08 of it, ten steps a
  // cycle, and stands still between two steps: the button is drawn again only at a step.
  void haloMovesInHalfPixelSteps() {
    using namespace support_chat::halo;
    QCOMPARE(radiusAt(0), 31.0);
    QCOMPARE(radiusAt(kCycleMs / 2), 33.5);
    QCOMPARE(radiusAt(kCycleMs), 31.0);
    int steps = 0;
    for (qint64 at = 0;;) {
      const qint64 next = nextChangeAfter(at);
      QVERIFY(next > at);
      for (qint64 t = at; t < next; ++t) QCOMPARE(radiusAt(t), radiusAt(at));
      if (next >= kCycleMs) break;
      QCOMPARE(std::abs(radiusAt(next) - radiusAt(at)), 0.5);
      ++steps;
      at = next;
    }
    QCOMPARE(steps, 10);
  }

  // The halo moves only while it shows: a page pushed over the frame hides the button and stops
  // it; back on the frame it moves again.
  void haloMovesOnlyWhileShown() {
    const auto owner = f.newCase();
    f.shop.addSupportReply(owner.tenantId, QStringLiteral("Hello from support!"));
    auto* frame = new QWidget();
    auto* layout = new QVBoxLayout(frame);
    auto* content = new QStackedWidget(frame);
    content->addWidget(new QWidget(content));
    layout->addWidget(content);
    AppFixture app(frame);
    auto* button = new SupportChatButton(frame);
    button->placeInCorner(frame, content);
    QVERIFY(QTest::qWaitFor([&] { return button->unreadCount() == 1; }, test_support::ceilingMs()));
    QVERIFY(button->haloRunning());
    auto closing = app.navigator().pushPage(new QWidget());
    QTRY_VERIFY(!button->isVisible());
    QVERIFY(!button->haloRunning());
    app.navigator().pop();
    QVERIFY(app.waitFor(closing, test_support::ceilingMs()).isNull());
    QTRY_VERIFY(button->isVisible());
    QVERIFY(button->haloRunning());
  }

  // The whole road on the fake shop: an unread reply shows on the badge, the chat opens, a
  // message sent reaches the shop once, and the badge clears once the chat was read.
  void endToEnd() {
    const auto owner = f.newCase();
    f.shop.addSupportReply(owner.tenantId, QStringLiteral("Hello from support! How can we help?"));
    auto* frame = new QWidget();
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral("#frame { background: #F4F6FA; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QStackedWidget(frame);
    content->addWidget(new QWidget(content));
    layout->addWidget(content);
    AppFixture app(frame);
    auto* button = new SupportChatButton(frame);
    button->placeInCorner(frame, content);
    QVERIFY(QTest::qWaitFor([&] { return button->unreadCount() == 1; }, test_support::ceilingMs()));
    QVERIFY(button->haloRunning());
    QCOMPARE(button->text(), QStringLiteral("Support Chat, 1 unread"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("support_button_badge"));

    QSignalSpy closed(button, &SupportChatButton::chatClosed);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs()));
    auto* sheet = qobject_cast<SupportChatSheet*>(app.top()->content());
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitFor([&] { return !sheet->isLoading(); }, test_support::ceilingMs()));
    QCOMPARE(bubbleTexts(sheet), QStringList{"Hello from support! How can we help?"});
    // Opening leaves the badge as it was.
    QCOMPARE(button->unreadCount(), 1);

    // Two quick messages: the shop answers the first one at once, so its reply is stored between
    // them; the next poll still brings it.
    auto* input = sheet->findChild<QPlainTextEdit*>(QStringLiteral("supportChatInput"));
    QTest::keyClicks(input, QStringLiteral("My <i>drill</i> stopped"));
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return sheet->messages().size() == 2 && !sheet->isSending(); }, test_support::ceilingMs()));
    QTest::keyClicks(input, QStringLiteral("It beeps twice"));
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return sheet->messages().size() == 3 && !sheet->isSending(); }, test_support::ceilingMs()));
    QSignalSpy polled(sheet, &SupportChatSheet::pollFinished);
    sheet->pollTimer().setInterval(10);
    QVERIFY(polled.wait(test_support::ceilingMs()));
    sheet->pollTimer().setInterval(std::chrono::hours(1));
    QVERIFY(QTest::qWaitFor([&] { return sheet->messages().size() == 4; }, test_support::ceilingMs()));
    QVERIFY(test_support::waitForAnimations(&app.root()));
    QCOMPARE(bubbleTexts(sheet), (QStringList{"Hello from support! How can we help?", "My <i>drill</i> stopped",
                                              "Thanks for reaching out. Our support team will reply here shortly.",
                                              "It beeps twice"}));
    QVERIFY(sheet->list()->isAtEnd());
    test_support::saveScreenshot(&app.root(), QStringLiteral("support_chat_open"));

    int sent = 0;
    for (const Json& m : f.shop.records(owner.tenantId, "support_messages")) {
      if (m["sender_type"] == "tenant" && m["message"] == "My <i>drill</i> stopped") ++sent;
    }
    QCOMPARE(sent, 1);
    QCOMPARE(f.requestsTo("/settings/support/messages", "POST").size(), 2);

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("supportChatClose")), Qt::LeftButton);
    QVERIFY(closed.wait(test_support::ceilingMs()));
    QVERIFY(QTest::qWaitFor([&] { return button->unreadCount() == 0; }, test_support::ceilingMs()));
    QVERIFY(!button->haloRunning());
    QCOMPARE(button->text(), QStringLiteral("Support Chat"));
  }
};

int runSupportChatTests(int argc, char** argv) {
  SupportChatTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_support_chat.moc"
