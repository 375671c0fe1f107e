// Scroll areas, item lists, menus and tab bars asked as a screen reader's client asks: it counts
// a node's children, rows and columns, the program goes on (a scroll bar goes, a list is read
// again and is shorter, a tree folds up, a menu loses entries), and then it asks for what it
// counted, plus -1 and one past the old end. Every answer must be nothing or something valid; a
// table's cell is always something the accessibility bridge can read (it does not check it).
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "tst_ui.h"
#include "ui/accessible_widgets.h"

namespace {

// What a client keeps of a node between two questions.
struct Counted {
  QAccessible::Id id = 0;
  int children = 0;
  int rows = 0;
  int columns = 0;
  int characters = 0;
};

Counted count(QAccessibleInterface* node) {
  Counted c;
  c.id = QAccessible::uniqueId(node);
  c.children = node->childCount();
  if (QAccessibleTableInterface* table = node->tableInterface()) {
    c.rows = table->rowCount();
    c.columns = table->columnCount();
  }
  if (QAccessibleTextInterface* text = node->textInterface()) c.characters = text->characterCount();
  return c;
}

// Asks a text what a screen reader asks of it around the counted offsets (-2 is the caret, -1
// the end); a question that never ends hangs the test, as it would the program.
QStringList askText(QAccessibleTextInterface* text, int counted) {
  QStringList wrong;
  const int length = text->characterCount();
  for (int offset : {-2, -1, 0, 1, counted - 1, counted, counted + 1}) {
    for (QAccessible::TextBoundaryType boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                                                   QAccessible::LineBoundary, QAccessible::NoBoundary}) {
      int start = 0;
      int end = 0;
      for (int way = 0; way < 3; ++way) {
        const QString piece = way == 0   ? text->textAtOffset(offset, boundary, &start, &end)
                              : way == 1 ? text->textBeforeOffset(offset, boundary, &start, &end)
                                         : text->textAfterOffset(offset, boundary, &start, &end);
        if (start < -1 || end > length || (start >= 0 && end < start) || (start >= 0 && piece != text->text(start, end))) {
          wrong << QStringLiteral("text %1 offset %2 boundary %3: [%4, %5) \"%6\"").arg(way).arg(offset).arg(int(boundary)).arg(start).arg(end).arg(piece);
        }
      }
    }
    (void)text->characterRect(offset);
    int start = 0;
    int end = 0;
    (void)text->attributes(offset, &start, &end);
  }
  (void)text->text(0, counted);
  (void)text->text(counted, counted + 1);
  (void)text->text(-1, counted + 1);
  for (int i = -1; i <= 1; ++i) {
    int start = 0;
    int end = 0;
    text->selection(i, &start, &end);
    if (end > length || end < start) wrong << QStringLiteral("selection %1 reads [%2, %3)").arg(i).arg(start).arg(end);
  }
  (void)text->cursorPosition();
  (void)text->offsetAtPoint(QPoint(-5, -5));
  return wrong;
}

