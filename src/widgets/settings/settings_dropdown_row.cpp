#include "widgets/settings/settings_dropdown_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "theme/app_style.h"
#include "ui/colours.h"
#include "widgets/settings/settings_look.h"

SettingsDropdownRow::SettingsDropdownRow(const QString& label, const QString& icon, const QString& value,
                                         const QStringList& options,
                                         std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("SettingsDropdownRow"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(settings_look::iconTile(icon, this));
  auto* text = new QLabel(this);
  text->setTextFormat(Qt::PlainText);
  text->setText(label);
  text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(ui::hex(colours::grey900)));
  layout->addWidget(text, 1);
  combo_ = new QComboBox(this);
  combo_->setFixedWidth(200);
  combo_->setAccessibleName(label);
  combo_->addItems(options);
  combo_->setCurrentIndex(int(options.indexOf(value)));  // -1: no choice shown
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    if (onChanged_) onChanged_(combo_->itemText(index));
  });
  layout->addWidget(combo_);
}

QString SettingsDropdownRow::shownValue() const { return combo_->currentIndex() < 0 ? QString() : combo_->currentText(); }
