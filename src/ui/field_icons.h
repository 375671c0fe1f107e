#pragma once
// Icons inside text fields.
//
//   ui::addFieldIcon(search, ui::icon("search", grey, 18));         // decorative: painted only
//   QAction* clear = search->addAction(closeIcon, QLineEdit::TrailingPosition);
//   ui::nameFieldAction(search, clear, "Clear search");              // a button, read by its name
//
// QLineEdit::addAction makes a small button for every icon, which assistive technology lists as
// a control without a name; a decorative icon is painted by the field instead and is not listed.
#include <QIcon>
#include <QLineEdit>
#include <QString>

class QAction;

namespace ui {

// Paints `icon` at the field's leading (or trailing) edge and keeps the text clear of it.
void addFieldIcon(QLineEdit* edit, const QIcon& icon, QLineEdit::ActionPosition position = QLineEdit::LeadingPosition,
                  int size = 18);

// Gives the button of an action added with QLineEdit::addAction its name (and tooltip).
void nameFieldAction(QLineEdit* edit, QAction* action, const QString& name);

}  // namespace ui
