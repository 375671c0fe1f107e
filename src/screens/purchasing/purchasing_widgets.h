#pragma once
// Small widgets that the purchasing pages share.
#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace purchasing_ui {

// A card tinted with `colour` (8 % fill, 15 % border, radius 12): the glyph, the label in small
// bold letters and a value label, all in a column. `valueName` names the value label.
QWidget* tintedFigureCard(const QString& label, const QColor& colour, const QString& icon,
                          const QString& valueName, QLabel** value, QWidget* parent);

// Shows the app bar's back arrow only while the page is pushed as a page of its own (not when it
// is the content of the main frame).
void showBackOnlyWhenPushed(QWidget* page, QAbstractButton* back);


}  // namespace purchasing_ui
