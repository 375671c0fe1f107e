#pragma once
// Icons inside text fields.
//
//   ui::addFieldIcon(search, ui::icon("search", grey, 18));         // decorative: painted only
//   QAction* clear = search->addAction(closeIcon, QLineEdit::TrailingPosition);
//   ui::nameFieldAction(search, clear, "Clear search");              // a button, read by its name
//   ui::letFieldActionTakeFocus(date, pick);    // ... that Tab reaches, as the keyboard's own
//   ui::bindRevealKey(password, eye);       // Alt+F8 on the field shows or hides its text
//
// QLineEdit::addAction makes a small button for every icon, which assistive technology lists as
// a control without a name; a decorative icon is painted by the field instead and is not listed.
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QString>

class QAction;

namespace ui {

// Paints `icon` at the field's leading (or trailing) edge and keeps the text clear of it.
void addFieldIcon(QLineEdit* edit, const QIcon& icon, QLineEdit::ActionPosition position = QLineEdit::LeadingPosition,
                  int size = 18);

// Gives the button of an action added with QLineEdit::addAction its name (and tooltip).
void nameFieldAction(QLineEdit* edit, QAction* action, const QString& name);

// Makes the button of an action added with QLineEdit::addAction (mouse only as Qt makes it) a stop
// of Tab right after its field, ringed while it has the keyboard; Space or Enter triggers the
// action, as a click does.
void letFieldActionTakeFocus(QLineEdit* edit, QAction* action);

// The key that shows or hides the text of a password or PIN field. The show/hide button at the
// field's end is there for the mouse: Tab passes it by, so the field itself takes the key.
QKeySequence revealKey();
// Alt+F8 triggers `toggle` while `field` has the keyboard focus; the field's accessible
// description tells of the key. One toggle may serve several fields.
void bindRevealKey(QLineEdit* field, QAction* toggle);
// The toggle's tooltip: its text and the key ("Show password (Alt+F8)").
QString revealKeyTip(const QString& text);

}  // namespace ui
