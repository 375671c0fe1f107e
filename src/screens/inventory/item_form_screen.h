#pragma once
// The item form: a full page (inside the desktop form frame) that creates an item on the server
// or hands an edit of one to the items repository, whose sync queue carries it to the server.
//
// Parts, by objectName: "itemFormTitle", "itemName", "itemDailyRent", "itemQuantity",
// "itemPurchasePrice", "itemStatus" (a QComboBox), "itemDescription", "itemSave".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class Spinner;
}

class ItemFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit ItemFormScreen(std::optional<Json> item = std::nullopt, QWidget* parent = nullptr);

  bool isSaving() const { return saving_; }
  QCoro::Task<> save();

  // Where the queued edit `entryId` stands after the running pass and one more: the server has
  // it, it still waits in the queue, or the server refused it (with its message).
  struct EditState {
    enum { Synced, Pending, Refused } state = Pending;
    QString refusal;  // what a user reads of the refusal
  };
  static QCoro::Task<EditState> editState(qint64 entryId);

Q_SIGNALS:
  // After each save attempt has ended, while the page is shown.
  void saveFinished();

private:
  void build();
  void updateBusy();

  std::optional<Json> item_;
  QLineEdit* name_ = nullptr;
  QLineEdit* rent_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  QLineEdit* price_ = nullptr;
  QComboBox* status_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
  bool saving_ = false;
};

// Pushes the item form for `item` (none: a new item) and answers true when it saved.
QCoro::Task<bool> showItemFormSheet(QWidget* context, std::optional<Json> item);
