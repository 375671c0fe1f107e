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

#include "services/record_set.h"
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
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
};

}  // namespace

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
    QTest::qWait(100);
    auto* empty = new QWidget();
    page.list->setEmptyView(empty);
    QVERIFY(!empty->isVisible());
    QScrollBar* bar = page.list->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    const QRect last = page.list->visualRect(page.model->index(29, 0));
    QCOMPARE(last.bottom() + 1, page.list->viewport()->height() - 80);
    page.model->setRecords(record_set::none());
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->geometry(), page.list->viewport()->rect());
    page.model->setRecords(records(1));
    QVERIFY(!empty->isVisible());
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
