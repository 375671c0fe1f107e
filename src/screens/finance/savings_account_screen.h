#pragma once
// The savings account: the entries as the server keeps them, each with the balance after it (a
// ui::ListPage over their compact records), and the sheet that adds an entry. The balance is
// always the server's figure.
//
// Parts, by objectName: "SavingsAccountScreen", "savingsLoading", "savingsMessage" (the error or
// the empty text), "savingsList" (one painted card per entry; DisplayRole reads the card),
// "savingsAdd" (the floating button). The sheet: "savingsEntrySheet", "savingsTypeDeposit",
// "savingsTypeWithdrawal", "savingsTypePurchase", "savingsAmount", "savingsDate", "savingsNote",
// "savingsSheetError", "savingsCancel", "savingsSave".
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "ui/list_page.h"

class SavingsAccountScreen : public ui::ListPage {
  Q_OBJECT
public:
  explicit SavingsAccountScreen(QWidget* parent = nullptr);

  // Reads the entries again.
  QCoro::Task<> loadEntries();
  // Opens the add-entry sheet; reloads when an entry was stored.
  QCoro::Task<> showAddEntrySheet();

private:
  bool sheetOpen_ = false;
};

// The add-entry sheet over the page `context`. It checks what was typed, sends it once, stays
// open with what was typed when the server refuses, and answers true once the server stored the
// entry (false when it was closed without one).
QCoro::Task<bool> showSavingsEntrySheet(QWidget* context);
