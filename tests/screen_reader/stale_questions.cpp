/*
 * Replays a client's late questions against accessibility objects that may have changed since they
 * were counted. countTree walks the tree and count stores each object's id and sizes in a Counted;
 * later askAgain looks the id up and, if the object is still valid, hands it to an Asking, which
 * queries every interface the object offers. All of them write into one Answers tally. Most
 * replies are dropped on purpose: the calls themselves are the test, and only invalid interfaces
 * and missing cells are recorded as unusable.
 */
#include "screen_reader/stale_questions.h"

#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/private/qaccessiblebridgeutils_p.h>
#include <algorithm>

namespace screen_reader {

namespace {

// A report names at most this many unusable answers; the count holds them all.
constexpr int kReported = 40;

// The indices a client may ask after counting `counted` when the object now has `now`: each it
// counted (the head and the tail of a long list), -1, the count and one past it, and the same
// about what is there now.
QList<int> indicesAfter(int counted, int now, int head, int tail) {
  // For example, counted 100, now 3, head 48 and tail 16 give -1, 0 to 47, 84 to 99, 100 and 101;
  // the 3 and 4 from the present count are already in the head and fall out as duplicates.
  QList<int> out{-1};
  const int first = qMin(counted, head);
  for (int i = 0; i < first; ++i) out << i;
  // Starting no lower than `first` keeps head and tail from overlapping when the list is short:
  // with 50 counted, the head takes 0 to 47 and the tail only 48 and 49.
  for (int i = qMax(first, counted - tail); i < counted; ++i) out << i;
  out << counted << counted + 1 << now << now + 1;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The offsets of a text counted `counted` characters long that now holds `now`.
QList<int> offsetsAfter(int counted, int now) {
  // A text counted at 5 characters and now empty gives -1, 0, 1, 2, 4, 5 and 6. Sorting must come
  // before std::unique, which removes only neighbouring duplicates.
  QList<int> out{-1, 0, counted / 2, counted - 1, counted, counted + 1, now - 1, now, now + 1};
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Lives for one call of askAgain. It keeps references to the caller's Counted, Answers and `when`,
// so it must not outlive them.
class Asking {
public:
  Asking(const Counted& counted, Answers& answers, const QString& when)
      : counted_(counted), answers_(answers), when_(when) {}

  // Needs a non-null, valid node, which askAgain checks first. node_ is set before anything else
  // because the helpers read it. Each optional interface is null when the object does not offer
  // it, and its questions are then skipped.
  void ask(QAccessibleInterface* node) {
    node_ = node;
    readItself();
    askChildren();
    if (QAccessibleTableInterface* table = node->tableInterface()) askTable(table);
    if (QAccessibleTableCellInterface* cell = node->tableCellInterface()) readCell(cell);
    if (QAccessibleTextInterface* text = node->textInterface()) askText(text);
    if (QAccessibleValueInterface* value = node->valueInterface()) readValue(value);
    readActions(node);
  }

private:
  void unusable(const QString& question, const QString& answer) {
    ++answers_.unusable;
    // The counter above has already gone up, so a full list loses the text of an answer but not
    // its place in the total.
    if (answers_.firstUnusable.size() >= kReported) return;
    answers_.firstUnusable << QStringLiteral("%1%2 (counted: %3 children%4%5): %6 answered %7")
                                  .arg(when_.isEmpty() ? QString() : when_ + QStringLiteral(": "), counted_.where)
                                  .arg(counted_.children)
                                  .arg(counted_.rows >= 0 ? QStringLiteral(", %1 x %2 cells").arg(counted_.rows).arg(counted_.columns) : QString())
                                  .arg(counted_.characters >= 0 ? QStringLiteral(", %1 characters").arg(counted_.characters) : QString())
                                  .arg(question, answer);
  }

  // An interface handed back to the client: null, or one the bridge can read and name.
  bool usable(QAccessibleInterface* answer, const QString& question) {
    ++answers_.questions;
    // Null counts as a question but not as a fault, since a client may be told there is nothing
    // there. It still returns false, so a caller can use the result as its guard before
    // dereferencing.
    if (!answer) return false;
    if (!answer->isValid()) {
      unusable(question, QStringLiteral("an interface that is not valid"));
      return false;
    }
    (void)QAccessible::uniqueId(answer);
    (void)answer->role();
    (void)answer->text(QAccessible::Name);
    (void)answer->state();
    return true;
  }

  void readItself() {
    // The six reads just below. Questions that go through usable() or cellAt() add themselves, so
    // fixed sums like this one must leave them out.
    answers_.questions += 6;
    (void)node_->role();
    (void)node_->state();
    (void)node_->rect();
    (void)node_->text(QAccessible::Name);
    (void)node_->text(QAccessible::Description);
    (void)node_->text(QAccessible::Value);
    // Its index in its parent (GetIndexInParent). A table asked for its viewport warns that it
    // has no such child; a bridge asks it only about its cells.
    QAccessibleInterface* parent = node_->parent();
    if (usable(parent, QStringLiteral("parent()"))) {
      if (!parent->tableInterface() || node_->role() != QAccessible::Client) (void)parent->indexOfChild(node_);
    }
    const QRect at = node_->rect();
    (void)usable(node_->childAt(at.center().x(), at.center().y()), QStringLiteral("childAt(its centre)"));
    (void)usable(node_->focusChild(), QStringLiteral("focusChild()"));
  }

  void askChildren() {
    for (int i : indicesAfter(counted_.children, node_->childCount(), 48, 16)) {
      const QString question = QStringLiteral("child(%1)").arg(i);
      QAccessibleInterface* child = node_->child(i);
      if (!usable(child, question)) continue;
      // GetIndexInParent of the child, and GetRowAtIndex or GetColumnAtIndex of a table's cell.
      if (!node_->tableInterface() || child->role() != QAccessible::Client) (void)node_->indexOfChild(child);
      if (QAccessibleTableCellInterface* cell = child->tableCellInterface()) {
        (void)cell->rowIndex();
        (void)cell->columnIndex();
      }
    }
  }

  // A cell the bridge reads without looking whether there is one.
  QAccessibleTableCellInterface* cellAt(QAccessibleTableInterface* table, int row, int column, const QString& question) {
    ++answers_.questions;
    QAccessibleInterface* cell = table->cellAt(row, column);
    QAccessibleTableCellInterface* inside = cell ? cell->tableCellInterface() : nullptr;
    // Stricter than usable(): here null is a fault too, even for row -1 or a row past the end,
    // because the bridge would dereference it.
    if (!inside) {
      unusable(question, cell ? QStringLiteral("a cell without its cell interface") : QStringLiteral("no cell"));
      return nullptr;
    }
    // GetIndexAt names the cell by its index in the table.
    (void)node_->indexOfChild(cell);
    return inside;
  }

  void readCell(QAccessibleTableCellInterface* cell) {
    // Five plain reads and the two header lists; each header and the table are counted by
    // usable().
    answers_.questions += 7;
    (void)cell->rowIndex();
    (void)cell->columnIndex();
    (void)cell->rowExtent();
    (void)cell->columnExtent();
    (void)cell->isSelected();
    for (QAccessibleInterface* header : cell->columnHeaderCells()) (void)usable(header, QStringLiteral("a column header cell"));
    for (QAccessibleInterface* header : cell->rowHeaderCells()) (void)usable(header, QStringLiteral("a row header cell"));
    (void)usable(cell->table(), QStringLiteral("the cell's table()"));
  }

  void askTable(QAccessibleTableInterface* table) {
    // Counted holds -1 when the object had no table interface at counting time; the present size
    // then stands in for it.
    const int rows = counted_.rows >= 0 ? counted_.rows : table->rowCount();
    const int columns = counted_.columns >= 0 ? counted_.columns : table->columnCount();
    // These limits bound the work on a huge table: at most 37 rows (-1, 24, 8 and four around the
    // counts) by 15 columns, so 555 cells.
    const QList<int> rowsAsked = indicesAfter(rows, table->rowCount(), 24, 8);
    const QList<int> columnsAsked = indicesAfter(columns, table->columnCount(), 8, 2);
    // GetRowExtentAt, GetColumnExtentAt and IsSelected at every row and column counted.
    for (int r : rowsAsked) {
      for (int c : columnsAsked) {
        if (QAccessibleTableCellInterface* cell = cellAt(table, r, c, QStringLiteral("cellAt(%1, %2)").arg(r).arg(c))) readCell(cell);
      }
    }
    // GetRowColumnExtentsAtIndex: the cell at an index counted over the columns there are now.
    const int cells = rows * columns;
    for (int index : {-1, 0, cells - 1, cells, cells + 1}) {
      const int now = table->columnCount();
      // Guards the division and remainder below against a table that has lost its columns.
      if (now <= 0) continue;
      // With 3 x 4 cells counted and 5 columns now, index 11 becomes row 2, column 1. Index -1
      // becomes row 0, column -1, because C++ division rounds towards zero.
      if (QAccessibleTableCellInterface* cell =
              cellAt(table, index / now, index % now, QStringLiteral("the cell at index %1 (cellAt(%2, %3))").arg(index).arg(index / now).arg(index % now))) {
        readCell(cell);
      }
    }
    // The questions the bridge checks itself or hands to the selection model.
    answers_.questions += 8;
    (void)table->rowCount();
    (void)table->columnCount();
    (void)table->selectedCellCount();
    (void)table->selectedRowCount();
    (void)table->selectedColumnCount();
    (void)table->selectedRows();
    (void)table->selectedColumns();
    for (QAccessibleInterface* cell : table->selectedCells()) (void)usable(cell, QStringLiteral("a selected cell"));
    (void)usable(table->caption(), QStringLiteral("caption()"));
    (void)usable(table->summary(), QStringLiteral("summary()"));
    for (int r : rowsAsked) {
      answers_.questions += 2;
      (void)table->isRowSelected(r);
      (void)table->rowDescription(r);
    }
    for (int c : columnsAsked) {
      answers_.questions += 2;
      (void)table->isColumnSelected(c);
      (void)table->columnDescription(c);
    }
  }

  void askText(QAccessibleTextInterface* text) {
    const int length = counted_.characters >= 0 ? counted_.characters : text->characterCount();
    const int now = text->characterCount();
    // With 5 characters counted, the five ranges are 0 to 5, 5 to 6, -1 to 5, 6 to 13 and the
    // reversed 5 to 0, whatever the text holds now.
    answers_.questions += 8;
    (void)text->text(0, length);
    (void)text->text(length, length + 1);
    (void)text->text(-1, length);
    (void)text->text(length + 1, length + 8);
    (void)text->text(length, 0);
    (void)text->cursorPosition();
    (void)text->selectionCount();
    (void)text->offsetAtPoint(node_->rect().center());
    for (int i : {-1, 0, 1}) {
      ++answers_.questions;
      int start = 0;
      int end = 0;
      text->selection(i, &start, &end);
    }
    static const QAccessible::TextBoundaryType boundaries[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                                QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                                                QAccessible::LineBoundary};
    for (int offset : offsetsAfter(length, now)) {
      // Each offset comes to 18 questions: three here and three for each of the five boundaries.
      answers_.questions += 3;
      (void)text->characterRect(offset);
      int start = 0;
      int end = 0;
      (void)text->attributes(offset, &start, &end);
      (void)text->text(offset, offset + 1);
      for (QAccessible::TextBoundaryType boundary : boundaries) {
        answers_.questions += 3;
        (void)text->textAtOffset(offset, boundary, &start, &end);
        (void)text->textBeforeOffset(offset, boundary, &start, &end);
        (void)text->textAfterOffset(offset, boundary, &start, &end);
      }
    }
  }

  void readValue(QAccessibleValueInterface* value) {
    answers_.questions += 4;
    (void)value->currentValue();
    (void)value->minimumValue();
    (void)value->maximumValue();
    (void)value->minimumStepSize();
  }

  void readActions(QAccessibleInterface* node) {
    const QStringList names = QAccessibleBridgeUtils::effectiveActionNames(node);
    ++answers_.questions;
    QAccessibleActionInterface* actions = node->actionInterface();
    // Names can exist without an action interface, since Qt's helper adds increase and decrease
    // for a node with a value; hence the null checks inside the loop.
    for (const QString& name : names) {
      answers_.questions += 2;
      (void)(actions ? actions->localizedActionDescription(name) : QString());
      (void)(actions ? actions->keyBindingsForAction(name) : QStringList());
    }
  }

  const Counted& counted_;
  Answers& answers_;
  const QString& when_;
  QAccessibleInterface* node_ = nullptr;
};

}  // namespace

// Plain sums keep asked equal to gone plus answered, if it held in both. Lines already here stay
// first, and the list stops at kReported while the count goes on.
void Answers::add(const Answers& other) {
  asked += other.asked;
  gone += other.gone;
  answered += other.answered;
  questions += other.questions;
  unusable += other.unusable;
  for (const QString& line : other.firstUnusable) {
    if (firstUnusable.size() < kReported) firstUnusable << line;
  }
}

QString Answers::summary() const {
  return QStringLiteral("%1 objects asked again: %2 answered %3 questions, %4 gone; %5 answers unusable")
      .arg(asked)
      .arg(answered)
      .arg(questions)
      .arg(gone)
      .arg(unusable);
}

QString describe(QAccessibleInterface* node) {
  if (!node || !node->isValid()) return QStringLiteral("(gone)");
  QStringList path;
  // Follows QObject parents, not accessible ones: the object and up to three ancestors, outermost
  // first.
  for (QObject* o = node->object(); o && path.size() < 4; o = o->parent()) {
    path.prepend(QStringLiteral("%1#%2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()));
  }
  return QStringLiteral("\"%1\" (role 0x%2) at %3")
      .arg(node->text(QAccessible::Name).left(40))
      .arg(int(node->role()), 0, 16)
      .arg(path.isEmpty() ? QStringLiteral("an object-less interface") : path.join(QLatin1String(" > ")));
}

Counted count(QAccessibleInterface* node) {
  Counted c;
  if (!node || !node->isValid()) return c;
  // The id is kept instead of the pointer because the interface may be deleted before it is asked
  // again.
  c.id = QAccessible::uniqueId(node);
  c.children = node->childCount();
  if (QAccessibleTableInterface* table = node->tableInterface()) {
    c.rows = table->rowCount();
    c.columns = table->columnCount();
  }
  if (QAccessibleTextInterface* text = node->textInterface()) c.characters = text->characterCount();
  // Described now, since the object may be renamed or gone by the time a report needs it.
  c.where = describe(node);
  return c;
}

QList<Counted> countTree(int maxNodes) {
  QList<Counted> out;
  QList<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(QCoreApplication::instance())};
  // A popup (a menu, a drop-down's list) is no child of the application; a client learns of it
  // from the events of its showing.
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->type() == Qt::Popup && window->isVisible()) todo << window->accessibleRoot();
  }
  while (!todo.isEmpty() && out.size() < maxNodes) {
    // Taking from the end makes this depth first, with popups counted before the application's
    // tree and last children before first ones.
    QAccessibleInterface* node = todo.takeLast();
    if (!node || !node->isValid()) continue;
    out << count(node);
    // A client reads a long list a screenful at a time; the rows past these are left.
    const int children = qMin(out.last().children, 500);
    // Only the descent is capped: a list of 2000 rows keeps children at 2000, so askAgain still
    // tries its tail. Null children are dropped when taken.
    for (int i = 0; i < children; ++i) todo.append(node->child(i));
  }
  return out;
}

void askAgain(const Counted& counted, Answers& answers, const QString& when) {
  // Every call ends in exactly one of gone or answered, and the test compares their sum with
  // asked.
  ++answers.asked;
  QAccessibleInterface* node = QAccessible::accessibleInterface(counted.id);
  if (!node || !node->isValid()) {
    ++answers.gone;
    return;
  }
  ++answers.answered;
  Asking(counted, answers, when).ask(node);
}

}  // namespace screen_reader
