#include "widgets/settings/settings_text_row.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/colours.h"
#include "ui/screen_helpers.h"
#include "widgets/settings/settings_look.h"
#include "theme/app_style.h"

SettingsTextRow::SettingsTextRow(const QString& label, const QString& icon, const QString& text,
                                 const QString& hint, int maxLines, Keyboard keyboard, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsTextRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 10, 8, 10);
  layout->setSpacing(8);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  head->addWidget(ui::gradientIconTile(icon, 42, this));
  auto* labelText = new QLabel(this);
  labelText->setTextFormat(Qt::PlainText);
  labelText->setText(label);
  labelText->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(ui::hex(colours::grey900)));
  head->addWidget(labelText, 1);
  layout->addLayout(head);
  auto* fieldRow = new QHBoxLayout();
  fieldRow->setContentsMargins(54, 0, 0, 0);
  if (maxLines <= 1) {
    line_ = new QLineEdit(this);
    line_->setPlaceholderText(hint);
    line_->setText(text);
    line_->setAccessibleName(label);
    if (keyboard == Keyboard::Number) line_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui::setThemedStyleSheet(line_, settings_look::fieldStyle(QStringLiteral("QLineEdit")));
    fieldRow->addWidget(line_);
  } else {
    block_ = new QPlainTextEdit(this);
    block_->setPlaceholderText(hint);
    block_->setPlainText(text);
    block_->setAccessibleName(label);
    block_->setTabChangesFocus(true);
    ui::setThemedStyleSheet(block_, settings_look::fieldStyle(QStringLiteral("QPlainTextEdit")));
    const int lineHeight = QFontMetrics(block_->font()).lineSpacing();
    block_->setFixedHeight(lineHeight * maxLines + 22);
    fieldRow->addWidget(block_);
  }
  layout->addLayout(fieldRow);
}

QString SettingsTextRow::text() const { return line_ ? line_->text() : block_->toPlainText(); }

void SettingsTextRow::setText(const QString& text) {
  if (line_) {
    line_->setText(text);
  } else {
    block_->setPlainText(text);
  }
}

QWidget* SettingsTextRow::field() const { return line_ ? static_cast<QWidget*>(line_) : block_; }
