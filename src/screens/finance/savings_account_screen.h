#pragma once
// The savings account: the entries as the server keeps them, each with the balance after it, and
// the sheet that adds an entry. The balance is always the server's figure.
//
// Parts, by objectName: "SavingsAccountScreen", "savingsLoading", "savingsMessage" (the error or
// the empty text), "savingsList" (one painted card per entry; DisplayRole reads the card),
// "savingsAdd" (the floating button). The sheet: "savingsEntrySheet", "savingsTypeDeposit",
// "savingsTypeWithdrawal", "savingsTypePurchase", "savingsAmount", "savingsDate", "savingsNote",
// "savingsSheetError", "savingsCancel", "savingsSave".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace savings {
class EntriesModel;
}

class SavingsAccountScreen : public QWidget {
  Q_OBJECT
public:
  explicit SavingsAccountScreen(QWidget* parent = nullptr);
  ~SavingsAccountScreen() override;

  // Reads the entries again.
  QCoro::Task<> loadEntries();
  // Opens the add-entry sheet; reloads when an entry was stored.
  QCoro::Task<> showAddEntrySheet();

Q_SIGNALS:
  void loadFinished();

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void redraw();

  ui::LoadState<Json> state_;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* message_ = nullptr;
  QListView* list_ = nullptr;
  savings::EntriesModel* model_ = nullptr;
  QPushButton* add_ = nullptr;
  bool sheetOpen_ = false;
};

// The add-entry sheet over the page `context`. It checks what was typed, sends it once, stays
// open with what was typed when the server refuses, and answers true once the server stored the
// entry (false when it was closed without one).
QCoro::Task<bool> showSavingsEntrySheet(QWidget* context);
