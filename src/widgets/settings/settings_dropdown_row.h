#pragma once
// A labelled choice among fixed texts: icon tile, label, then a 200-pixel dropdown. Each option
// shows as its own text and is its own value. A pick shows at once and calls onChanged(option);
// a value that is not among the options shows no choice until one is picked.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;

class SettingsDropdownRow : public QWidget {
  Q_OBJECT
public:
  SettingsDropdownRow(const QString& label, const QString& icon, const QString& value,
                      const QStringList& options, std::function<void(const QString&)> onChanged,
                      QWidget* parent = nullptr);

  QComboBox* comboBox() const { return combo_; }
  // The choice shown; empty when none.
  QString shownValue() const;

private:
  QComboBox* combo_;
  std::function<void(const QString&)> onChanged_;
};
