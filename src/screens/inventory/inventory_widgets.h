#pragma once
// Small parts that the inventory pages share: the yes/no confirmation dialog, the floating
// action button, the empty state and the note box of the painted list cards, and the date box of
// the forms.
#include <QAbstractButton>
#include <QColor>
#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ui/list_page.h"

class QPainter;
class QPushButton;
class QRect;
class QWidget;

namespace inventory_ui {

// The floating button at the lower right of a list page: glyph and text on `colour` (a colour, or
// "@primary" for the theme's: theme/app_style.h). The page places it at kFloatingPlace
// (ui::ListPage::setFloatingButton): 28 pixels from the right edge, 24 from the bottom, at least
// 150 x 48.
QPushButton* floatingButton(const QString& text, const QString& icon, const QString& colour, QWidget* page);
inline const ui::ListPage::FloatingPlace kFloatingPlace{.right = 28, .bottom = 24, .least = QSize(150, 48)};

// The empty state of a list page, shown over its list (a ui::EmptyView): 60 pixels below the top,
// a grey glyph of 48 pixels, the title in bold (`titleColour`) and the hint in lighter grey,
// centred. Its texts are named `objectName` + "Title" and + "Hint".
QWidget* listEmptyState(const QString& objectName, const QString& icon, const QString& title,
                        const QColor& titleColour, const QString& hint);

// The note of a painted list card: a light grey box (radius 8) across the card with the text in
// small grey type, at most two lines, the second cut with an ellipsis.
inline constexpr int kNoteBoxHeight = 46;
void paintNoteBox(QPainter& painter, const QRect& box, const QString& text);

// A box showing a day as "7/3/2025" with a calendar glyph; clicking it asks for a day.
class DateBox : public QAbstractButton {
  Q_OBJECT
public:
  explicit DateBox(QWidget* parent = nullptr);
  void setDate(const QDate& date);
  QDate date() const { return date_; }
  QSize sizeHint() const override { return {200, 46}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QDate date_;
};

// Opens the date picker on the box's day (1 Jan 2000 to 1 Jan 2100); a picked day replaces it.
QCoro::Task<> pickDateInto(DateBox* box);

}  // namespace inventory_ui
