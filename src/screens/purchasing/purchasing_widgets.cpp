/*
 * Builds a small tinted card and hands its value label back, so that the caller can fill in the
 * figure later.
 */
#include "screens/purchasing/purchasing_widgets.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/screen_helpers.h"

namespace purchasing_ui {

// `value` must point to a pointer the caller owns: it is written without a check. The label starts
// empty and belongs to the card, so it must not be used once the card is gone.
QWidget* tintedFigureCard(const QString& label, const QColor& colour, const QString& icon,
                          const QString& valueName, QLabel** value, QWidget* parent) {
  auto* card = new QWidget(parent);
  const QString name = valueName + QStringLiteral("Card");
  card->setObjectName(name);
  card->setAttribute(Qt::WA_StyledBackground);
  // The selector is the card's own object name, so the labels inside get neither the fill nor the
  // border. Alpha 20 of 255 is about 8 %, 38 about 15 %.
  card->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2,%3,%4,20); border: 1px solid rgba(%2,%3,%4,38);"
                                     " border-radius: 12px; }")
                          .arg(name)
                          .arg(colour.red())
                          .arg(colour.green())
                          .arg(colour.blue()));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(4);
  auto* glyph = new QLabel(card);
  glyph->setPixmap(ui::iconPixmap(icon, colour, 22));
  column->addWidget(glyph);
  column->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(colour.name()), card));
  *value = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey900)), card);
  (*value)->setObjectName(valueName);
  (*value)->setAccessibleDescription(label);
  column->addWidget(*value);
  return card;
}

}  // namespace purchasing_ui
