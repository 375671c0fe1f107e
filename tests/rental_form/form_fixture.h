#pragma once
// The rental form on a root window against a scripted shop server, and what the tests read back:
// the requests the server received and the snack bars the messenger showed.
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/json.h"
#include "platform/clock.h"
#include "screens/rentals/add_rental_screen.h"
#include "services/auth_service.h"
#include "support/app_fixture.h"
#include "support/fake_shop_server.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

namespace form_test {

using test_support::FakeShopServer;
using test_support::RecordedRequest;
using test_support::Reply;

inline Json parse(const char* text) { return Json::parse(text); }

// The colour a label's text is drawn in.
inline QColor labelColour(QLabel* label) {
  label->ensurePolished();
  return label->palette().color(label->foregroundRole());
}

// The shop server of the form: the customer and item lists, customer lookups by CNIC digits, the
// PIN settings and the rental writes, each scriptable.
class FormServer {
public:
  // Signed in, as the form is only ever shown to a signed-in user: nothing is sent without a session.
  FormServer() {
    server.listen();
    app_config::setApiBaseUrl(server.baseUrl());
    server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    api_test::run(AuthService::saveSession(QStringLiteral("tok-form"), Json{{"id", 1}, {"tenant_id", 1}}));
  }

  std::optional<Reply> answer(const RecordedRequest& r) {
    const QByteArray path = r.path();
    if (r.method == "GET" && path == "/api/customers") return withDelay(customersReply, listDelayMs);
    if (r.method == "GET" && path == "/api/items") return withDelay(itemsReply, listDelayMs);
    if (r.method == "GET" && path == "/api/customers/lookup") {
      const QString digits = QString::fromUtf8(r.query()).section(u'=', 1);
      const auto found = lookups.find(digits);
      Json body = Json::object();
      body["customer"] = found == lookups.end() ? Json() : found->second;
      Reply reply = Reply::json(200, body);
      reply.delayMs = lookupDelayMs;
      return reply;
    }
    if (r.method == "GET" && path == "/api/settings/password-settings") return Reply::json(200, pinSettings);
    if (r.method == "POST" && path == "/api/rentals") return withDelay(createReply, saveDelayMs);
    if (r.method == "PUT" && path.startsWith("/api/rentals/")) return withDelay(updateReply, saveDelayMs);
    return std::nullopt;
  }

  // The requests of one method and path, in order.
  QList<RecordedRequest> requests(const QByteArray& method, const QByteArray& path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : server.requests()) {
      if (r.method == method && r.path() == path) out.append(r);
    }
    return out;
  }
  int count(const QByteArray& method, const QByteArray& path) const {
    return int(requests(method, path).size());
  }

  void setCustomers(const Json& list) { customersReply = Reply::json(200, list); }
  void setItems(const Json& list) { itemsReply = Reply::json(200, list); }

  FakeShopServer server;
  Reply customersReply = Reply::json(200, QByteArray("[]"));
  Reply itemsReply = Reply::json(200, QByteArray("[]"));
  std::map<QString, Json> lookups;  // CNIC digits -> the customer record
  int lookupDelayMs = 0;
  int listDelayMs = 0;
  int saveDelayMs = 0;
  Json pinSettings = Json::parse(R"({"has_pin_set":false})");
  Reply createReply = Reply::json(201, QByteArray(R"({"id":501,"rental_number":"R-501"})"));
  Reply updateReply = Reply::json(200, QByteArray(R"({"id":7})"));

private:
  static Reply withDelay(Reply reply, int delayMs) {
    reply.delayMs = delayMs;
    return reply;
  }
};

// One snack bar as shown: its text and its background colour.
struct Snack {
  QString text;
  QColor colour;
};

// Records every snack bar the messenger shows and lets the next queued one follow at once.
class SnackLog {
public:
  explicit SnackLog(ui::Messenger& messenger) : messenger_(&messenger) {
    QObject::connect(&messenger, &ui::Messenger::snackBarShown, &context_, [this](const QString& text) {
      QColor colour;
      if (QWidget* w = messenger_->currentWidget()) {
        if (w->size().isEmpty()) w->adjustSize();
        const QImage picture = w->grab().toImage();
        if (!picture.isNull()) colour = picture.pixelColor(2, 2);
      }
      shown_.push_back({text, colour});
      QTimer::singleShot(0, &context_, [this] {
        if (messenger_) messenger_->hideCurrentSnackBar();
      });
    });
  }

  const std::vector<Snack>& shown() const { return shown_; }
  QStringList texts() const {
    QStringList out;
    for (const Snack& s : shown_) out << s.text;
    return out;
  }
  // Waits until a snack bar with this text has been shown; answers it.
  std::optional<Snack> waitFor(const QString& text, int timeoutMs = test_support::ceilingMs()) {
    std::optional<Snack> found;
    (void)QTest::qWaitFor(
        [&] {
          for (const Snack& s : shown_) {
            if (s.text == text) found = s;
          }
          return found.has_value();
        },
        timeoutMs);
    return found;
  }
  // Texts of the snack bars shown, other than the PIN guard's "PIN skip" notice.
  QStringList withoutPinNotice() const {
    QStringList out;
    for (const Snack& s : shown_) {
      if (!s.text.startsWith(QStringLiteral("PIN skip"))) out << s.text;
    }
    return out;
  }
  void clear() { shown_.clear(); }

private:
  QPointer<ui::Messenger> messenger_;
  QObject context_;
  std::vector<Snack> shown_;
};

inline bool sameColour(const QColor& a, QRgb b) { return a.isValid() && a.rgb() == QColor::fromRgba(b).rgb(); }

// The form pushed over an empty first page, loaded.
class FormUnderTest {
public:
  explicit FormUnderTest(std::optional<Json> rental = std::nullopt, Json posItems = Json::array(),
                         bool waitForLoad = true)
      : page(new AddRentalScreen(std::move(rental), std::move(posItems))),
        result(app.navigator().pushPage(page)),
        snacks(app.messenger()) {
    if (waitForLoad && !QTest::qWaitFor([this] { return page && page->isLoaded(); }, test_support::ceilingMs())) {
      qWarning("FormUnderTest: the form did not load");
    }
    // The first frame's start date.
    QCoreApplication::processEvents();
  }

  template <typename T = QLineEdit>
  T* find(const char* name) const {
    return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
  QString text(const char* name) const {
    if (auto* label = find<QLabel>(name)) return label->text();
    if (auto* edit = find<QLineEdit>(name)) return edit->text();
    return QStringLiteral("<none: ") + QLatin1String(name) + u'>';
  }
  void type(const char* name, const QString& text) {
    QLineEdit* f = field(name);
    f->setFocus();
    f->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(f, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(f, text);
    }
  }
  void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  QPushButton* submitButton() const { return find<QPushButton>("submitButton"); }
  void submit() { QTest::mouseClick(submitButton(), Qt::LeftButton); }
  bool waitSaved(int timeoutMs = test_support::ceilingMs()) {
    return QTest::qWaitFor([this] { return !page || !page->isSaving(); }, timeoutMs);
  }

  test_support::AppFixture app;
  QPointer<AddRentalScreen> page;
  QCoro::Task<QVariant> result;
  SnackLog snacks;
};

// The manual clock of the test platform, set to a moment of local time.
inline void setNow(const QDateTime& now) { static_cast<ManualClock&>(Clock::instance()).set(now); }

}  // namespace form_test
