#pragma once
// A small yes/no dialog of the navigator: a title, a sentence and two buttons, "Cancel" and the
// confirming one. Answers true only when the confirming button was pressed; "Cancel", a click
// outside, Escape or the lack of a navigator answer false.
//
//   auto asking = ui::showConfirmDialog(this, {.title = "Delete Supplier?", .text = "Delete \"Ali\"?"});
//   const bool confirmed = co_await asking;
//   if (!confirmed) co_return;
//
// Parts, by objectName (`name`, "confirmDialog" unless set): "<name>", "<name>Title",
// "<name>Text", "<name>Cancel", "<name>Confirm".
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace ui {

struct ConfirmDialogOptions {
  QString title;
  QString text;
  QString confirmLabel = QStringLiteral("Delete");
  // The confirming button as red text (true) or as a raised button of the theme (false).
  bool redText = true;
  // The confirming button filled red (overrides redText).
  bool filledRed = false;
  QString name = QStringLiteral("confirmDialog");
  QString routeName = QStringLiteral("confirm_dialog");
};

QCoro::Task<bool> showConfirmDialog(QWidget* context, ConfirmDialogOptions options);
// The question of showConfirmDialog, to be asked later (the delete flow of a list page).
std::function<QCoro::Task<bool>()> confirming(QWidget* context, ConfirmDialogOptions options);

}  // namespace ui
