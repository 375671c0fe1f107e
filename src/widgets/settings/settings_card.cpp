#include "widgets/settings/settings_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "widgets/settings/settings_look.h"

SettingsCard::SettingsCard(const QString& title, const QString& icon, std::optional<int> count,
                           const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 16);
  outer->setSpacing(0);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("settingsCardBody"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral(
      "QWidget#settingsCardBody { background: white; border: 1px solid %1; border-radius: 12px; }").arg(ui::hex(colours::grey200)));
  outer->addWidget(card);

  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(16, 14, 16, 12);
  header->setSpacing(10);
  auto* glyph = new QLabel(card);
  glyph->setPixmap(ui::iconPixmap(icon, settings_look::kAccent, 20));
  header->addWidget(glyph);
  title_ = new QLabel(card);
  title_->setObjectName(QStringLiteral("settingsCardTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setText(title);
  title_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(ui::hex(colours::grey900)));
  header->addWidget(title_);
  if (count) {
    pill_ = new QLabel(card);
    pill_->setObjectName(QStringLiteral("settingsCardCount"));
    pill_->setTextFormat(Qt::PlainText);
    pill_->setText(QString::number(*count));
    pill_->setStyleSheet(QStringLiteral(
        "QLabel { color: %1; background: %2; border-radius: 9px; padding: 1px 8px;"
        " font-size: 12px; font-weight: 600; }").arg(ui::hex(colours::indigo600), ui::hex(colours::indigo50)));
    header->addWidget(pill_);
  }
  header->addStretch();
  layout->addLayout(header);
  auto* rule = new QWidget(card);
  rule->setFixedHeight(2);
  rule->setAttribute(Qt::WA_StyledBackground);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(ui::hex(colours::grey100)));
  layout->addWidget(rule);
  rows_ = new QVBoxLayout();
  rows_->setContentsMargins(8, 8, 8, 0);
  rows_->setSpacing(4);
  layout->addLayout(rows_);
  for (QWidget* child : children) addRow(child);
}

QString SettingsCard::title() const { return title_->text(); }

QString SettingsCard::countText() const { return pill_ ? pill_->text() : QString(); }

void SettingsCard::addRow(QWidget* row) { rows_->addWidget(row); }
