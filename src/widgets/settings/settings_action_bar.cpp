#include "widgets/settings/settings_action_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/spinner.h"

SettingsActionBar::SettingsActionBar(bool saving, std::function<void()> onCancel, std::function<void()> onReset,
                                     std::function<void()> onSave, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsActionBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 22, 0, 0);  // the rule, then 20 pixels
  layout->setSpacing(12);
  if (onReset) {
    reset_ = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    reset_->setObjectName(QStringLiteral("resetButton"));
    reset_->setIcon(ui::icon(QStringLiteral("refresh"), QColor(0x6B, 0x72, 0x80), 16));
    reset_->setCursor(Qt::PointingHandCursor);
    reset_->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: %1; font-size: 14px; padding: 10px 8px; }"
        "QPushButton:hover { color: %2; } QPushButton:focus { text-decoration: underline; }"
        "QPushButton:disabled { color: %3; }").arg(ui::hex(colours::grey500), ui::hex(colours::grey700), ui::hex(colours::grey300)));
    connect(reset_, &QPushButton::clicked, this, [this, cb = std::move(onReset)] { if (!saving_) cb(); });
    layout->addWidget(reset_);
  }
  layout->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(cancel_, QStringLiteral(
      "QPushButton { background: white; border: 1px solid %1; border-radius: 10px; color: %2;"
      " font-size: 14px; padding: 10px 20px; } QPushButton:focus { border-color: @primary; }"
      "QPushButton:disabled { color: %3; }").arg(ui::hex(colours::grey300), ui::hex(colours::grey500), ui::hex(colours::grey300)));
  connect(cancel_, &QPushButton::clicked, this, [this, cb = std::move(onCancel)] { if (!saving_ && cb) cb(); });
  layout->addWidget(cancel_);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("saveButton"));
  save_->setCursor(Qt::PointingHandCursor);
  save_->setMinimumWidth(150);
  save_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the spinner's layout must not widen it
  auto* saveLayout = new QHBoxLayout(save_);
  saveLayout->setContentsMargins(16, 0, 0, 0);
  spinner_ = new ui::Spinner(save_, 16, Qt::white, 2);
  saveLayout->addWidget(spinner_);
  saveLayout->addStretch();
  connect(save_, &QPushButton::clicked, this, [this, cb = std::move(onSave)] { if (!saving_ && cb) cb(); });
  layout->addWidget(save_);
  saving_ = !saving;
  setSaving(saving);
  // Ctrl+Enter saves the page and Esc cancels it, as the two buttons do.
  ui::setFormKeys(this, save_, cancel_);
}

void SettingsActionBar::setSaving(bool saving) {
  if (saving == saving_) return;
  saving_ = saving;
  if (reset_) reset_->setEnabled(!saving);
  cancel_->setEnabled(!saving);
  save_->setEnabled(!saving);
  spinner_->setVisible(saving);
  // While saving, the text moves right to leave the spinner its place.
  ui::setThemedStyleSheet(save_, QStringLiteral(
      "QPushButton { background: @primary; border: none; border-radius: 10px; color: white; font-size: 14px;"
      " font-weight: 600; padding: 10px 20px 10px %1px; } QPushButton:focus { border: 2px solid #312E81; }"
      "QPushButton:disabled { background: @primaryLight; color: white; }").arg(saving ? 44 : 20));
  if (saving) {
    save_->setIcon({});
    save_->setText(QStringLiteral("Saving..."));
    save_->setAccessibleName(QStringLiteral("Saving..."));
  } else {
    save_->setIcon(ui::icon(QStringLiteral("save"), Qt::white, 16));
    save_->setText(QStringLiteral("Save Changes"));
    save_->setAccessibleName(QStringLiteral("Save Changes"));
  }
}

void SettingsActionBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, 0, width(), 2), QColor(0xF3, 0xF4, 0xF6));
}
