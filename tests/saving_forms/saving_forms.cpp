/*
 * Drives a page's widgets with simulated keys, clicks and picks, then reads back request bodies,
 * shop records and local copies to compare with lists of expected members. A Row opens a fresh
 * case, logs each snack bar text while it lives, and its steps run in order: fill fields, press,
 * wait for the page to close, then read what was sent or stored. A step that does not work out
 * ends in fail(), whose exception abandons the rest of the row. The two expect functions gather
 * every differing member before they fail, so one message shows them all.
 */
#include "saving_forms/saving_forms.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

#include "core/json_write.h"
#include "platform/clock.h"
#include "services/settings_cache.h"
#include "services/sync_manager.h"
#include "support/test_env.h"
#include "ui/messenger.h"

namespace saving_forms {

// An exception is used because QFAIL only returns from the function it stands in, and these
// helpers are called several levels below the test method.
void fail(const QString& what) { throw RowFailure(what.toStdString()); }

// `done` is called repeatedly until it holds, so whatever it assigns must bear being assigned
// again, as the calendar lookup in pickDate does.
void waitUntil(const std::function<bool()>& done, const QString& what, int timeoutMs) {
  if (!QTest::qWaitFor(done, timeoutMs)) fail(QStringLiteral("waited in vain: ") + what);
}

// The total since the spy was made is compared, so an emission that came before this call ends the
// wait at once. The spy must therefore be created before the action that causes the signal.
void waitFor(QSignalSpy& spy, const QString& what, int count, int timeoutMs) {
  waitUntil([&] { return spy.size() >= count; }, what, timeoutMs);
}

QString todayText() { return Clock::instance().now().date().toString(Qt::ISODate); }

QString sample(const char* field) {
  return QStringLiteral("%1: \"Gulberg\" & <b>Main</b> \u2014 \u0644\u0627\u06C1\u0648\u0631 \u06F1\u06F2")
      .arg(QString::fromLatin1(field));
}

QString sampleLines(const char* field) {
  return sample(field) + QStringLiteral("\nsecond line \u0622\u062E\u0631\u06CC");
}

// The discarded kind is distinct from JSON null, so a list can tell "must be missing" from "must
// be present and null".
Json absent() { return Json(Json::value_t::discarded); }

namespace {

QString text(const Json& value) {
  if (value.is_discarded()) return QStringLiteral("(left out)");
  return QString::fromUtf8(json_write::writeBytes(value));
}

// Two numbers match when they differ by less than 1e-9, so 1500 equals 1500.0. Numbers nested in
// an array or object do not get this tolerance, because the containers are compared whole.
bool sameStored(const Json& stored, const Json& expected) {
  if (stored.is_number() && expected.is_number()) {
    return std::abs(stored.get<double>() - expected.get<double>()) < 1e-9;
  }
  return stored == expected;
}

}  // namespace

void expectBody(const Json& body, const Members& expected, const QString& what, bool nothingElse) {
  if (!body.is_object()) fail(what + QStringLiteral(": the body is not an object: ") + text(body));
  QStringList problems;
  QStringList keys;
  for (const auto& [key, value] : expected) {
    // Keys expected to be missing are listed too. If one turns up it is reported once, by the
    // branch below, and not again as an unexpected member.
    keys << QString::fromLatin1(key);
    const bool present = body.contains(key);
    if (value.is_discarded()) {
      if (present) problems << QStringLiteral("%1 should be left out, is %2").arg(QString::fromLatin1(key), text(body[key]));
    } else if (!present) {
      problems << QStringLiteral("%1 is left out, should be %2").arg(QString::fromLatin1(key), text(value));
    } else if (text(body[key]) != text(value)) {
      problems << QStringLiteral("%1 is %2, should be %3").arg(QString::fromLatin1(key), text(body[key]), text(value));
    }
  }
  for (const auto& [key, value] : body.items()) {
    if (nothingElse && !keys.contains(QString::fromStdString(key))) problems << QStringLiteral("%1 should not be sent").arg(QString::fromStdString(key));
  }
  if (!problems.isEmpty()) fail(what + QStringLiteral(" sent: ") + problems.join(QStringLiteral("; ")));
}

void expectStored(const Json& record, const Members& expected, const QString& what) {
  if (!record.is_object()) fail(what + QStringLiteral(": no record"));
  QStringList problems;
  for (const auto& [key, value] : expected) {
    const Json stored = record.contains(key) ? record[key] : absent();
    // Absence is tested by kind, not by equality: a stored null does not satisfy absent(), and a
    // missing key does not satisfy an expected null.
    if (value.is_discarded() ? !stored.is_discarded() : (stored.is_discarded() || !sameStored(stored, value))) {
      problems << QStringLiteral("%1 is %2, should be %3").arg(QString::fromLatin1(key), text(stored), text(value));
    }
  }
  if (!problems.isEmpty()) fail(what + QStringLiteral(" keeps: ") + problems.join(QStringLiteral("; ")));
}

// ---------------------------------------------------------------------------------------------

Row::Row(SyncFixture& fixture, bool isFilled) : f(fixture), filled(isFilled), account(fixture.newCase()) {
  // The connection and the timer hang on guard_, the last member declared and so the first
  // destroyed. Both are cut before snacks_ and app go away. The hide is deferred so that it runs
  // after the signal's emission has returned.
  QObject::connect(&app.messenger(), &ui::Messenger::snackBarShown, &guard_, [this](const QString& t) {
    snacks_ << t;
    // The next one follows at once.
    QTimer::singleShot(0, &guard_, [this] { app.messenger().hideCurrentSnackBar(); });
  });
}

Row::~Row() {
  // Nothing of this shop's settings stays for the next row.
  SettingsCache::instance().clear();
}

QWidget* Row::top() const { return app.top() ? app.top()->content() : nullptr; }

void Row::waitClosed(QWidget* page, const QString& what) {
  // Closing may delete the page, which clears the QPointer; that counts as closed, just as another
  // route on top does. The snack bars go into the message because they may tell why the page
  // stayed open.
  QPointer<QWidget> watched(page);
  if (!QTest::qWaitFor([&] { return !watched || top() != watched; }, test_support::ceilingMs())) {
    fail(QStringLiteral("%1 did not close (snack bars: %2)").arg(what, snacks_.join(QStringLiteral(" | "))));
  }
}

namespace {

// Types text key by key; a character outside ASCII comes as a key event that carries only its
// text, as an input method delivers it.
void typeKeys(QWidget* field, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.unicode() < 0x80 && c.isPrint()) {
      QTest::keyClick(field, char(c.unicode()));
    } else {
      QString one(c);
      // A character beyond the basic plane takes two QChars and must arrive in one event: U+1F600
      // is sent as D83D DE00 together, and i skips the second half.
      if (c.isHighSurrogate() && i + 1 < text.size()) one += text.at(++i);
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, one, Qt::NoModifier);
    }
  }
}

}  // namespace