// Asks everything counted again. Answers what was wrong; a crash ends the test on its own.
QStringList askAgain(const Counted& counted) {
  QStringList wrong;
  QAccessibleInterface* node = QAccessible::accessibleInterface(counted.id);
  if (!node || !node->isValid()) return wrong;  // gone: the bridge answers "no such object"
  const int children = node->childCount();
  for (int i = -1; i <= counted.children + 1; ++i) {
    QAccessibleInterface* child = node->child(i);
    if (!child) {
      if (i >= 0 && i < children) wrong << QStringLiteral("child %1 of %2 missing").arg(i).arg(children);
      continue;
    }
    if (i < 0 || i >= children) {
      wrong << QStringLiteral("child %1 answered past %2").arg(i).arg(children);
      continue;
    }
    if (!child->isValid()) wrong << QStringLiteral("child %1 invalid").arg(i);
    // What a client reads of a child it was given.
    (void)child->text(QAccessible::Name);
    (void)child->role();
    (void)child->state();
    (void)child->rect();
    if (node->indexOfChild(child) != i) wrong << QStringLiteral("child %1 says it is %2").arg(i).arg(node->indexOfChild(child));
  }
  if (QAccessibleTextInterface* text = node->textInterface()) wrong << askText(text, counted.characters);
  QAccessibleTableInterface* table = node->tableInterface();
  if (!table) return wrong;
  const int rows = table->rowCount();
  const int columns = table->columnCount();
  for (int r = -1; r <= counted.rows + 1; ++r) {
    for (int c = -1; c <= counted.columns + 1; ++c) {
      // As the bridge's GetRowExtentAt, GetColumnExtentAt and IsSelected read it.
      QAccessibleInterface* cell = table->cellAt(r, c);
      QAccessibleTableCellInterface* place = cell ? cell->tableCellInterface() : nullptr;
      if (!place) {
        wrong << QStringLiteral("no cell at %1, %2").arg(r).arg(c);
        continue;
      }
      const bool inside = r >= 0 && c >= 0 && r < rows && c < columns;
      (void)place->isSelected();
      if (inside && (place->rowIndex() != r || place->columnIndex() != c || place->rowExtent() != 1 || !cell->isValid())) {
        wrong << QStringLiteral("cell %1, %2 reads as %3, %4").arg(r).arg(c).arg(place->rowIndex()).arg(place->columnIndex());
      }
      if (!inside && (place->rowIndex() != -1 || place->rowExtent() != 0 || place->columnExtent() != 0 || place->isSelected())) {
        wrong << QStringLiteral("cell %1, %2 past the end reads as a place").arg(r).arg(c);
      }
      (void)place->columnHeaderCells();
      (void)place->rowHeaderCells();
    }
    (void)table->isRowSelected(r);
    (void)table->rowDescription(r);
  }
  // As GetRowColumnExtentsAtIndex reads the n-th cell.
  if (columns > 0) {
    for (int n = 0; n <= counted.rows * qMax(counted.columns, 1) + 1; ++n) {
      QAccessibleInterface* cell = table->cellAt(n / columns, n % columns);
      if (!cell || !cell->tableCellInterface()) wrong << QStringLiteral("no cell %1").arg(n);
    }
  }
  (void)table->selectedCells();
  (void)table->selectedRows();
  return wrong;
}

// A window holding one widget, shown.
struct Shown {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QWidget* add(QWidget* w) {
    if (!window->layout()) new QVBoxLayout(window.get());
    window->layout()->addWidget(w);
    return w;
  }
  bool show() {
    window->resize(400, 300);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
};

QStringList numbers(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("Row %1").arg(i + 1);
  return out;
}

// A tree of `parents` items with three children each.
QStandardItemModel* treeModel(QObject* owner, int parents) {
  auto* model = new QStandardItemModel(owner);
  for (int p = 0; p < parents; ++p) {
    auto* parent = new QStandardItem(QStringLiteral("Parent %1").arg(p + 1));
    for (int c = 0; c < 3; ++c) parent->appendRow(new QStandardItem(QStringLiteral("Child %1.%2").arg(p + 1).arg(c + 1)));
    model->appendRow(parent);
  }
  return model;
}

// One case: makes its widget in `shown` and answers the node a client counts, and the change.
using Scene = std::function<std::pair<QWidget*, std::function<void()>>(Shown&)>;

}  // namespace

Q_DECLARE_METATYPE(Scene)

