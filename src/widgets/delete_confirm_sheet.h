#pragma once
// The confirmation sheet shown before a rental, customer or item is deleted. It names the
// record, warns that the deletion cannot be undone and answers whether "Delete" was pressed; it
// deletes nothing itself.
//
//   // a rental: the default title and message
//   auto asking = showDeleteConfirmSheet(this, {.rentalNumber = number});
//   // a customer or an item: texts of its own
//   auto asking = showDeleteConfirmSheet(this, {.title = QStringLiteral("Delete Customer?"),
//                                               .itemName = name,
//                                               .message = text});
//   const bool confirmed = co_await asking;
//   if (!confirmed) co_return;
//
// Parts, by objectName: "deleteConfirmSheet", "deleteConfirmTitle", "deleteConfirmMessage",
// "deleteConfirmWarning", "deleteConfirmCancel", "deleteConfirmDelete".
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

struct DeleteConfirmOptions {
  std::optional<QString> title;         // absent: "Delete Rental?" (an empty text stays empty)
  std::optional<QString> itemName;     // the record's display name
  std::optional<QString> message;      // absent: built from the name
  std::optional<QString> rentalNumber;  // the name when itemName is absent
};

// The heading and the sentence the sheet shows for these options.
QString deleteConfirmTitle(const DeleteConfirmOptions& options);
QString deleteConfirmMessage(const DeleteConfirmOptions& options);

// Shows the sheet over the page `context` (its navigator, else the application-wide one) and
// answers true only when "Delete" was pressed: "Cancel", a click outside, Escape, dragging the
// sheet down or any other way of closing it answer false, as does the lack of a navigator.
QCoro::Task<bool> showDeleteConfirmSheet(QWidget* context, DeleteConfirmOptions options = {});

// The question of deleting a rental, customer or item, to be asked later (the delete flow of a
// list page): the sheet, then the PIN guard of `delete` with `pinMessage` and `pinTitle`; true
// when both let the deletion go ahead.
std::function<QCoro::Task<bool>()> askToDelete(QWidget* context, DeleteConfirmOptions options, QString pinMessage,
                                               QString pinTitle);
