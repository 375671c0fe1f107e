#include "widgets/cnic_input_rule.h"

#include <QLineEdit>

CnicInputRule* CnicInputRule::attach(QLineEdit* field, CnicOverflow overflow) {
  Q_ASSERT(field);
  return new CnicInputRule(field, overflow);
}

CnicInputRule::CnicInputRule(QLineEdit* field, CnicOverflow overflow)
    : QObject(field), field_(field), validator_(new CnicValidator(overflow, this)),
      lastText_(field->text()) {
  field->setValidator(validator_);
  // The line edit emits textEdited before textChanged, so lastText_ still holds the text before
  // the edit when textEdited arrives.
  connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text == lastText_) return;
    lastText_ = text;
    Q_EMIT edited(text);
  });
  connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { lastText_ = text; });
}

void CnicInputRule::setTextAsIs(const QString& text) {
  if (!field_) return;
  // Without the validator the text is taken as it stands, and the line edit counts it as valid
  // input, so the next edit by the user is checked (and, when refused, undone) as usual.
  field_->setValidator(nullptr);
  field_->setText(text);
  field_->setValidator(validator_);
}
