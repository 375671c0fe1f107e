#pragma once
// A labelled switch: icon tile, title over a smaller grey subtitle, then a SettingsToggle. Only
// the switch reacts; it reports onChanged(!value) and shows what the page sets (setValue).
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "widgets/settings/settings_toggle.h"

class QLabel;

class SettingsToggleRow : public QWidget {
  Q_OBJECT
public:
  SettingsToggleRow(const QString& title, const QString& subtitle, const QString& icon, bool value,
                    std::function<void(bool)> onChanged, QColor activeColor = QColor(0x4F, 0x46, 0xE5),
                    QWidget* parent = nullptr);

  SettingsToggle* toggle() const { return toggle_; }
  bool value() const { return toggle_->value(); }
  void setValue(bool value) { toggle_->setValue(value); }
  QString subtitle() const;
  void setSubtitle(const QString& subtitle);

private:
  SettingsToggle* toggle_;
  QLabel* subtitle_;
};
