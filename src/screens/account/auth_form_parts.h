#pragma once
// The pieces that the sign-in and sign-up pages share: a field with its label above it, the
// password field with its eye button, the red error box and the filled blue button that shows a
// spinner while its action runs.
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>

#include "ui/colours.h"

class QLabel;
class QLineEdit;

namespace ui {
class Spinner;
}

namespace auth_form {

// The blue of the sign-in and sign-up pages.
inline constexpr QColor kBlue = colours::blue600;

// A text field with a grey glyph at its start and `hint` as placeholder.
QLineEdit* textField(const QString& hint, const QString& icon, QWidget* parent);
// A password field (a lock at its start, the text hidden) with an eye button at its end that
// flips between hidden and shown; the eye is a crossed-out eye while the text is hidden and an open
// eye while it is shown. The eye's QAction is named `eyeName`; Alt+F8 on the field presses it.
QLineEdit* passwordField(const QString& hint, const QString& eyeName, QWidget* parent);
// The label (`text`) above the field, in one column.
QWidget* labelled(const QString& text, QWidget* field, QWidget* parent);

// A box with a pale red background, a light red border and corners of radius 10, holding an
// error glyph and the text in dark red; hidden while there is no text.
class ErrorBox : public QWidget {
  Q_OBJECT
public:
  explicit ErrorBox(QWidget* parent = nullptr);
  void setError(const std::optional<QString>& text);
  // The text shown; empty while hidden.
  QString text() const;

private:
  QLabel* text_;
};

// A filled blue button as wide as its column; while busy it is disabled and shows a small white
// spinner in place of its label (its accessible name stays the label).
class BusyButton : public QPushButton {
  Q_OBJECT
public:
  BusyButton(const QString& label, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QString label_;
  ui::Spinner* spinner_;
  bool busy_ = false;
};

// A link-like text button ("Sign Up", "Sign In"): blue, bold, no fill.
QPushButton* linkButton(const QString& text, QWidget* parent);

}  // namespace auth_form
