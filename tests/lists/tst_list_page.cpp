// The list-page stack (ui/list_page.h) and the speed tricks it keeps in one place: the load and
// its states (spinner, each look of a failure, the empty text, content), Back only while pushed,
// the floating button in its corner, a form that reloads only when it closes confirmed, the search
// that narrows as it is typed, card pictures kept per look, size, scale and theme, records let go
// on a worker thread, and the one polling wait.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

#include <qcoro/qcorosignal.h>

#include "core/app_error.h"
#include "core/heap_trim.h"
#include "core/poll.h"
#include "core/spawn.h"
#include "services/record_set.h"
#include "support/app_fixture.h"
#include "theme/theme_service.h"
#include "ui/app_bar.h"
#include "ui/card_pictures.h"
#include "ui/floating_room.h"
#include "ui/list_page.h"
#include "ui/narrowing_search.h"
#include "ui/navigator.h"
#include "ui/state_views.h"

namespace {

enum PageField { PageId, PageName, PageCity };
const RecordFields kPageFields = {{"id"}, RecordField::searched("name"), {"city"}};

Records named(const QStringList& names) {
  Json list = Json::array();
  for (int i = 0; i < names.size(); ++i) {
    Json r = Json::object();
    r["id"] = i + 1;
    r["name"] = names[i].toStdString();
    r["city"] = "Lahore";
    list.push_back(r);
  }
  return RecordSet::fromJson(list, kPageFields);
}

// Opens when the test says so: a load awaits it.
class Gate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

class Rows : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), 40};
  }
};

// A list page whose load hands over what the test prepared when the load began: the next
// records, or a failure; with a gate, only once the gate opens.
class TestPage : public ui::ListPage {
public:
  explicit TestPage(const Setup& setup, Gate* gate = nullptr) : ui::ListPage(setup) {
    addList({.name = QStringLiteral("testList"),
             .accessibleName = QStringLiteral("Tests"),
             .describe = [](const RecordSet& s, size_t r) { return s.text(r, PageName); },
             .delegate = new Rows()});
    setFetch(
        [this, gate]() -> QCoro::Task<Records> {
          ++fetches;
          const Records records = next;
          const std::optional<QString> fails = failure;
          if (gate) {
            auto opening = qCoro(gate, &Gate::opened);
            co_await opening;
          }
          if (fails) throw AppError(*fails);
          co_return records;
        },
        QStringLiteral("[TEST] load"));
  }
  QWidget* shown() const { return findChild<QStackedWidget*>()->currentWidget(); }

  Records next = record_set::none();
  std::optional<QString> failure;
  int fetches = 0;
  int lastShown = -1;

protected:
  void showSummary(const RecordSet&, int shown) override { lastShown = shown; }
};

// A list page that sends its request before it builds anything else, as the pages do: its load
// may end before the list is added (a failure or records at hand), or run on past it.
class EarlyPage : public ui::ListPage {
public:
  EarlyPage(const Setup& setup, Gate* gate, Records records, std::optional<QString> failure) : ui::ListPage(setup) {
    setFetch(
        [gate, records, failure]() -> QCoro::Task<Records> {
          const Records mine = records;
          const std::optional<QString> fails = failure;
          if (gate) {
            auto opening = qCoro(gate, &Gate::opened);
            co_await opening;
          }
          if (fails) throw AppError(*fails);
          co_return mine;
        },
        QStringLiteral("[TEST] load"));
    startLoading();
    // Before the list: the search and filter are kept for it.
    setSearchText(QStringLiteral("a"));
    setFilter([](const RecordSet& set, size_t record) { return set.text(record, PageName) != QStringLiteral("Bilal"); });
    stateWhileBuilt = isLoading() ? QStringLiteral("loading") : QStringLiteral("ended");
    addList({.name = QStringLiteral("testList"),
             .accessibleName = QStringLiteral("Tests"),
             .describe = [](const RecordSet& s, size_t r) { return s.text(r, PageName); },
             .delegate = new Rows()});
  }
  QWidget* shown() const { return findChild<QStackedWidget*>()->currentWidget(); }
  QString stateWhileBuilt;
  int lastShown = -1;

protected:
  void showSummary(const RecordSet&, int shown) override { lastShown = shown; }
};

