// The list model and the painted list view of the list pages: rows said by what their cards say,
// the row's buttons reached by Tab and pressed by Enter or Space, the same buttons for assistive
// technology (named with their record, holding the focus where the keyboard is), the room left under the last row and the
// empty state.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "services/record_set.h"
#include "support/test_env.h"
#include "ui/record_list.h"

namespace {

enum ListField { ListId, Number };
const RecordFields kListFields = {{"id"}, RecordField::searched("number")};
enum Action { Edit = 3, Delete = 4 };

Records records(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    Json r = Json::object();
    r["id"] = i + 1;
    r["number"] = QStringLiteral("PO-%1").arg(i + 1, 4, 10, QLatin1Char('0')).toStdString();
    list.push_back(r);
  }
  return RecordSet::fromJson(list, kListFields);
}

class FixedRows : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), 50};
  }
};

// Cards of 68 pixels, or of three heights in turn (40, 70, 100) when `varying`.
class CardRows : public QStyledItemDelegate {
public:
  CardRows(bool varying, QObject* parent) : QStyledItemDelegate(parent), varying_(varying) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return {300, varying_ ? 40 + (index.row() % 3) * 30 : 68};
  }
  // What the rows look like does not matter here; thousands of sizes are tried.
  void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

private:
  bool varying_;
};

}  // namespace

// Named, not anonymous: the tests' lambdas capture these, and a lambda in a member function of
// the test class has linkage, so what it holds must have linkage too.
namespace record_list_test {

// Counts how often a widget is shown or hidden.
class Toggles : public QObject {
public:
  explicit Toggles(QWidget* watched) { watched->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) ++count;
    return false;
  }
};

// A page with a field before the list and one after it, the list's rows offering Edit and
// Delete (every third row Delete only).
struct Page {
  QWidget window;
  QLineEdit* before = new QLineEdit(&window);
  ui::RecordListModel* model = new ui::RecordListModel(
      [](const RecordSet& s, size_t r) { return s.text(r, Number) + QStringLiteral(", open"); }, &window);
  ui::RecordListView* list = new ui::RecordListView(&window);
  QLineEdit* after = new QLineEdit(&window);

  explicit Page(int rows) {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(list, 1);
    column->addWidget(after);
    list->setModel(model);
    list->setItemDelegate(new FixedRows(list));
    list->setRowActions(
        [this](int row) {
          const QString number = model->records()->text(model->recordAt(row), Number);
          QList<ui::RowAction> out;
          if (row % 3 != 2) out << ui::RowAction{Edit, "edit", Qt::blue, "Edit Order " + number, "Edit"};
          out << ui::RowAction{Delete, "delete_outline", Qt::red, "Delete Order " + number, "Delete"};
          return out;
        },
        [](const QRect& item, int, int index) { return QRect(item.right() - 40 - index * 40, item.top() + 8, 34, 34); });
    model->setRecords(records(rows));
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test_support::ceilingMs()));
  }
};

}  // namespace record_list_test

using record_list_test::Page;
using record_list_test::Toggles;

class RecordListTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Tab goes from the row onto each of its buttons and then out of the list; Shift+Tab comes
  // back the same way; Enter and Space press the button the keyboard is on.
  void keyboardReachesAndPressesEveryButton() {
    Page page(6);
    QSignalSpy pressed(page.list, &ui::RecordListView::rowActionTriggered);
    page.list->setFocus(Qt::TabFocusReason);
    page.list->setCurrentIndex(page.model->index(1, 0));
    QVERIFY(page.list->keyboardOnRow(1));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QCOMPARE(page.list->focusedAction(), std::optional<int>(Edit));
    QVERIFY(!page.list->keyboardOnRow(1));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QCOMPARE(page.list->focusedAction(), std::optional<int>(Delete));
    QTest::keyClick(page.list, Qt::Key_Space);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0), (QVariantList{1, int(Delete)}));
    QTest::keyClick(page.list, Qt::Key_Backtab);
    QCOMPARE(page.list->focusedAction(), std::optional<int>(Edit));
    QTest::keyClick(page.list, Qt::Key_Return);
    QCOMPARE(pressed.at(1), (QVariantList{1, int(Edit)}));
    QTest::keyClick(page.list, Qt::Key_Backtab);
    QVERIFY(page.list->keyboardOnRow(1));
    QVERIFY(page.list->hasFocus());
    // Enter on the row itself presses nothing unless the page names a default action.
    QTest::keyClick(page.list, Qt::Key_Return);
    QCOMPARE(pressed.count(), 2);
    page.list->setDefaultAction(int(Delete));
    QTest::keyClick(page.list, Qt::Key_Return);
    QCOMPARE(pressed.at(2), (QVariantList{1, int(Delete)}));
    // From the last button Tab leaves the list; Shift+Tab from before it does not stop on a button.
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTRY_VERIFY(page.after->hasFocus());
    QVERIFY(!page.list->focusedAction());
    // A row with one button: one Tab to it, the next one out.
    page.list->setFocus(Qt::TabFocusReason);
    page.list->setCurrentIndex(page.model->index(2, 0));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QCOMPARE(page.list->focusedAction(), std::optional<int>(Delete));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTRY_VERIFY(page.after->hasFocus());
  }

  // A click on a painted button presses it; a press that leaves the button before its release
  // does not.
  void mousePressesTheButtonUnderIt() {
    Page page(3);
    QSignalSpy pressed(page.list, &ui::RecordListView::rowActionTriggered);
    const QRect del = page.list->actionRect(0, Delete);
    QVERIFY(!del.isEmpty());
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, del.center());
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0), (QVariantList{0, int(Delete)}));
    QTest::mousePress(page.list->viewport(), Qt::LeftButton, {}, del.center());
    QTest::mouseRelease(page.list->viewport(), Qt::LeftButton, {}, del.center() - QPoint(200, 0));
    QCOMPARE(pressed.count(), 1);
    QVERIFY(page.list->actionRect(2, Edit).isEmpty());
  }

  // Assistive technology reads a list of rows named by what they say, each with its buttons named
  // with their record; pressing one runs it; the focus follows the keyboard onto a button and back.
  void assistiveTechnologyReadsRowsAndButtons() {
    Page page(4);
    QSignalSpy pressed(page.list, &ui::RecordListView::rowActionTriggered);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.list);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 4);
    QAccessibleInterface* row = list->child(0);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("PO-0001, open"));
    QCOMPARE(row->childCount(), 2);
    QAccessibleInterface* del = row->child(1);
    QCOMPARE(del->role(), QAccessible::Button);
    QCOMPARE(del->text(QAccessible::Name), QStringLiteral("Delete Order PO-0001"));
    QCOMPARE(del->parent(), row);
    QCOMPARE(list->indexOfChild(row), 0);
    QCOMPARE(list->childAt(del->rect().center().x(), del->rect().center().y()), del);
    del->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed.at(0), (QVariantList{0, int(Delete)}));
    QCOMPARE(list->child(2)->childCount(), 1);

    // The keyboard's place is where assistive technology finds the focus: on the button, then
    // back on the row. (The focus events that tell it so need a platform with accessibility.)
    page.list->setFocus(Qt::TabFocusReason);
    page.list->setCurrentIndex(page.model->index(3, 0));
    QCOMPARE(list->focusChild(), list->child(3));
    QVERIFY(list->child(3)->state().focused);
    QTest::keyClick(page.list, Qt::Key_Tab);
    QCOMPARE(list->focusChild(), list->child(3)->child(0));
    QCOMPARE(list->focusChild()->text(QAccessible::Name), QStringLiteral("Edit Order PO-0004"));
    QVERIFY(list->child(3)->child(0)->state().focused);
    QVERIFY(!list->child(3)->state().focused);
    QTest::keyClick(page.list, Qt::Key_Backtab);
    QCOMPARE(list->focusChild(), list->child(3));
    QVERIFY(!list->child(3)->child(0)->state().focused);

    // New records: the tree follows them.
    page.model->setRecords(records(2));
    QCOMPARE(list->childCount(), 2);
    QVERIFY(list->child(1)->child(0)->text(QAccessible::Name).endsWith(QStringLiteral("PO-0002")));
  }

  // A button that is off is drawn but never runs: not by the mouse, Enter, Space or assistive
  // technology's press, which reads it as unavailable; Tab passes over it.
  void buttonsThatAreOffDoNothing() {
    Page page(4);
    QSet<int> off = {0};  // the rows whose Edit is off
    page.list->setRowActions(
        [&page, &off](int row) {
          const QString number = page.model->records()->text(page.model->recordAt(row), Number);
          return QList<ui::RowAction>{
              {Edit, "edit", Qt::blue, "Edit Order " + number, "Edit", !off.contains(row)},
              {Delete, "delete_outline", Qt::red, "Delete Order " + number, "Delete", row != 3}};
        },
        [](const QRect& item, int, int index) { return QRect(item.right() - 80 + index * 40, item.top() + 8, 34, 34); });
    QSignalSpy pressed(page.list, &ui::RecordListView::rowActionTriggered);
    const QRect edit = page.list->actionRect(0, Edit);
    QVERIFY(!edit.isEmpty());
    QTest::mouseMove(page.list->viewport(), edit.center());
    QVERIFY(!page.list->hoveredAction());
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, edit.center());
    page.list->trigger(0, Edit);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(page.list)->child(0)->child(0);
    QVERIFY(button->state().disabled);
    QVERIFY(!button->state().focusable);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed.count(), 0);
    // Tab from row 0 goes straight to Delete; Shift+Tab from Delete back onto the row.
    page.list->setFocus(Qt::TabFocusReason);
    page.list->setCurrentIndex(page.model->index(0, 0));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QCOMPARE(page.list->focusedAction(), std::optional<int>(Delete));
    QTest::keyClick(page.list, Qt::Key_Backtab);
    QVERIFY(page.list->keyboardOnRow(0));
    // Row 3: Edit, then out of the list past the Delete that is off.
    page.list->setCurrentIndex(page.model->index(3, 0));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QCOMPARE(page.list->focusedAction(), std::optional<int>(Edit));
    QVERIFY(page.list->keyboardOnAction(3, Edit));
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTRY_VERIFY(page.after->hasFocus());
    // Turned on again, it answers.
    off.clear();
    page.list->trigger(0, Edit);
    QCOMPARE(pressed.count(), 1);
  }

  // Scrolled to its end, the last row ends the room for the floating buttons above the bottom;
  // while there are no rows the empty view shows over the list.
  void roomBelowAndEmptyState_data() {
    QTest::addColumn<bool>("batched");
    QTest::newRow("rows of one height") << false;
    QTest::newRow("rows laid out in batches") << true;
  }
  void roomBelowAndEmptyState() {
    QFETCH(bool, batched);
    Page page(0);
    if (batched) {
      page.list->setUniformItemSizes(false);
      page.list->setLayoutMode(QListView::Batched);
      page.list->setBatchSize(7);
    }
    page.list->setBottomRoom(80);
    page.model->setRecords(records(30));
    test_support::settle();
    auto* empty = new QWidget();
    page.list->setEmptyView(empty);
    QVERIFY(!empty->isVisible());
    QScrollBar* bar = page.list->verticalScrollBar();
    // Rows laid out in batches grow the scroll range a batch at a time: scrolled to its end once
    // the last batch is in.
    const auto lastRowEnd = [&] {
      bar->setValue(bar->maximum());
      return page.list->visualRect(page.model->index(29, 0)).bottom() + 1;
    };
    QTRY_COMPARE(lastRowEnd(), page.list->viewport()->height() - 80);
    page.model->setRecords(record_set::none());
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->geometry(), page.list->viewport()->rect());
    page.model->setRecords(records(1));
    QVERIFY(!empty->isVisible());
  }

  // A list that keeps room below its last row settles at every number of rows and every height:
  // its scroll bar is shown or hidden once per change of size, never again and again (a bar shown
  // by the room, hidden by the resize its own showing caused, froze the window with four
  // purchases). Scrolled to its end, the last row ends the room above the bottom whenever rows and
  // room do not fit together; when they do, nothing scrolls. Each row count is tried at heights
  // across a whole screen, falling and then rising.
  void everyLengthSettles_data() {
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("varying");
    QTest::addColumn<bool>("grid");
    QTest::newRow("room, rows of one height") << 100 << false << false;
    QTest::newRow("room, rows of three heights") << 100 << true << false;
    QTest::newRow("room, cards wrapped into rows") << 100 << false << true;
    QTest::newRow("no room, rows of one height") << 0 << false << false;
    QTest::newRow("no room, rows of three heights") << 0 << true << false;
  }
  void everyLengthSettles() {
    QFETCH(int, room);
    QFETCH(bool, varying);
    QFETCH(bool, grid);
    ui::RecordListModel model([](const RecordSet& s, size_t r) { return s.text(r, Number); });
    // The list is a child of a window of a screen's height, so that trying a height resizes the
    // list alone.
    QWidget window;
    window.resize(720, 1100);
    ui::ListView& list = *new ui::ListView(&window);
    list.setModel(&model);
    list.setItemDelegate(new CardRows(varying || grid, &list));
    if (varying) ui::layOutVaryingCards(&list);
    if (grid) ui::wrapCardsIntoRows(&list);
    list.setBottomRoom(room);
    list.setGeometry(0, 0, grid ? 700 : 420, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test_support::ceilingMs()));
    QScrollBar* bar = list.verticalScrollBar();
    Toggles toggles(bar);
    // A grid lays its cards out again 100 ms after its width changed (the bar came or went): that
    // layout runs at once when asked where a card lies.
    const auto settle = [&] {
      const int before = toggles.count;
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      if (grid && toggles.count != before && model.rowCount() > 0) (void)list.visualRect(model.index(0, 0));
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    const int step = grid ? 23 : 7;
    QList<int> heights;
    for (int h = 1080; h >= 120; h -= step) heights << h;
    for (int h = 120 + step / 2; h <= 1080; h += step) heights << h;
    for (int rows = 0; rows <= 20; ++rows) {
      model.setRecords(records(rows));
      list.resize(list.width(), heights.first());
      settle();
      toggles.count = 0;
      int lastToggles = 0;
      for (const int h : heights) {
        list.resize(list.width(), h);
        settle();
        // Once the bar has come or gone for this size, nothing moves it again.
        const int before = toggles.count;
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QVERIFY2(toggles.count == before,
                 qPrintable(QStringLiteral("%1 rows at %2 px: the scroll bar keeps coming and going").arg(rows).arg(h)));
        // Hiding the bar shows Qt's own view hiding, showing and hiding it at once.
        QVERIFY2(toggles.count - lastToggles <= 3,
                 qPrintable(QStringLiteral("%1 rows at %2 px: the bar came and went %3 times")
                                .arg(rows).arg(h).arg(toggles.count - lastToggles)));
        lastToggles = toggles.count;
        if (rows == 0) {
          QCOMPARE(bar->maximum(), 0);
          continue;
        }
        // Where the rows end: the lowest card's bottom (in a grid the last card may be a short one).
        const auto rowsEnd = [&] {
          int end = 0;
          for (int row = 0; row < rows; ++row) end = std::max(end, list.visualRect(model.index(row, 0)).bottom() + 1);
          return end;
        };
        const int view = list.viewport()->height();
        if (rowsEnd() + bar->value() + room <= view) {
          QVERIFY2(bar->maximum() == 0, qPrintable(QStringLiteral("%1 rows at %2 px scroll though they fit").arg(rows).arg(h)));
          QVERIFY(!bar->isVisible());
        } else {
          bar->setValue(bar->maximum());
          QVERIFY2(rowsEnd() <= view - room,
                   qPrintable(QStringLiteral("%1 rows at %2 px: the last row ends %3 px above the bottom, %4 wanted")
                                  .arg(rows).arg(h).arg(view - rowsEnd()).arg(room)));
          QVERIFY(bar->isVisible());
          bar->setValue(0);
        }
      }
      // Over the whole sweep the bar came once and went once.
      QVERIFY2(toggles.count <= 6, qPrintable(QStringLiteral("%1 rows: the bar came or went %2 times").arg(rows).arg(toggles.count)));
    }
  }

  // A page's own order: the rows follow it (records it does not name are not shown), and a
  // filter keeps it.
  void orderAndFilter() {
    Page page(0);
    page.model->setRecords(records(12), {11, 3, 10, 0, 99, 1});
    QCOMPARE(page.model->rowCount(), 5);
    QCOMPARE(page.model->recordAt(0), size_t(11));
    QCOMPARE(page.model->index(1, 0).data().toString(), QStringLiteral("PO-0004, open"));
    const std::string needle = record_set::lowerForSearch(QStringLiteral("po-001"));
    page.model->setFilter([needle](const RecordSet& s, size_t r) { return s.matches(r, needle); });
    QCOMPARE(page.model->rowCount(), 2);
    QCOMPARE(page.model->recordAt(0), size_t(11));
    QCOMPARE(page.model->recordAt(1), size_t(10));
    page.model->setFilter({});
    page.model->setRecords(records(3));
    QCOMPARE(page.model->rowCount(), 3);
    QCOMPARE(page.model->recordAt(2), size_t(2));
    // A new set with a filter, after an ordered one, is shown in its own order, every row kept.
    page.model->setRecords(records(3), std::vector<size_t>{2, 1, 0});
    page.model->setRecords(records(4), [](const RecordSet&, size_t) { return true; });
    QCOMPARE(page.model->rowCount(), 4);
    for (int row = 0; row < 4; ++row) QCOMPARE(page.model->recordAt(row), size_t(row));
  }

  // A filter shows the records it keeps, in order; the model says which record a row is.
  void filterKeepsOrder() {
    Page page(25);
    const std::string needle = record_set::lowerForSearch(QStringLiteral("po-001"));
    page.model->setFilter([needle](const RecordSet& s, size_t r) { return s.matches(r, needle); });
    QCOMPARE(page.model->rowCount(), 10);
    QCOMPARE(page.model->recordAt(0), size_t(9));
    QCOMPARE(page.model->index(9, 0).data().toString(), QStringLiteral("PO-0019, open"));
    QCOMPARE(page.model->index(0, 0).data(ui::RecordListModel::RecordRole).toULongLong(), 9ULL);
    page.model->setFilter({});
    QCOMPARE(page.model->rowCount(), 25);
  }
};

int runRecordListTests(int argc, char** argv) {
  RecordListTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_record_list.moc"
