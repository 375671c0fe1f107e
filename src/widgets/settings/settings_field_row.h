#pragma once
// One entry of a configurable list: icon tile, the editable label (its hint is the entry's
// label), then the Required/Optional group (when offered) and the Shown/Hidden group, each a word
// and a SettingsToggle in a right-aligned area 110 pixels wide. The row's own state is its label
// text and the hover shade. Assistive technology reads the controls with the entry's label:
// "Label: Reports", "Shown: Reports", "Required: Reports".
//
// setLabel follows the rule of a rebuilt row: a new label that differs from the previous one
// replaces the text only when the text differs from it, so echoing what the user typed leaves
// the cursor and selection alone, while a reload shows the new labels.
#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "widgets/settings/settings_toggle.h"

class QLabel;
class QLineEdit;

class SettingsFieldRow : public QWidget {
  Q_OBJECT
public:
  SettingsFieldRow(const QString& icon, const QString& label, bool shown, bool required,
                   std::function<void(const QString&)> onLabelChanged, std::function<void(bool)> onShownChanged,
                   std::function<void(bool)> onRequiredChanged, bool showRequiredToggle,
                   QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setShown(bool shown);
  void setRequired(bool required);

  QLineEdit* labelField() const { return field_; }
  SettingsToggle* shownToggle() const { return shownToggle_; }
  SettingsToggle* requiredToggle() const { return requiredToggle_; }  // null when not offered
  QString shownWord() const;
  QString requiredWord() const;
  bool hovered() const { return hovered_; }

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* toggleGroup(const QString& word, bool value, const QColor& colour, std::function<void(bool)> onChanged,
                       QLabel** wordLabel, SettingsToggle** toggle);
  static void paintWord(QLabel* label, const QString& word, bool on, const QColor& colour);
  void nameControls();

  QString label_;
  QLineEdit* field_;
  QLabel* shownWord_ = nullptr;
  QLabel* requiredWord_ = nullptr;
  SettingsToggle* shownToggle_ = nullptr;
  SettingsToggle* requiredToggle_ = nullptr;
  bool hovered_ = false;
  qreal shade_ = 0;  // 0 transparent, 1 the hover colour; animated
  QVariantAnimation hoverAnimation_;
};
