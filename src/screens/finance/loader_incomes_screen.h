#pragma once
// The loader incomes: the total income and net profit of all entries above one card per entry,
// with the form for a new entry, and edit and delete on each card.
//
// Parts, by objectName: "LoaderIncomesScreen", "loaderLoading", "loaderError" (an error view
// with "Retry"), "loaderContent", "loaderTotalIncome", "loaderTotalNet" (the summary values),
// "loaderEmpty", "loaderList" (painted cards; DisplayRole reads a card), "loaderCardEdit",
// "loaderCardDelete" (the buttons over the current or hovered card), "loaderNew".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/screen_helpers.h"

class ItemViewActions;
class QAbstractButton;
class QListView;
class QPushButton;
class QStackedWidget;

namespace loader_income {
class CardsModel;
}
namespace ui {
class ErrorView;
class ListView;
}

class LoaderIncomesScreen : public QWidget {
  Q_OBJECT
public:
  explicit LoaderIncomesScreen(QWidget* parent = nullptr);
  ~LoaderIncomesScreen() override;

  QCoro::Task<> load();
  // Opens the form (for `existing`, a copy of an entry, or a new entry); reloads after a save.
  QCoro::Task<> openForm(std::optional<Json> existing);
  // Asks, deletes and reloads.
  QCoro::Task<> deleteEntry(Json entry);

Q_SIGNALS:
  void loadFinished();

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void redraw();
  const Json* entryAt(const QModelIndex& index) const;

  ui::LoadState<Json> state_;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  ui::ErrorView* error_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* summary_ = nullptr;
  QWidget* empty_ = nullptr;
  ui::ListView* list_ = nullptr;
  loader_income::CardsModel* model_ = nullptr;
  ItemViewActions* actions_ = nullptr;
  QAbstractButton* edit_ = nullptr;
  QAbstractButton* delete_ = nullptr;
  QPushButton* new_ = nullptr;
};
