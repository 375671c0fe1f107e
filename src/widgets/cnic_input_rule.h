#pragma once
// Puts the CNIC input rule on a QLineEdit. Every edit the user makes (typing, deleting, pasting,
// cutting, dropping) passes through the rule; text the program puts in with setTextAsIs does not.
#include <QObject>
#include <QPointer>

#include "utils/cnic_formatter.h"

class QLineEdit;

class CnicInputRule : public QObject {
  Q_OBJECT
public:
  // Attaches the rule to the field; the rule is a child of the field and lives as long as it.
  static CnicInputRule* attach(QLineEdit* field, CnicOverflow overflow);

  CnicOverflow overflow() const { return validator_->overflow(); }
  QLineEdit* field() const { return field_; }

  // Puts text into the field as it stands, without the rule (a prefill, a scanned number, a
  // looked-up record). Emits no edited().
  void setTextAsIs(const QString& text);

Q_SIGNALS:
  // After an edit by the user that changed the field's text; text is the field's new text.
  // An edit the rule refused, or one whose result equals the text before it, emits nothing.
  void edited(const QString& text);

private:
  CnicInputRule(QLineEdit* field, CnicOverflow overflow);

  QPointer<QLineEdit> field_;
  CnicValidator* validator_;
  QString lastText_;
};
