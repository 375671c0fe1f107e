#pragma once
// The input rule of CNIC fields: whatever is typed or pasted, the field holds only the digits of
// the identity-card number, at most 13, grouped 5-7-1 with dashes (35202-1234567-1), with the
// caret at the end. Two variants differ only in what an edit that would give more than 13
// digits does: the rental form refuses it, the customer form keeps the first 13 digits.
#include <QString>
#include <QValidator>
#include <optional>

// What happens to an edit that would leave more than 13 digits.
enum class CnicOverflow {
  Refuse,    // the field keeps its previous text and caret (rental form)
  Truncate,  // the digits after the 13th are dropped and the edit goes through (customer form)
};

// A field's text with its selection; a caret alone is an empty selection (start == end).
struct CnicEditValue {
  QString text;
  int selectionStart = 0;
  int selectionEnd = 0;

  static CnicEditValue withCaretAtEnd(const QString& text) {
    return {text, int(text.size()), int(text.size())};
  }
  friend bool operator==(const CnicEditValue&, const CnicEditValue&) = default;
};

class CnicInputFormatter {
public:
  static constexpr int kDigits = 13;

  explicit CnicInputFormatter(CnicOverflow overflow) : overflow_(overflow) {}
  CnicOverflow overflow() const { return overflow_; }

  // The value the field takes when an edit turns oldValue into newValue.
  CnicEditValue formatEditUpdate(const CnicEditValue& oldValue, const CnicEditValue& newValue) const;

  // The formatted form of a text under the given rule, or nothing when the rule refuses it.
  static std::optional<QString> format(const QString& text, CnicOverflow overflow);
  // The ASCII digits 0 to 9 of a text, in order.
  static QString digitsOf(const QString& text);
  // Digits written 5-7-1: a dash in front of the 6th and of the 13th digit, where they exist.
  static QString groupDigits(const QString& digits);

private:
  CnicOverflow overflow_;
};

// The same rule as a QValidator for a QLineEdit. A refused edit answers Invalid, so the line
// edit undoes it and keeps its previous text, caret and selection.
class CnicValidator : public QValidator {
  Q_OBJECT
public:
  explicit CnicValidator(CnicOverflow overflow, QObject* parent = nullptr)
      : QValidator(parent), overflow_(overflow) {}
  CnicOverflow overflow() const { return overflow_; }
  State validate(QString& input, int& pos) const override;

private:
  CnicOverflow overflow_;
};
