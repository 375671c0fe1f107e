#pragma once
// The colour theme picker: the five themes as cards, each drawn in its own colours; a click
// applies the theme at once everywhere and stores it for the next start. The cards are one
// choice: assistive technology reads them as radio buttons, the current theme's checked. The page itself follows
// the current theme (background, header tile, "Current theme: ").
#include <QAbstractButton>
#include <QWidget>

#include "theme/app_theme.h"

class QLabel;
namespace ui {
class ChoiceGroup;
}

class ThemeCard : public QAbstractButton {
  Q_OBJECT
public:
  explicit ThemeCard(const AppTheme& theme, QWidget* parent = nullptr);
  const AppTheme& theme() const { return theme_; }
  bool isSelected() const;
  QSize sizeHint() const override { return {260, 150}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  AppTheme theme_;
};

class ThemePickerScreen : public QWidget {
  Q_OBJECT
public:
  explicit ThemePickerScreen(QWidget* parent = nullptr);
  QString currentThemeText() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void themeChanged();
  QLabel* current_;
  QWidget* tile_;
  QAbstractButton* back_;
  ui::ChoiceGroup* themes_ = nullptr;
};