// A list page whose loads each wait for a gate of their own, so that a test ends them in any
// order: each load takes the next of `loads` as it starts, shows its first records meanwhile when
// it has some (once its `first` gate opens), and ends with its records or failure (once `last`
// opens).
class OverlapPage : public ui::ListPage {
public:
  struct Load {
    Gate first;
    Gate last;
    std::optional<Records> meanwhile;
    Records records = record_set::none();
    std::optional<QString> failure;
    bool pastFirst = false;  // the first records were handed over
  };

  explicit OverlapPage(const Setup& setup) : ui::ListPage(setup) {
    addList({.name = QStringLiteral("testList"),
             .accessibleName = QStringLiteral("Tests"),
             .describe = [](const RecordSet& s, size_t r) { return s.text(r, PageName); },
             .delegate = new Rows()});
    setFetch(
        [this](Meanwhile meanwhile) -> QCoro::Task<Records> {
          const std::shared_ptr<Load> load = loads.at(started++);
          if (load->meanwhile) {
            auto opening = qCoro(&load->first, &Gate::opened);
            co_await opening;
            meanwhile(*load->meanwhile);
            load->pastFirst = true;
          }
          auto ending = qCoro(&load->last, &Gate::opened);
          co_await ending;
          if (load->failure) throw AppError(*load->failure);
          // A copy: QCoro moves from an lvalue that is co_returned.
          Records records = load->records;
          co_return records;
        },
        QStringLiteral("[TEST] load"));
  }
  QString shown() const { return findChild<QStackedWidget*>()->currentWidget()->objectName(); }
  // The names of the rows shown.
  QStringList names() const {
    QStringList out;
    for (int row = 0; row < listModel()->rowCount(); ++row) out << listModel()->index(row).data().toString();
    return out;
  }

  std::vector<std::shared_ptr<Load>> loads;
  size_t started = 0;
};

ui::ListPage::Setup setupOf(ui::ListPage::Failure failure, ui::ListPage::FailureText text, QString emptyText = {}) {
  return {.name = QStringLiteral("TestPage"),
          .title = QStringLiteral("Tests"),
          .bar = ui::ListPage::Bar::BackWhenPushed,
          .body = {.loadingName = QStringLiteral("testLoading"),
                   .failureName = QStringLiteral("testFailure"),
                   .contentName = QStringLiteral("testContent"),
                   .failure = failure,
                   .failureText = text,
                   .emptyText = std::move(emptyText),
                   .margins = QMargins(16, 16, 16, 0),
                   .spacing = 12}};
}

QString failureShown(const ui::ListPage* page) {
  if (auto* error = page->findChild<ui::ErrorView*>(QStringLiteral("testFailure"))) return error->text();
  auto* label = page->findChild<QLabel*>(QStringLiteral("testFailure"));
  return label ? label->text() : QString();
}

}  // namespace

class ListPageTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The spinner while a load runs; then the content, or the failure worded and shown as the page
  // says; loadFinished once per load, failed or not.
  void loadShowsEachState_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("text");
    QTest::addColumn<QString>("shown");
    using F = ui::ListPage::Failure;
    using T = ui::ListPage::FailureText;
    QTest::newRow("red text, as is") << int(F::RedText) << int(T::AsIs) << "Failed to load tests";
    QTest::newRow("plain text, prefixed") << int(F::PlainText) << int(T::ErrorPrefix) << "Error: Failed to load tests";
    QTest::newRow("retry, only when empty") << int(F::Retry) << int(T::OnlyWhenEmpty) << "Error: Failed to load tests";
  }
  void loadShowsEachState() {
    QFETCH(int, failure);
    QFETCH(int, text);
    QFETCH(QString, shown);
    Gate gate;
    test_support::AppFixture app(
        new TestPage(setupOf(ui::ListPage::Failure(failure), ui::ListPage::FailureText(text)), &gate));
    auto* page = static_cast<TestPage*>(app.top()->content());
    QSignalSpy finished(page, &ui::ListPage::loadFinished);
    page->failure = QStringLiteral("Failed to load tests");
    page->startLoading();
    QVERIFY(page->isLoading());
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testLoading"));
    emit gate.opened();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testFailure"));
    QCOMPARE(failureShown(page), shown);
    auto* retry = page->findChild<QPushButton*>(QStringLiteral("retryButton"));
    QCOMPARE(bool(retry), ui::ListPage::Failure(failure) == ui::ListPage::Failure::Retry);

    // Loaded: the content, its summary and rows.
    page->failure.reset();
    page->next = named({"Ali", "Hira"});
    if (retry) {
      QTest::mouseClick(retry, Qt::LeftButton);
    } else {
      spawn(page->load());
    }
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testLoading"));
    emit gate.opened();
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(page->fetches, 2);
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testContent"));
    QCOMPARE(page->listModel()->rowCount(), 2);
    QCOMPARE(page->lastShown, 2);
    QCOMPARE(page->records(), page->next);

    // A later failure: the records stay shown where the page asks for it.
    page->failure = QStringLiteral("Failed to load tests");
    spawn(page->load());
    emit gate.opened();
    QTRY_COMPARE(finished.count(), 3);
    const bool keeps = ui::ListPage::FailureText(text) == ui::ListPage::FailureText::OnlyWhenEmpty;
    QCOMPARE(page->shown()->objectName(), keeps ? QStringLiteral("testContent") : QStringLiteral("testFailure"));
    QCOMPARE(page->listModel()->rowCount(), 2);
  }

  // A page sends its request first and builds itself while the reply comes: whether the load ends
  // before the list is added (a failure at once, records at hand) or after, the page then shows
  // what it brought, searched and filtered as the page asked while it was being built.
  void aLoadStartedBeforeTheListIsAdded_data() {
    QTest::addColumn<bool>("gated");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("whileBuilt");
    QTest::newRow("records at hand") << false << false << "ended";
    QTest::newRow("failure at once") << false << true << "ended";
    QTest::newRow("records after the build") << true << false << "loading";
    QTest::newRow("failure after the build") << true << true << "loading";
  }
  void aLoadStartedBeforeTheListIsAdded() {
    QFETCH(bool, gated);
    QFETCH(bool, fails);
    QFETCH(QString, whileBuilt);
    Gate gate;
    const std::optional<QString> failure =
        fails ? std::optional<QString>(QStringLiteral("Failed to load tests")) : std::nullopt;
    auto* made = new EarlyPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs),
                               gated ? &gate : nullptr, named({"Ali", "Bilal", "Sana", "Omer"}), failure);
    test_support::AppFixture app(made);
    auto* page = static_cast<EarlyPage*>(app.top()->content());
    QCOMPARE(page->stateWhileBuilt, whileBuilt);
    if (gated) {
      QCOMPARE(page->shown()->objectName(), QStringLiteral("testLoading"));
      emit gate.opened();
      QTRY_VERIFY(!page->isLoading());
    }
    if (fails) {
      QCOMPARE(page->shown()->objectName(), QStringLiteral("testFailure"));
      QCOMPARE(failureShown(page), QStringLiteral("Failed to load tests"));
      return;
    }
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testContent"));
    // "a" and not Bilal: Ali, Sana.
    QCOMPARE(page->listModel()->rowCount(), 2);
    QCOMPARE(page->lastShown, 2);
  }

  // Two loads that overlap (a refresh while a slow first read is on its way): the newer decides
  // what shows, in either order of ending, and whether either fails; the spinner stays until the
  // newer has ended, and no longer (an older load still running never brings it back over the
  // newer answer); an older load's records or failure never cover the newer answer.
  void newestLoadDecides_data() {
    QTest::addColumn<bool>("olderEndsFirst");
    QTest::addColumn<bool>("olderFails");
    QTest::addColumn<bool>("newerFails");
    for (const bool olderFirst : {false, true}) {
      const QByteArray order = olderFirst ? "older ends first" : "older ends last";
      QTest::newRow(order + ", both read") << olderFirst << false << false;
      QTest::newRow(order + ", older fails") << olderFirst << true << false;
      QTest::newRow(order + ", newer fails") << olderFirst << false << true;
    }
  }
  void newestLoadDecides() {
    QFETCH(bool, olderEndsFirst);
    QFETCH(bool, olderFails);
    QFETCH(bool, newerFails);
    test_support::AppFixture app(new OverlapPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<OverlapPage*>(app.top()->content());
    auto older = std::make_shared<OverlapPage::Load>();
    older->records = named({"Old"});
    if (olderFails) older->failure = QStringLiteral("The server did not answer");
    auto newer = std::make_shared<OverlapPage::Load>();
    newer->records = named({"New", "Newer"});
    if (newerFails) newer->failure = QStringLiteral("Failed to load tests");
    page->loads = {older, newer};
    QSignalSpy finished(page, &ui::ListPage::loadFinished);
    page->startLoading();
    spawn(page->load());
    QCOMPARE(page->started, size_t(2));

    emit (olderEndsFirst ? older : newer)->last.opened();
    QTRY_COMPARE(finished.count(), 1);
    if (olderEndsFirst) {
      // The newer load still runs: the spinner stays.
      QCOMPARE(page->shown(), QStringLiteral("testLoading"));
      QVERIFY(page->isLoading());
    } else {
      // The newer answer shows at once, while the older load still runs.
      QVERIFY(page->loadRunning());
      QVERIFY(!page->isLoading());
      QCOMPARE(page->shown(), newerFails ? QStringLiteral("testFailure") : QStringLiteral("testContent"));
      if (!newerFails) QCOMPARE(page->names(), QStringList({"New", "Newer"}));
    }
    emit (olderEndsFirst ? newer : older)->last.opened();
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY(!page->isLoading());
    QVERIFY(!page->loadRunning());
    if (newerFails) {
      QCOMPARE(page->shown(), QStringLiteral("testFailure"));
      QCOMPARE(failureShown(page), QStringLiteral("Failed to load tests"));
    } else {
      QCOMPARE(page->shown(), QStringLiteral("testContent"));
      QCOMPARE(page->names(), QStringList({"New", "Newer"}));
      QCOMPARE(page->records(), newer->records);
      QVERIFY(!page->error());
    }
  }

  // What a load shows before it ends counts only while that load is the newest and runs: an older
  // load's first records are dropped. Once the newest has shown its records, they stay without a
  // spinner while older loads end. Records read elsewhere while a load runs show at once and are
  // newer than anything that load brings: its first records and its end are dropped; a load
  // started after them decides again.
  void onlyTheNewestShowsMeanwhile() {
    test_support::AppFixture app(new OverlapPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<OverlapPage*>(app.top()->content());
    auto older = std::make_shared<OverlapPage::Load>();
    older->meanwhile = named({"Old first"});
    older->records = named({"Old last"});
    auto newer = std::make_shared<OverlapPage::Load>();
    newer->meanwhile = named({"New first"});
    newer->records = named({"New last"});
    page->loads = {older, newer};
    QSignalSpy finished(page, &ui::ListPage::loadFinished);
    page->startLoading();
    emit older->first.opened();
    QTRY_COMPARE(page->shown(), QStringLiteral("testContent"));
    QCOMPARE(page->names(), QStringList({"Old first"}));

    // A refresh: the spinner again; the newer load's first records show, the older's end is dropped.
    spawn(page->load());
    QCOMPARE(page->shown(), QStringLiteral("testLoading"));
    emit newer->first.opened();
    QTRY_COMPARE(page->names(), QStringList({"New first"}));
    QCOMPARE(page->shown(), QStringLiteral("testContent"));
    emit newer->last.opened();
    QTRY_COMPARE(finished.count(), 1);
    // The older load still runs: what the newer one brought stays shown, without the spinner, until
    // and after the older one ends.
    QCOMPARE(page->shown(), QStringLiteral("testContent"));
    QCOMPARE(page->names(), QStringList({"New last"}));
    QVERIFY(!page->isLoading());
    QVERIFY(page->loadRunning());
    emit older->last.opened();
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(page->shown(), QStringLiteral("testContent"));
    QCOMPARE(page->names(), QStringList({"New last"}));


    // A third load whose older sibling shows its first records after the newer one ended: dropped.
    auto third = std::make_shared<OverlapPage::Load>();
    third->meanwhile = named({"Late first"});
    third->records = named({"Late last"});
    auto fourth = std::make_shared<OverlapPage::Load>();
    fourth->records = named({"Fourth"});
    page->loads.push_back(third);
    page->loads.push_back(fourth);
    spawn(page->load());
    spawn(page->load());
    emit fourth->last.opened();
    QTRY_COMPARE(finished.count(), 3);
    emit third->first.opened();
    QTRY_VERIFY(third->pastFirst);
    QCOMPARE(page->shown(), QStringLiteral("testContent"));
    QCOMPARE(page->names(), QStringList({"Fourth"}));
    emit third->last.opened();
    QTRY_COMPARE(finished.count(), 4);
    QCOMPARE(page->names(), QStringList({"Fourth"}));
    // Outside every load, records read elsewhere show.
    page->showOutsideLoad(named({"Elsewhere"}));
    QCOMPARE(page->names(), QStringList({"Elsewhere"}));

    // Records read elsewhere while a load runs, before and after it showed its first records: they
    // show at once (the spinner goes), and the load's own records, first and last, are dropped.
    for (const bool firstShownBefore : {false, true}) {
      auto running = std::make_shared<OverlapPage::Load>();
      running->meanwhile = named({"Running first"});
      running->records = named({"Running last"});
      page->loads.push_back(running);
      const int ended = int(finished.count());
      spawn(page->load());
      QCOMPARE(page->shown(), QStringLiteral("testLoading"));
      if (firstShownBefore) {
        emit running->first.opened();
        QTRY_COMPARE(page->names(), QStringList({"Running first"}));
      }
      const QString elsewhere = firstShownBefore ? QStringLiteral("Elsewhere, later") : QStringLiteral("Elsewhere, sooner");
      page->showOutsideLoad(named({elsewhere}));
      QCOMPARE(page->shown(), QStringLiteral("testContent"));
      QCOMPARE(page->names(), QStringList({elsewhere}));
      QVERIFY(!page->isLoading());
      if (!firstShownBefore) {
        emit running->first.opened();
        QTRY_VERIFY(running->pastFirst);
      }
      emit running->last.opened();
      QTRY_COMPARE(int(finished.count()), ended + 1);
      QCOMPARE(page->shown(), QStringLiteral("testContent"));
      QCOMPARE(page->names(), QStringList({elsewhere}));
    }
    // A load started after them decides as always.
    auto after = std::make_shared<OverlapPage::Load>();
    after->records = named({"After"});
    page->loads.push_back(after);
    spawn(page->load());
    emit after->last.opened();
    QTRY_COMPARE(page->names(), QStringList({"After"}));
  }

  // With an empty text, no records show that text in place of the list; a load that ends after
  // the page closed touches nothing and says nothing.
  void emptyTextAndClosedPage() {
    Gate gate;
    test_support::AppFixture app;
    auto* page = new TestPage(setupOf(ui::ListPage::Failure::PlainText, ui::ListPage::FailureText::ErrorPrefix,
                                      QStringLiteral("Nothing yet")),
                              &gate);
    auto pushing = app.navigator().pushPage(page);
    page->startLoading();
    emit gate.opened();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testFailure"));
    QCOMPARE(failureShown(page), QStringLiteral("Nothing yet"));
    QVERIFY(!page->listView()->isVisible());
    page->next = named({"Ali"});
    spawn(page->load());
    emit gate.opened();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testContent"));
    QVERIFY(page->listView()->isVisible());

    QPointer<TestPage> alive(page);
    QSignalSpy finished(page, &ui::ListPage::loadFinished);
    auto loading = page->load();
    QVERIFY(app.navigator().pop());
    QTRY_VERIFY(!alive);
    emit gate.opened();
    // The load ends (the gate's signal reaches it through the event loop) and finds its page gone.
    QCoro::waitFor(std::move(loading));
    QCOMPARE(finished.count(), 0);
  }

  // Back shows only on a page pushed over another; the floating button stands in the corner
  // above the page in every state, and the list keeps room under its last row for it.
  void backAndFloatingButton() {
    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* first = static_cast<TestPage*>(app.top()->content());
    QVERIFY(!first->appBar()->findChild<QAbstractButton*>(QStringLiteral("appBarBack"))->isVisible());
    auto* page = new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs));
    auto* button = new QPushButton(QStringLiteral("New Test"));
    page->setFloatingButton(button);
    auto pushing = app.navigator().pushPage(page);
    QTRY_VERIFY(page->isVisible());
    QVERIFY(page->appBar()->findChild<QAbstractButton*>(QStringLiteral("appBarBack"))->isVisible());
    for (const QSize size : {QSize(1400, 900), QSize(900, 600)}) {
      app.root().resize(size);
      QTRY_COMPARE(button->geometry().bottomRight() + QPoint(1, 1),
                   QPoint(page->width(), page->height()) - QPoint(ui::floating::kEdge, ui::floating::kEdge));
      QCOMPARE(page->childAt(button->geometry().center()), static_cast<QWidget*>(button));
    }
    QCOMPARE(ui::floating::roomOf(page->listView()), ui::floating::roomBelow(button->height(), false));
  }

  // A form reloads the list when it closes confirmed, and only then.
  void formReloadsWhenConfirmed() {
    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    page->startLoading();
    QTRY_VERIFY(!page->isLoading());
    const int before = page->fetches;
    for (const bool confirmed : {false, true}) {
      auto* form = new QWidget();
      auto opening = page->openForm(form);
      QTRY_COMPARE(app.top()->content(), form);
      ui::Navigator::closeRouteOf(form, confirmed ? QVariant(true) : QVariant());
      QTRY_COMPARE(app.top()->content(), static_cast<QWidget*>(page));
      QTRY_VERIFY(opening.isReady());
      QCOMPARE(page->fetches, before + (confirmed ? 1 : 0));
    }
  }

  // Records that come outside a load (a shared list another page loaded) take the place of a
  // failure shown, with their summary.
  void recordsFromElsewhereReplaceAFailure() {
    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::Retry, ui::ListPage::FailureText::ErrorPrefix)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    page->failure = QStringLiteral("Failed to load tests");
    page->startLoading();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testFailure"));
    const Records elsewhere = named({"Ali", "Hira", "Sana"});
    page->showOutsideLoad(elsewhere);
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testContent"));
    QVERIFY(!page->error());
    QCOMPARE(page->records(), elsewhere);
    QCOMPARE(page->listModel()->rowCount(), 3);
    QCOMPARE(page->lastShown, 3);
    QCOMPARE(page->fetches, 1);
  }

  // Asked to, a load that ends with the very records shown leaves the list alone (no reset: the
  // current row stays); records read elsewhere show outside a load, in place of a failure.
  void sameRecordsAndRecordsReadElsewhere() {
    test_support::AppFixture app(
        new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::OnlyWhenEmpty)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    page->keepListForSameRecords();
    QSignalSpy finished(page, &ui::ListPage::loadFinished);
    page->failure = QStringLiteral("Failed to load tests");
    page->startLoading();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testFailure"));

    page->showOutsideLoad(named({"Ali", "Hira", "Zara"}));
    QCOMPARE(page->shown()->objectName(), QStringLiteral("testContent"));
    QVERIFY(!page->error());
    QCOMPARE(page->lastShown, 3);
    QCOMPARE(finished.count(), 1);

    page->failure.reset();
    page->next = page->records();
    page->listView()->setCurrentIndex(page->listModel()->index(2, 0));
    QSignalSpy resets(page->listModel(), &QAbstractItemModel::modelReset);
    spawn(page->load());
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(page->listView()->currentIndex().row(), 2);
    page->next = named({"Ali", "Hira", "Zara"});
    spawn(page->load());
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(resets.count(), 1);
  }

  // The search keeps the records whose searched fields hold the text, through a reload; typing
  // on looks only at what the shorter text kept, taking letters away looks at nothing.
  void searchNarrowsAsItIsTyped() {
    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    page->next = named({"Ali Raza", "Hira", "ALINA", "Lahore Ali"});
    page->startLoading();
    QTRY_VERIFY(!page->isLoading());
    page->setSearchText(QStringLiteral("lahore"));
    QCOMPARE(page->listModel()->rowCount(), 1);  // a name; the city is not searched
    page->setSearchText(QStringLiteral("al"));
    QCOMPARE(page->listModel()->rowCount(), 3);
    QCOMPARE(page->lastShown, 3);
    page->setSearchText(QStringLiteral("alin"));
    QCOMPARE(page->listModel()->rowCount(), 1);
    QCOMPARE(page->listModel()->index(0, 0).data().toString(), QStringLiteral("ALINA"));
    page->setSearchText(QStringLiteral("ali "));
    QCOMPARE(page->listModel()->rowCount(), 1);  // not trimmed: "Ali Raza"
    // The search stays through a load of other records.
    page->next = named({"Alina", "Bilal"});
    spawn(page->load());
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->listModel()->rowCount(), 0);
    page->setSearchText(QStringLiteral("ali"));
    QCOMPARE(page->listModel()->rowCount(), 1);
    page->setSearchText(QString());
    QCOMPARE(page->listModel()->rowCount(), 2);
    QCOMPARE(page->lastShown, 2);

    // What each query looked at.
    ui::RecordSearch search;
    const Records records = named({"Ali", "Hira", "Alina", "Bilal", "Zara"});
    QVERIFY(search.filterFor(records, QStringLiteral("a")));
    QCOMPARE(search.lastLookedAt(), size_t(5));
    search.filterFor(records, QStringLiteral("al"));
    QCOMPARE(search.lastLookedAt(), size_t(5));  // every name holds "a"
    search.filterFor(records, QStringLiteral("ali"));
    QCOMPARE(search.lastLookedAt(), size_t(3));
    const auto keep = search.filterFor(records, QStringLiteral("al"));
    QCOMPARE(search.lastLookedAt(), size_t(0));
    QVERIFY(keep(*records, 3) && !keep(*records, 1));
    search.filterFor(named({"Ali"}), QStringLiteral("al"));
    QCOMPARE(search.lastLookedAt(), size_t(1));
    QVERIFY(!search.filterFor(records, QString()));
  }

  // The page's own filter and the search together keep what both keep, in the records' order,
  // whichever was set first and through a reload; a filter answered whole that holds no answer for
  // the shown set is asked record by record.
  void searchWithThePagesFilter() {
    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    const auto shownNames = [model = page->listModel()] {
      QStringList names;
      for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
      return names;
    };
    const auto notNamed = [](const QString& name) -> ui::RecordListModel::Keep {
      return [name](const RecordSet& s, size_t r) { return s.text(r, PageName) != name; };
    };
    page->next = named({"Ali Raza", "Hira", "ALINA", "Lahore Ali", "Bilal"});
    page->startLoading();
    QTRY_VERIFY(!page->isLoading());

    page->setSearchText(QStringLiteral("ali"));
    page->setFilter(notNamed(QStringLiteral("ALINA")));
    QCOMPARE(shownNames(), (QStringList{"Ali Raza", "Lahore Ali"}));
    page->setSearchText(QStringLiteral("ali "));
    QCOMPARE(shownNames(), (QStringList{"Ali Raza"}));
    page->setFilter(notNamed(QStringLiteral("Ali Raza")));
    QCOMPARE(shownNames(), QStringList{});
    page->setSearchText(QStringLiteral("l"));
    QCOMPARE(shownNames(), (QStringList{"ALINA", "Lahore Ali", "Bilal"}));
    QCOMPARE(page->lastShown, 3);

    page->next = named({"Bilal", "Ali Raza", "Sana", "Alina"});
    spawn(page->load());
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(shownNames(), (QStringList{"Bilal", "Alina"}));

    // A filter answered whole: its answer for the shown set, less what the search refuses; for
    // another set, asked record by record.
    const Records shown = page->listModel()->records();
    page->setFilter(ui::AnsweredKeep{[](const RecordSet&, size_t r) { return r != 0; },
                                     [shown](const RecordSet& set, std::vector<size_t>& out) {
                                       if (&set != shown.get()) return false;
                                       out = {1, 2, 3};
                                       return true;
                                     }});
    QCOMPARE(shownNames(), (QStringList{"Ali Raza", "Alina"}));
    page->setSearchText(QString());
    QCOMPARE(shownNames(), (QStringList{"Ali Raza", "Sana", "Alina"}));
    page->next = named({"Zara", "Hira", "Ali"});
    spawn(page->load());
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(shownNames(), (QStringList{"Hira", "Ali"}));
    page->setSearchText(QStringLiteral("a"));
    QCOMPARE(shownNames(), (QStringList{"Hira", "Ali"}));
  }

  // A picture is painted once per look, size, scale and theme; forget() and new records drop them.
  void cardPicturesAreKeptPerLook() {
    ui::CardPictures pictures;
    int painted = 0;
    const auto paint = [&](QPainter& p) {
      ++painted;
      p.fillRect(QRect(0, 0, 4, 4), Qt::red);
    };
    const QPixmap first = pictures.picture(1, QSize(30, 20), 1.0, Qt::white, paint);
    QCOMPARE(first.size(), QSize(30, 20));
    QCOMPARE(first.toImage().pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(first.toImage().pixelColor(20, 10), QColor(Qt::white));
    pictures.picture(1, QSize(30, 20), 1.0, Qt::white, paint);
    QCOMPARE(painted, 1);
    pictures.picture(2, QSize(30, 20), 1.0, Qt::white, paint);
    pictures.picture(1, QSize(30, 21), 1.0, Qt::white, paint);
    const QPixmap sharp = pictures.picture(1, QSize(30, 20), 2.0, Qt::white, paint);
    QCOMPARE(painted, 4);
    QCOMPARE(sharp.size(), QSize(60, 40));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    {
      const auto restore = qScopeGuard([] { QCoro::waitFor(ThemeService::setTheme(AppTheme::indigo())); });
      QCoro::waitFor(ThemeService::setTheme(AppTheme::rose()));
      pictures.picture(1, QSize(30, 20), 1.0, Qt::white, paint);
      QCOMPARE(painted, 5);
    }
    pictures.picture(1, QSize(30, 20), 1.0, Qt::white, paint);
    QCOMPARE(painted, 5);
    pictures.forget();
    QCOMPARE(pictures.count(), 0);

    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    page->next = named({"Ali"});
    page->startLoading();
    QTRY_VERIFY(!page->isLoading());
    page->cardPictures().picture(0, QSize(10, 10), 1.0, Qt::white, paint);
    spawn(page->load());  // the same records again: the pictures stay
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->cardPictures().count(), 1);
    page->next = named({"Hira"});
    spawn(page->load());
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->cardPictures().count(), 0);
  }

  // Records that a new load replaces are freed on a worker thread, not on the window's.
  void replacedRecordsAreFreedOnAWorker() {
    test_support::AppFixture app(new TestPage(setupOf(ui::ListPage::Failure::RedText, ui::ListPage::FailureText::AsIs)));
    auto* page = static_cast<TestPage*>(app.top()->content());
    std::atomic<QThread*> freedOn{nullptr};
    {
      Records loaded = named({"Ali", "Hira"});
      // The same records, with a deleter that tells on which thread they went.
      page->next = Records(loaded.get(), [loaded, &freedOn](const RecordSet*) mutable {
        freedOn = QThread::currentThread();
        loaded.reset();
      });
    }
    page->startLoading();
    QTRY_VERIFY(!page->isLoading());
    page->next = named({"Zara"});
    spawn(page->load());
    QTRY_VERIFY(!page->isLoading());
    QTRY_VERIFY(freedOn.load() != nullptr);
    QVERIFY(freedOn.load() != QThread::currentThread());

    // The same for anything let go through heap_trim::letGo.
    std::atomic<QThread*> droppedOn{nullptr};
    heap_trim::letGo(std::shared_ptr<const void>(new int(1), [&droppedOn](const void* p) {
                       droppedOn = QThread::currentThread();
                       delete static_cast<const int*>(p);
                     }),
                     false);
    QTRY_VERIFY(droppedOn.load() != nullptr);
    QVERIFY(droppedOn.load() != QThread::currentThread());
  }

  // The polling wait completes at once when its condition holds, else once it comes to hold,
  // with the event loop running meanwhile.
  void pollWaitsForItsCondition() {
    bool done = true;
    auto atOnce = poll::until([&done] { return done; });
    QVERIFY(atOnce.isReady());
    done = false;
    bool ticked = false;
    QTimer::singleShot(20, [&] {
      ticked = true;
      done = true;
    });
    auto waiting = poll::until([&done] { return done; });
    QVERIFY(!waiting.isReady());
    QCoro::waitFor(std::move(waiting));
    QVERIFY(ticked);
  }
};

int runListPageTests(int argc, char** argv) {
  ListPageTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_list_page.moc"
