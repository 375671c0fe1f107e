#pragma once
// The small controls of the rental form and its item sheet: a dense outlined text field with its
// label inside, a drop-down that cuts long texts with an ellipsis, an on/off switch and the
// titled white card of the form's blocks.
#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace rental_form {

// Sets a font's size in pixels at the widget's logical DPI.
void setPixelSize(QFont& font, qreal px, const QWidget* widget);

// A text field with its label drawn inside its outline, above the text. The label is also the
// field's accessible name.
class CaptionLineEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit CaptionLineEdit(const QString& caption = {}, QWidget* parent = nullptr);
  void setCaption(const QString& caption);
  QString caption() const { return caption_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString caption_;
};

// A drop-down whose shown choice ends in an ellipsis when it is too long for the field.
class ElidingComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit ElidingComboBox(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// An on/off switch; its text names it for assistive technology (the label is drawn beside it).
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
public:
  explicit ToggleSwitch(const QString& name, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {44, 24}; }

protected:
  void paintEvent(QPaintEvent* event) override;
};

// A white card with a border and rounded corners, headed by a tinted glyph and a title; the
// body goes into body().
class FormCard : public QFrame {
  Q_OBJECT
public:
  FormCard(const QString& icon, const QString& title, QWidget* parent = nullptr);
  QVBoxLayout* body() const { return body_; }
  QLabel* titleLabel() const { return title_; }
  void setTitle(const QString& title);

private:
  void paintBadge();

  QString icon_;
  QLabel* badge_;
  QLabel* title_;
  QVBoxLayout* body_;
};

}  // namespace rental_form