void Row::type(const QWidget* root, const QString& name, const QString& value, const QString& shown,
               Qt::KeyboardModifiers newLine) {
  // An empty `shown` means "same as typed", so a field that should end up blank after real input
  // cannot be expressed here.
  const QString expected = shown.isEmpty() ? value : shown;
  QWidget* field = find<QWidget>(root, name);
  field->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    if (value.contains(u'\n')) fail(name + QStringLiteral(" holds one line only"));
    line->selectAll();
    // Deleting by key counts as a user's edit, so textEdited is emitted, which setText would not
    // do. With an empty value this leaves the field blank.
    QTest::keyClick(line, Qt::Key_Backspace);
    typeKeys(line, value);
    if (line->text() != expected) fail(QStringLiteral("%1 shows \"%2\" after typing \"%3\"").arg(name, line->text(), value));
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    const QStringList lines = value.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
      // Return goes between pieces only: "a\nb" gives two pieces and one Return.
      if (i > 0) QTest::keyClick(edit, Qt::Key_Return, newLine);
      typeKeys(edit, lines[i]);
    }
    if (edit->toPlainText() != expected) {
      fail(QStringLiteral("%1 shows \"%2\" after typing \"%3\"").arg(name, edit->toPlainText(), value));
    }
  } else {
    fail(name + QStringLiteral(" is no text field"));
  }
}

void Row::press(const QWidget* root, const QString& name) {
  auto* button = find<QAbstractButton>(root, name);
  // A disabled button ignores the click, and the row would otherwise fail later in some wait that
  // hides the cause.
  if (!button->isEnabled()) fail(name + QStringLiteral(" cannot be pressed"));
  QTest::mouseClick(button, Qt::LeftButton);
}

void Row::trigger(const QWidget* root, const QString& name) {
  auto* action = root ? root->findChild<QAction*>(name) : nullptr;
  if (!action) fail(QStringLiteral("no action named \"%1\"").arg(name));
  action->trigger();
}

