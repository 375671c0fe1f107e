#pragma once
// What the saving-forms table shares: one row is one form saved once through its page, with
// every optional field filled or with every optional field left empty, against the fake shop (a
// fresh shop and local store for each row); the row then compares what the shop received and
// what it keeps, field by field.
//
// A row's driver throws RowFailure where the page does not behave (a missing field, a wait that
// never ends, a value that differs); the test turns it into the row's failure message. The area
// runs under the address and undefined-behaviour sanitizers, which stop the process at the first
// bad memory access of a save.
#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/json.h"
#include "store/sync_fixture.h"
#include "support/app_fixture.h"
#include "support/fake_shop.h"
#include "ui/navigator.h"

namespace saving_forms {

using store_test::SyncFixture;
using test_support::FakeShop;
using test_support::RecordedRequest;

struct RowFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const QString& what);

// Waits (processing events) until `done` holds; fails with `what` when it does not in time.
void waitUntil(const std::function<bool()>& done, const QString& what, int timeoutMs = test_support::ceilingMs());
// Waits for the next emission of a signal (counted from the spy's creation).
void waitFor(QSignalSpy& spy, const QString& what, int count = 1, int timeoutMs = test_support::ceilingMs());

// Today's date as the forms write it (year-month-day), by the program's clock.
QString todayText();

// Texts that a form must hand on unchanged: quotes, an ampersand, markup, Urdu letters and
// non-Latin punctuation, different for every field so that a value sent under another key shows.
QString sample(const char* field);
// The same on two lines.
QString sampleLines(const char* field);

// The members a body or a record must hold. `absent()` marks a member that must be left out.
using Members = std::vector<std::pair<const char*, Json>>;
Json absent();
// `body` holds `expected`, each value compared by its JSON text (so 1500.0 and 1500 differ, as do
// null and ""); with `nothingElse`, no other member either.
void expectBody(const Json& body, const Members& expected, const QString& what, bool nothingElse = true);
// `record` holds each of `expected`; numbers compared by value (the shop writes whole amounts
// without a fraction), everything else exactly.
void expectStored(const Json& record, const Members& expected, const QString& what);

// One row of the table.
class Row {
public:
  Row(SyncFixture& fixture, bool filled);
  ~Row();
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  SyncFixture& f;
  const bool filled;
  const FakeShop::Account account;
  test_support::AppFixture app;

  long long tenant() const { return account.tenantId; }
  FakeShop& shop() { return f.shop; }

  // The value typed in a filled row, nothing in an empty one.
  QString opt(const QString& value) const { return filled ? value : QString(); }
  // The value expected in a filled row, `empty` in an empty one.
  Json either(const Json& whenFilled, const Json& empty) const { return filled ? whenFilled : empty; }

  // Pushes a page, as its opener does, and keeps its route's result.
  template <typename Page>
  Page* push(Page* page) {
    results_.push_back(app.navigator().pushPage(page));
    return page;
  }
  // The content of the route on top.
  QWidget* top() const;
  // Waits until the route on top shows a widget of type T and answers it.
  template <typename T>
  T* waitTop(const QString& what) {
    T* found = nullptr;
    waitUntil([&] { return (found = qobject_cast<T*>(top())) != nullptr; }, QStringLiteral("no ") + what + QStringLiteral(" on top"));
    return found;
  }
  // Waits until the route on top is no longer `page` (the page closed).
  void waitClosed(QWidget* page, const QString& what);

  // The widget `name` under `root` (or fails).
  template <typename T = QWidget>
  static T* find(const QWidget* root, const QString& name) {
    T* w = root ? root->findChild<T*>(name) : nullptr;
    if (!w) fail(QStringLiteral("no %1 named \"%2\" under %3").arg(QString::fromLatin1(T::staticMetaObject.className()), name,
                                                                    root ? root->objectName() : QStringLiteral("nothing")));
    return w;
  }
  // Types into a line or multi-line text field as a person does: the field is emptied first, and
  // every line of `text` is typed with its keys (Return, with `newLine` held, between lines). The
  // field must then show `shown` (when given: a field with an input rule) or else the text typed.
  static void type(const QWidget* root, const QString& name, const QString& text, const QString& shown = {},
                   Qt::KeyboardModifiers newLine = Qt::NoModifier);
  // Presses a button with the mouse.
  static void press(const QWidget* root, const QString& name);
  // Triggers an action of a field (an icon inside it), as a click on the icon does.
  static void trigger(const QWidget* root, const QString& name);
  // Chooses the entry whose data (or else text) is `value` in a drop-down.
  static void choose(const QWidget* root, const QString& name, const QVariant& value);
  // The date picker on top: picks `day` and confirms.
  void pickDate(const QDate& day);

  // The bodies (decoded) of the requests of one method and path ("/rentals", "/rentals/7/return").
  QList<Json> bodies(const QByteArray& method, const QByteArray& path) const;
  // The one body sent that way (fails when none or several were sent).
  Json onlyBody(const QByteArray& method, const QByteArray& path) const;
  // The payload of the one queued operation of an entity that a sync push carried.
  Json pushedPayload(const char* entity, const char* operation) const;
  // Runs sync passes until the store's queue is empty.
  void syncAll();
  // Runs one sync pass: the local store then holds the shop's records, as on a device in use.
  void pull();

  // The shop's records of a collection (as its list endpoint sends them); the one record there.
  Json records(const std::string& entity) const { return f.shop.records(account.tenantId, entity); }
  Json onlyRecord(const std::string& entity) const;
  // This device's copy of a record in the local store.
  Json localCopy(const char* table, long long serverId) const;

  // Waits until a snack bar with this text has been shown in this row.
  void waitSnack(const QString& text);

private:
  std::vector<QCoro::Task<QVariant>> results_;
  QStringList snacks_;
  QObject guard_;
};

// Shows a list page, waits for its first load and presses its button that opens a new form;
// answers the form page on top.
template <typename FormPage, typename List>
FormPage* openFromList(Row& r, List* list, const char* newButton, const QString& what) {
  QSignalSpy loaded(list, &List::loadFinished);
  r.push(list);
  waitFor(loaded, what + QStringLiteral(" list to load"));
  Row::press(list, QString::fromLatin1(newButton));
  return r.waitTop<FormPage>(what + QStringLiteral(" form"));
}

// Presses a form's save button, waits for the form to close and for the list below it to load
// again.
template <typename List>
void saveIntoList(Row& r, List* list, QWidget* form, const char* saveButton, const QString& what) {
  QSignalSpy reloaded(list, &List::loadFinished);
  Row::press(form, QString::fromLatin1(saveButton));
  r.waitClosed(form, what + QStringLiteral(" form"));
  waitFor(reloaded, what + QStringLiteral(" list to load again"));
}

// One form of the table: its name and how a row drives and checks it. `withEmptyRow` is false for
// a form without optional fields.
struct Form {
  const char* name;
  std::function<void(Row&)> drive;
  bool withEmptyRow = true;
};

std::vector<Form> rentalForms();
std::vector<Form> inventoryForms();
std::vector<Form> financeForms();
std::vector<Form> settingsForms();

}  // namespace saving_forms
