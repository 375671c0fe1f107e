#pragma once
// The explanatory box at the top of a settings page: a diagonal tint of `color` (8 % at the top
// left to 15 % at the bottom right), a 4-pixel left border in `color`, the icon, the bold title
// and the explanation. 20 pixels below it. No interaction.
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

class SettingsInfoBox : public QWidget {
  Q_OBJECT
public:
  SettingsInfoBox(const QString& title, const QString& text, const QString& icon,
                  const QColor& color, QWidget* parent = nullptr);

  QString title() const;
  QString text() const;
  void setTexts(const QString& title, const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
  QLabel* title_;
  QLabel* text_;
};
