#pragma once
// A labelled text field: a heading row (a 42x42 gradient tile with a white icon, then the label)
// and, 8 pixels below, the field indented to line up with the label. One line gives a
// QLineEdit, more a QPlainTextEdit of that many lines. The field is the page's text holder: the
// page fills it when it loads (setText) and reads it when it saves (text). Nothing is reported
// while typing.
#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class SettingsTextRow : public QWidget {
  Q_OBJECT
public:
  enum class Keyboard { Text, Number };
  SettingsTextRow(const QString& label, const QString& icon, const QString& text, const QString& hint,
                  int maxLines = 1, Keyboard keyboard = Keyboard::Text, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  // The field (a QLineEdit or a QPlainTextEdit).
  QWidget* field() const;

private:
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* block_ = nullptr;
};
