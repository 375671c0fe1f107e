#include "widgets/settings/settings_toggle_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/colours.h"
#include "widgets/settings/settings_look.h"

SettingsToggleRow::SettingsToggleRow(const QString& title, const QString& subtitle, const QString& icon,
                                     bool value, std::function<void(bool)> onChanged, QColor activeColor,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsToggleRow"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(settings_look::iconTile(icon, this));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* titleLabel = new QLabel(this);
  titleLabel->setTextFormat(Qt::PlainText);
  titleLabel->setText(title);
  titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(ui::hex(colours::grey900)));
  texts->addWidget(titleLabel);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("toggleRowSubtitle"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setText(subtitle);
  subtitle_->setWordWrap(true);
  subtitle_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::grey500)));
  texts->addWidget(subtitle_);
  layout->addLayout(texts, 1);
  toggle_ = new SettingsToggle(value, std::move(onChanged), activeColor, this);
  toggle_->setAccessibleName(title);
  layout->addWidget(toggle_);
}

QString SettingsToggleRow::subtitle() const { return subtitle_->text(); }
void SettingsToggleRow::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }
