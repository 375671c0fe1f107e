#pragma once
// The loader incomes: the total income and net profit of all entries above one card per entry
// (a ui::ListPage over their compact records), with the form for a new entry, and edit and delete
// on each card.
//
// Parts, by objectName: "LoaderIncomesScreen", "loaderLoading", "loaderError" (an error view
// with "Retry"), "loaderContent", "loaderTotalIncome", "loaderTotalNet" (the summary values),
// "loaderEmpty", "loaderList" (painted cards; DisplayRole reads a card; each card offers the
// actions "Edit <vehicle>, <date>" and "Delete <vehicle>, <date>", Enter edits the current card
// and Delete deletes it), "loaderNew".
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/list_page.h"

class QWidget;

class LoaderIncomesScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit LoaderIncomesScreen(QWidget* parent = nullptr);

  // Opens the form (for `existing`, a copy of an entry, or a new entry); reloads after a save.
  // Asks, deletes and reloads.
  QCoro::Task<> deleteEntry(Json entry);

protected:
  void showSummary(const RecordSet& entries, int shown) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QWidget* summary_ = nullptr;
};