void Row::choose(const QWidget* root, const QString& name, const QVariant& value) {
  auto* combo = find<QComboBox>(root, name);
  // Data wins over text when both could match different entries.
  int at = combo->findData(value);
  if (at < 0) at = combo->findText(value.toString());
  if (at < 0) fail(QStringLiteral("%1 offers no %2").arg(name, value.toString()));
  // As a pick from the list: the index changes, then the choice is announced.
  combo->setCurrentIndex(at);
  // Qt emits activated only for a user's choice, not for setCurrentIndex. Emitting it by hand also
  // announces a pick of the entry that was already current.
  Q_EMIT combo->activated(at);
  Q_EMIT combo->textActivated(combo->itemText(at));
}

void Row::pickDate(const QDate& day) {
  QCalendarWidget* calendar = nullptr;
  waitUntil([&] { return top() && (calendar = top()->findChild<QCalendarWidget*>(QStringLiteral("pickerCalendar"))); },
            QStringLiteral("the date picker"));
  // Kept before the press, since top() answers another widget once the picker has closed.
  QWidget* picker = top();
  calendar->setSelectedDate(day);
  press(picker, QStringLiteral("pickerOk"));
  waitClosed(picker, QStringLiteral("the date picker"));
  // The page takes the day when its waiting code resumes, from the event loop, as between two presses.
  test_support::settle();
}

QList<Json> Row::bodies(const QByteArray& method, const QByteArray& path) const {
  QList<Json> out;
  for (const RecordedRequest& r : f.server.requests()) {
    if (r.method == method && r.path() == "/api" + path) out << r.json();
  }
  return out;
}

Json Row::onlyBody(const QByteArray& method, const QByteArray& path) const {
  const QList<Json> sent = bodies(method, path);
  // Zero requests and a repeated one both fail, so a form that saves twice is noticed.
  if (sent.size() != 1) {
    fail(QStringLiteral("%1 %2 was sent %3 times").arg(QString::fromLatin1(method), QString::fromLatin1(path)).arg(sent.size()));
  }
  return sent.first();
}

Json Row::pushedPayload(const char* entity, const char* operation) const {
  QList<Json> found;
  for (const Json& body : bodies("POST", "/sync/push")) {
    // The const lookup below needs the key to exist, so pushes without operations are passed over
    // first.
    if (!body.contains("operations")) continue;
    for (const Json& op : body["operations"]) {
      if (op.value("entity", std::string()) == entity && op.value("operation", std::string()) == operation) found << op["data"];
    }
  }
  // Matches are counted across all pushes of the row: an operation carried by two pushes counts as
  // two and fails.
  if (found.size() != 1) {
    fail(QStringLiteral("the sync pushes carried %1 %2 of %3").arg(found.size()).arg(QString::fromLatin1(operation),
                                                                                    QString::fromLatin1(entity)));
  }
  return found.first();
}

void Row::syncAll() {
  // The queue is checked before each sync, so it has to be found empty after at most four of them.
  for (int pass = 0; pass < 5; ++pass) {
    store_test::settle();
    const Json queue = store_test::run(f.store().getPendingQueue(account.tenantId));
    if (queue.empty()) return;
    store_test::run(SyncManager::instance().syncNow());
  }
  fail(QStringLiteral("the sync queue does not empty"));
}

void Row::pull() {
  store_test::settle();
  store_test::run(SyncManager::instance().syncNow());
  store_test::settle();
}

Json Row::onlyRecord(const std::string& entity) const {
  const Json all = records(entity);
  if (all.size() != 1) fail(QStringLiteral("the shop holds %1 %2").arg(all.size()).arg(QString::fromStdString(entity)));
  return all[0];
}

Json Row::localCopy(const char* table, long long serverId) const {
  return store_test::run(f.store().getByServerId(QString::fromLatin1(table), serverId, account.tenantId));
}

// The whole row's history is searched for the exact text, so a bar already hidden counts, and a
// second showing of the same text cannot be told from the first.
void Row::waitSnack(const QString& text) {
  if (!QTest::qWaitFor([&] { return snacks_.contains(text); }, test_support::ceilingMs())) {
    fail(QStringLiteral("no snack bar \"%1\" (shown: %2)").arg(text, snacks_.join(QStringLiteral(" | "))));
  }
}

}  // namespace saving_forms
