/*
 * Builds the small widgets that finance pages share and styles them in one place. The functions
 * keep no state: each builder returns a widget parented to the page or parent it was given, and
 * the caller connects clicks and fills in values. The floating buttons sit outside any layout, so
 * the page has to position them itself with placeFloatingButton(). A summary card starts with an
 * empty value, which setSummaryCardValue() later finds by object name.
 */
#include "screens/finance/finance_look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/elided_label.h"

#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/confirm_dialog.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"

namespace finance_look {

// The 28-pixel radius is half of the fixed 56-pixel side, which makes the button a circle; change
// the two together.
QPushButton* floatingAddButton(QWidget* page, const QString& accessibleName) {
  auto* button = new QPushButton(page);
  button->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 26));
  button->setIconSize(QSize(26, 26));
  button->setFixedSize(56, 56);
  button->setToolTip(accessibleName);
  button->setAccessibleName(accessibleName);
  button->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(button, QStringLiteral("QPushButton { background: @primary; border: none; border-radius: 28px; }"
                                                 "QPushButton:hover { background: @primaryDark; }"
                                                 "QPushButton:focus { border: 2px solid %1; }").arg(ui::hex(colours::grey900)));
  return button;
}

// Works from the sizes at the time of the call, so a page must call it again whenever it is
// resized. On an 800 by 600 page, a 56-pixel button lands at x = 800 - 56 - 24 = 720 and y = 600 -
// 56 - 24 = 520.
void placeFloatingButton(QWidget* page, QWidget* button) {
  if (!page || !button) return;
  button->move(page->width() - button->width() - 24, page->height() - button->height() - 24);
  button->raise();
}

QPushButton* floatingExtendedButton(QWidget* page, const QString& text) {
  auto* button = new QPushButton(text, page);
  button->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 20));
  button->setIconSize(QSize(20, 20));
  button->setFixedHeight(52);
  button->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(button, QStringLiteral("QPushButton { background: @primary; color: white; border: none; border-radius: 16px;"
                                                 " padding: 0 22px 0 18px; font-size: 15px; font-weight: 600; }"
                                                 "QPushButton:hover { background: @primaryDark; }"
                                                 "QPushButton:focus { border: 2px solid %1; }").arg(ui::hex(colours::grey900)));
  // No layout sizes this button, so it takes its width from the text, icon and padding here. It
  // has to follow the styling, and placeFloatingButton() depends on the resulting width.
  button->adjustSize();
  return button;
}

// `valueName` also becomes part of a style sheet id selector, so it must be a plain identifier
// without spaces. The selector keeps the tint and border on the card itself and off the labels
// inside it.
QWidget* summaryCard(const QString& label, const QColor& colour, const QString& icon, const QString& valueName,
                     QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(valueName + QStringLiteral("Card"));
  card->setAttribute(Qt::WA_StyledBackground);
  QColor tint = colour;
  tint.setAlphaF(0.08);
  QColor edge = colour;
  edge.setAlphaF(0.22);
  // HexArgb keeps the alpha that a plain name() would drop: 0.08 becomes the leading 14 and 0.22
  // the leading 38 of the colour.
  card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                          .arg(card->objectName(), tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  auto* glyph = new QLabel(card);
  glyph->setPixmap(ui::iconPixmap(icon, colour, 26));
  row->addWidget(glyph);
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  column->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 12.5px; font-weight: 600;").arg(ui::hex(colours::grey600)), card));
  auto* value = new ui::ElidedLabel(QString(), card);
  value->setObjectName(valueName);
  // Read as the figure it shows, with its caption as what it is.
  value->setAccessibleDescription(label);
  value->setStyleSheet(QStringLiteral("color: %1; font-size: 19px; font-weight: 700;").arg(colour.name()));
  column->addWidget(value);
  row->addLayout(column, 1);
  return card;
}

// A null card or an unknown name is ignored. Pass the same `valueName` as to summaryCard(), not
// the card's own name, which ends in "Card".
void setSummaryCardValue(QWidget* card, const QString& valueName, const QString& text) {
  if (auto* l = card ? card->findChild<QLabel*>(valueName) : nullptr) l->setText(text);
}

QWidget* emptyListView(const QString& name, const QString& icon, const QString& title, const QString& hint, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 40, 0, 40);
  column->setSpacing(8);
  auto* glyph = new QLabel(box);
  glyph->setObjectName(name + QStringLiteral("Glyph"));
  glyph->setPixmap(ui::iconPixmap(icon, QColor(0xD1, 0xD5, 0xDB), 56));
  glyph->setAlignment(Qt::AlignCenter);
  column->addWidget(glyph);
  auto* t = ui::plainLabel(title, QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey700)), box);
  t->setObjectName(name + QStringLiteral("Title"));
  t->setAlignment(Qt::AlignCenter);
  column->addWidget(t);
  auto* h = ui::plainLabel(hint, QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey500)), box);
  h->setAlignment(Qt::AlignCenter);
  column->addWidget(h);
  // The stretch takes the spare height, so the texts stay together 40 pixels below the top.
  column->addStretch(1);
  return box;
}

// Shows the text exactly as given; the caller writes it in capitals.
QLabel* fieldCaption(const QString& text, QWidget* parent) {
  return ui::plainLabel(text,
                        QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;").arg(ui::hex(colours::grey500)),
                        parent);
}



}  // namespace finance_look
