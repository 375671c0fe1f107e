#include "ui/accessible_widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTableView>
#include <QWindow>

#include "ui/accessible_views.h"
#include "ui/page_focus.h"

namespace ui {

namespace {

// The text of the label whose buddy `w` is, in `w`'s window.
QString buddyText(const QWidget* w) {
  const QWidget* window = w->window();
  if (!window) return {};
  for (const QLabel* l : window->findChildren<QLabel*>()) {
    if (l->buddy() == w) {
      QString t = l->text();
      return t.remove(QLatin1Char('&')).trimmed();
    }
  }
  return {};
}

// A combo box: named by its field, its value the chosen entry; its children the list of the
// drop-down and, when it is editable, its text field. Its Press (and Show Menu) action opens or
// closes the drop-down.
class ComboBoxAccessible : public QAccessibleWidget {
public:
  explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        QString name = widget()->accessibleName();
        if (name.isEmpty()) name = buddyText(widget());
        if (name.isEmpty()) name = box()->placeholderText();
        const QString value = text(QAccessible::Value);
        if (name.isEmpty()) return value;
        // With what it holds: AT-SPI carries no value text for a drop-down, so a screen reader
        // reads the choice only from the name ("Payment Method: Cash").
        return value.isEmpty() || value == name ? name : name + QStringLiteral(": ") + value;
      }
      case QAccessible::Value:
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view() && box()->view()->isVisible();
    s.editable = box()->isEditable();
    s.hasPopup = true;
    return s;
  }
  int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} << QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) {
      if (!widget()->isEnabled()) return;
      if (box()->view() && box()->view()->isVisible()) {
        box()->hidePopup();
      } else {
        box()->showPopup();
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A page's title: a heading, named by its own name or its text.
class HeadingAccessible : public QAccessibleWidget {
public:
  explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
    }
    return QAccessibleWidget::text(t);
  }
};

// The days of a calendar (the grid of QCalendarWidget): a table whose cells are read as whole
// dates ("Monday, 17 March 2025"), not as the day's number alone; the row of weekday letters as
// column headers named by the whole day ("Monday"). Its children are numbered as Qt numbers the
// cells of a table without header views (row times columns plus column), so that the focus Qt
// reports as the keyboard moves over the days names the right cell.
class CalendarCellAccessible : public QAccessibleInterface {
public:
  CalendarCellAccessible(QTableView* view, QCalendarWidget* calendar, int row, int column)
      : view_(view), calendar_(calendar), row_(row), column_(column) {}

  bool isValid() const override { return view_ && calendar_ && view_->model() && row_ < view_->model()->rowCount() && column_ < view_->model()->columnCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell; }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (isHeader()) {
      const int day = (int(calendar_->firstDayOfWeek()) - 1 + column_ - firstColumn()) % 7 + 1;
      return english.dayName(day, QLocale::LongFormat);
    }
    const QDate d = date();
    return d.isValid() ? english.toString(d, QStringLiteral("dddd, d MMMM yyyy")) : QString();
  }

  int row() const { return row_; }
  int column() const { return column_; }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = view_->visualRect(index());
    return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.invisible = !view_->isVisible();
    if (isHeader()) return s;
    const QDate d = date();
    s.disabled = !d.isValid() || d < calendar_->minimumDate() || d > calendar_->maximumDate();
    s.focusable = !s.disabled;
    s.selectable = !s.disabled;
    const bool current = view_->currentIndex() == index();
    s.selected = current;
    s.focused = current && view_->hasFocus();
    return s;
  }

private:
  int firstRow() const { return calendar_->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1; }
  int firstColumn() const { return calendar_->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1; }
  bool isHeader() const { return row_ < firstRow(); }
  QModelIndex index() const { return view_->model()->index(row_, column_); }
  // The cell's date: its day of the month, in the month shown, or in the month before (days
  // above 7 in the first week) or after (days below 15 in the last two weeks).
  QDate date() const {
    if (column_ < firstColumn()) return {};
    const int day = index().data(Qt::DisplayRole).toInt();
    if (day < 1) return {};
    QDate month(calendar_->yearShown(), calendar_->monthShown(), 1);
    const int week = row_ - firstRow();
    if (week == 0 && day > 7) month = month.addMonths(-1);
    if (week >= 4 && day < 15) month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
  }

  QPointer<QTableView> view_;
  QPointer<QCalendarWidget> calendar_;
  int row_;
  int column_;
};

class CalendarDaysAccessible : public QAccessibleWidget {
public:
  CalendarDaysAccessible(QTableView* view, QCalendarWidget* calendar)
      : QAccessibleWidget(view, QAccessible::Table), calendar_(calendar) {}
  ~CalendarDaysAccessible() override {
    for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
  }

  QTableView* view() const { return static_cast<QTableView*>(widget()); }
  int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }

  int childCount() const override { return view()->model() ? view()->model()->rowCount() * columns() : 0; }
  // A day is kept by its number while the grid keeps its shape; a number that now stands for
  // another row and column (the week numbers' column hidden while the picker is made) gets a new
  // cell.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount() || !calendar_) return nullptr;
    const int row = index / columns();
    const int column = index % columns();
    if (const auto found = cells_.constFind(index); found != cells_.constEnd()) {
      auto* cell = static_cast<CalendarCellAccessible*>(QAccessible::accessibleInterface(*found));
      if (cell && cell->row() == row && cell->column() == column) return cell;
      QAccessible::deleteAccessibleInterface(*found);
      cells_.remove(index);
    }
    auto* cell = new CalendarCellAccessible(view(), calendar_, row, column);
    cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
      if (QAccessible::accessibleInterface(it.value()) != child) continue;
      const auto* cell = static_cast<const CalendarCellAccessible*>(child);
      return cell->isValid() && cell->column() < columns() ? cell->row() * columns() + cell->column() : -1;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row() * columns() + at.column()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid()) return nullptr;
    return child(current.row() * columns() + current.column());
  }

private:
  QPointer<QCalendarWidget> calendar_;
  mutable QHash<int, QAccessible::Id> cells_;
};

QAccessibleInterface* CalendarCellAccessible::parent() const {
  return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QAccessibleInterface* widgetsFactory(const QString& key, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  (void)key;  // asked first with the object's own class
  if (auto* box = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(box);
  if (auto* days = qobject_cast<QTableView*>(object); days && days->objectName() == QLatin1String("qt_calendar_calendarview")) {
    if (auto* calendar = qobject_cast<QCalendarWidget*>(days->parentWidget())) return new CalendarDaysAccessible(days, calendar);
  }
  if (auto* label = qobject_cast<QLabel*>(object); label && isPageHeading(label)) return new HeadingAccessible(label);
  return nullptr;
}

}  // namespace

void installAccessibleWidgets() {
  static const bool installed = [] {
    installAccessibleViews();
    QAccessible::installFactory(widgetsFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace ui
