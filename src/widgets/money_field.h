#pragma once
// A text field for an amount of money: a fixed grey prefix ("Rs ") drawn inside the field before
// the text. The prefix is not part of text().
#include <QLineEdit>

class MoneyField : public QLineEdit {
  Q_OBJECT
public:
  explicit MoneyField(const QString& prefix = QStringLiteral("Rs "), QWidget* parent = nullptr);
  QString prefix() const { return prefix_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString prefix_;
};
