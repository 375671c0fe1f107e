#pragma once
// Small pieces that the finance screens share.
#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ui/app_bar.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

namespace finance_look {

// Shows `back` only on a page pushed over another one (ui/app_bar.h).
using ui::showBackOnlyWhenPushed;

// The round 56-pixel "add" button that floats at the bottom right of a list page: a white plus
// on the theme's primary colour. `accessibleName` names it (and is its tooltip).
QPushButton* floatingAddButton(QWidget* page, const QString& accessibleName);
// Puts the floating button 24 pixels from the page's bottom-right corner, above the rest.
void placeFloatingButton(QWidget* page, QWidget* button);

// The extended floating button ("New Entry"): a plus and the text, white on the theme's primary.
QPushButton* floatingExtendedButton(QWidget* page, const QString& text);

// A summary card tinted in `colour`: its icon and label over the value, one line cut with an
// ellipsis. The value label is named `valueName`; set its text through summaryCardValue.
QWidget* summaryCard(const QString& label, const QColor& colour, const QString& icon, const QString& valueName,
                     QWidget* parent);
void setSummaryCardValue(QWidget* card, const QString& valueName, const QString& text);

// The centred empty view of a list: a large grey glyph (ui/icons.h), the title and the hint under it.
QWidget* emptyListView(const QString& name, const QString& icon, const QString& title, const QString& hint, QWidget* parent);

// The grey upper-case caption above a sheet's field ("AMOUNT").
QLabel* fieldCaption(const QString& text, QWidget* parent);



}  // namespace finance_look
