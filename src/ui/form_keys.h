#pragma once
// The keys of a form: Ctrl+Enter saves it and Esc cancels it, as the shortcut reference lists. A
// form (a page, or the content of a sheet or dialog) names its save button and, when it has one,
// its cancel button; the program's keyboard shortcuts find the form the keyboard is in and press
// the button, so a key does exactly what a click does (nothing while the button is disabled, as
// during a save).
//
//   ui::setFormKeys(this, save_, cancel_);   // in the form's constructor
//   ui::setFormKeys(this, bar->saveButton(), bar->cancelButton());
//
// Without a cancel button, Esc closes the form's route.
#include <QAbstractButton>

class QAbstractItemView;
class QWidget;

namespace ui {

void setFormKeys(QWidget* form, QAbstractButton* save, QAbstractButton* cancel = nullptr);

// What Ctrl+Enter and Esc do inside the route content `content`, the keyboard focus at `focus`:
// the form holding the focus (else the first shown form of the content) takes the key. False
// when the content holds no form.
bool submitForm(QWidget* content, QWidget* focus);
bool cancelForm(QWidget* content, QWidget* focus);

// For a list whose entries are chosen (a picker, not a list of records to open): Space on the
// entry the keyboard is on chooses it, as Return does (the list's activated()).
void chooseWithSpace(QAbstractItemView* list);

}  // namespace ui