void UiTest::staleQuestionsAreAnsweredSafely_data() {
  QTest::addColumn<Scene>("scene");

  QTest::newRow("scroll bar hidden") << Scene([](Shown& s) {
    auto* area = static_cast<QScrollArea*>(s.add(new QScrollArea));
    auto* content = new QWidget;
    content->setFixedSize(200, 2000);
    area->setWidget(content);
    return std::pair<QWidget*, std::function<void()>>{area, [content] { content->setFixedSize(200, 20); }};
  });
  QTest::newRow("scroll area hidden with its page") << Scene([](Shown& s) {
    auto* area = static_cast<QScrollArea*>(s.add(new QScrollArea));
    auto* content = new QWidget;
    content->setFixedSize(2000, 2000);
    area->setWidget(content);
    return std::pair<QWidget*, std::function<void()>>{area, [area] { area->hide(); }};
  });
  QTest::newRow("list read again, shorter") << Scene([](Shown& s) {
    auto* list = static_cast<QListView*>(s.add(new QListView));
    auto* model = new QStringListModel(numbers(30), list);
    list->setModel(model);
    return std::pair<QWidget*, std::function<void()>>{list, [model] { model->setStringList(numbers(3)); }};
  });
  QTest::newRow("list emptied") << Scene([](Shown& s) {
    auto* list = static_cast<QListView*>(s.add(new QListView));
    auto* model = new QStringListModel(numbers(12), list);
    list->setModel(model);
    return std::pair<QWidget*, std::function<void()>>{list, [model] { model->removeRows(0, 12); }};
  });
  QTest::newRow("list given another model") << Scene([](Shown& s) {
    auto* list = static_cast<QListView*>(s.add(new QListView));
    list->setModel(new QStringListModel(numbers(8), list));
    return std::pair<QWidget*, std::function<void()>>{list, [list] { list->setModel(new QStringListModel(numbers(2), list)); }};
  });
  QTest::newRow("tree folded up") << Scene([](Shown& s) {
    auto* tree = static_cast<QTreeView*>(s.add(new QTreeView));
    tree->setModel(treeModel(tree, 5));
    tree->expandAll();
    return std::pair<QWidget*, std::function<void()>>{tree, [tree] { tree->collapseAll(); }};
  });
  QTest::newRow("tree rows removed") << Scene([](Shown& s) {
    auto* tree = static_cast<QTreeView*>(s.add(new QTreeView));
    auto* model = treeModel(tree, 6);
    tree->setModel(model);
    tree->expandAll();
    return std::pair<QWidget*, std::function<void()>>{tree, [model] { model->removeRows(1, 4); }};
  });
  QTest::newRow("combo box list emptied") << Scene([](Shown& s) {
    auto* box = static_cast<QComboBox*>(s.add(new QComboBox));
    box->addItems(numbers(10));
    return std::pair<QWidget*, std::function<void()>>{box->view(), [box] { box->clear(); }};
  });
  QTest::newRow("menu lost entries") << Scene([](Shown& s) {
    auto* menu = new QMenu(s.window.get());
    for (const QString& text : numbers(6)) menu->addAction(text);
    return std::pair<QWidget*, std::function<void()>>{menu, [menu] {
      const QList<QAction*> actions = menu->actions();
      for (int i = 2; i < actions.size(); ++i) menu->removeAction(actions.at(i));
    }};
  });
  QTest::newRow("text field shortened") << Scene([](Shown& s) {
    auto* field = static_cast<QLineEdit*>(s.add(new QLineEdit(QStringLiteral("Tile cutter 2026. Returned."))));
    return std::pair<QWidget*, std::function<void()>>{field, [field] { field->setText(QStringLiteral("2026")); }};
  });
  QTest::newRow("text field starting with a space") << Scene([](Shown& s) {
    auto* field = static_cast<QLineEdit*>(s.add(new QLineEdit(QStringLiteral(" -5 ."))));
    return std::pair<QWidget*, std::function<void()>>{field, [field] { field->setText(QStringLiteral(".a")); }};
  });
  QTest::newRow("password typed") << Scene([](Shown& s) {
    auto* field = static_cast<QLineEdit*>(s.add(new QLineEdit(QStringLiteral("1234"))));
    field->setEchoMode(QLineEdit::Password);
    return std::pair<QWidget*, std::function<void()>>{field, [field] { field->clear(); }};
  });
  QTest::newRow("spin box stepped down") << Scene([](Shown& s) {
    auto* box = static_cast<QSpinBox*>(s.add(new QSpinBox));
    box->setRange(0, 5000);
    box->setValue(1500);
    return std::pair<QWidget*, std::function<void()>>{box, [box] { box->setValue(7); }};
  });
  QTest::newRow("tabs closed") << Scene([](Shown& s) {
    auto* bar = static_cast<QTabBar*>(s.add(new QTabBar));
    for (const QString& text : numbers(5)) bar->addTab(text);
    return std::pair<QWidget*, std::function<void()>>{bar, [bar] {
      while (bar->count() > 1) bar->removeTab(bar->count() - 1);
    }};
  });
}

