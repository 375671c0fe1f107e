#pragma once
// The keyboard-shortcut reference: a read-only dialog listing key combinations in five titled
// sections (a fixed table). Opened by Ctrl+Shift+K and F1, the title bar's keyboard button and
// the Help menu's "Keyboard Shortcuts". A click outside it, Escape, the header's cross and
// "Close" close it.
//
// Parts, by objectName: "shortcutsDialog", "shortcutsBody" (the scroll area), one
// "shortcutsSection" per section with its "shortcutsSectionTitle", "shortcutKeyChip" per row,
// "shortcutsHeaderClose", "shortcutsClose".
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace ui {
class Navigator;
}

struct ShortcutRow {
  QString keys;    // the combination as shown ("Ctrl + D")
  QString action;  // what it is described as doing
};

struct ShortcutSection {
  QString title;
  QList<ShortcutRow> rows;
};

// The table, sections and rows in order.
const QList<ShortcutSection>& shortcutTable();

class ShortcutsDialog : public QWidget {
  Q_OBJECT
public:
  explicit ShortcutsDialog(QWidget* parent = nullptr);

private:
  QWidget* section(const ShortcutSection& section);
  QWidget* keyChip(const QString& keys);
};

// Opens the reference on the navigator; completes, without a value, when it closes.
QCoro::Task<> showShortcutsDialog(ui::Navigator& navigator);