void UiTest::staleQuestionsAreAnsweredSafely() {
  QFETCH(Scene, scene);
  ui::installAccessibleWidgets();
  Shown shown;
  auto [counted, change] = scene(shown);
  QVERIFY(shown.show());
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(counted);
  QVERIFY(node && node->isValid());
  // Asked before anything changed, the answers are right.
  const Counted before = count(node);
  QVERIFY(before.children > 0 || before.characters > 0);
  QStringList wrong = askAgain(before);
  QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
  // Every child's interface is made and kept, as a client's questions make them.
  for (int i = 0; i < before.children; ++i) (void)node->child(i);

  change();
  QCoreApplication::processEvents();
  wrong = askAgain(before);
  QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
}

// The children are numbered as the views number them when they report the keyboard's place: a
// tree's shown rows after its header, each row's cells in turn.
void UiTest::viewCellsAreNumberedAsTheViewsReportThem() {
  ui::installAccessibleWidgets();
  Shown shown;
  auto* tree = static_cast<QTreeView*>(shown.add(new QTreeView));
  QStandardItemModel* model = treeModel(tree, 3);
  tree->setModel(model);
  QVERIFY(shown.show());
  tree->expand(model->index(1, 0));
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tree);
  QAccessibleTableInterface* table = node->tableInterface();
  QVERIFY(table);
  QCOMPARE(table->rowCount(), 6);  // three parents, the second one open
  const QStringList shownRows{QStringLiteral("Parent 1"), QStringLiteral("Parent 2"), QStringLiteral("Child 2.1"),
                              QStringLiteral("Child 2.2"), QStringLiteral("Child 2.3"), QStringLiteral("Parent 3")};
  for (int row = 0; row < shownRows.size(); ++row) {
    QAccessibleInterface* cell = table->cellAt(row, 0);
    QCOMPARE(cell->text(QAccessible::Name), shownRows.at(row));
    QCOMPARE(cell->role(), QAccessible::TreeItem);
    QCOMPARE(node->indexOfChild(cell), row + 1);  // after the one column's header
  }
  QCOMPARE(node->child(0)->role(), QAccessible::ColumnHeader);
  tree->setCurrentIndex(model->index(2, 0, model->index(1, 0)));
  QCOMPARE(node->focusChild()->text(QAccessible::Name), QStringLiteral("Child 2.3"));
  tree->collapseAll();
  QCOMPARE(table->rowCount(), 3);
  QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Name), QStringLiteral("Parent 3"));

  auto* list = static_cast<QListView*>(shown.add(new QListView));
  auto* names = new QStringListModel(numbers(4), list);
  list->setModel(names);
  QAccessibleInterface* listNode = QAccessible::queryAccessibleInterface(list);
  QCOMPARE(listNode->role(), QAccessible::List);
  QCOMPARE(listNode->child(3)->text(QAccessible::Name), QStringLiteral("Row 4"));
  QCOMPARE(listNode->child(3)->role(), QAccessible::ListItem);
  names->insertRows(0, 1);
  names->setData(names->index(0), QStringLiteral("New first"));
  QCOMPARE(listNode->child(0)->text(QAccessible::Name), QStringLiteral("New first"));
  QCOMPARE(listNode->child(4)->text(QAccessible::Name), QStringLiteral("Row 4"));
}
