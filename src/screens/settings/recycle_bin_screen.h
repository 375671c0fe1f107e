#pragma once
// The recycle bin: the deleted items and rentals the server still holds, one tab each, with
// "Restore" and "Delete Forever" on every card. Each tab loads, fails and reloads on its own; its
// title counts the entries it holds. "Delete Forever" passes the PIN guard with `delete` and asks
// for confirmation; a card's buttons are off while its request runs; an entry whose id names no
// record offers no action and its card says why ("binRefusal").
//
// Parts, by objectName: "recycleTabs" (a QTabWidget), and per type ("items", "rentals"):
// "<type>Loading", "<type>Error" (with "<type>ErrorText", "<type>Retry"), "<type>Empty",
// "<type>List" (a QScrollArea of "binCard" widgets with "binName", "binDeleted", "binRefusal"
// when the entry offers no action, "binRestore", "binDeleteForever"); the dialog
// "forceDeleteDialog" with "dialogCancel" and "dialogConfirm".
#include <QDate>
#include <QWidget>
#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace recycle_bin_ui {
// The deletion date: empty for an empty text; the date before the first "T" (or before a blank)
// as "5 Mar 2024"; the whole text when that cannot be read.
QString formatDeletedAt(const QString& deletedAt);
// The card's name: `name`, "Unknown" when missing or null.
QString entryName(const Json& entry);
// The entry's id: a JSON integer that fits, or a JSON number without a fraction (3.0 is 3) up
// to 2^53; nothing otherwise (1.9 is no record, nor is 2^64-1, "3" or a missing id).
std::optional<qint64> entryId(const Json& entry);
// Why the card of an entry without an id offers no action, shown on the card ("Cannot be
// restored or deleted: its id 1.9 is not a whole number"); nothing when entryId has one.
std::optional<QString> entryRefusal(const Json& entry);
}  // namespace recycle_bin_ui

class RecycleBinScreen : public QWidget {
  Q_OBJECT
public:
  explicit RecycleBinScreen(QWidget* parent = nullptr);

  // 0: items, 1: rentals.
  static QString typeAt(int tab) { return tab == 0 ? QStringLiteral("items") : QStringLiteral("rentals"); }
  const Json& entries(int tab) const { return tabs_[size_t(tab)].entries; }
  bool isLoading(int tab) const { return tabs_[size_t(tab)].loading; }
  const std::optional<QString>& error(int tab) const { return tabs_[size_t(tab)].error; }
  QTabWidget* tabWidget() const { return tabWidget_; }

  QCoro::Task<> loadType(int tab);
  QCoro::Task<> restore(int tab, Json entry);
  QCoro::Task<> forceDelete(int tab, Json entry);

Q_SIGNALS:
  void typeLoaded(int tab);
  void actionFinished(int tab);

private:
  struct TabState {
    Json entries = Json::array();
    bool loading = true;
    std::optional<QString> error;
    QStackedWidget* stack = nullptr;
    QWidget* loadingView = nullptr;
    QWidget* errorView = nullptr;
    QLabel* errorText = nullptr;
    QWidget* emptyView = nullptr;
    QScrollArea* list = nullptr;
    QVBoxLayout* cards = nullptr;
  };

  QWidget* buildTab(int tab);
  void redraw(int tab);
  void rebuildCards(int tab);
  QWidget* makeCard(int tab, const Json& entry);
  QCoro::Task<> runCardAction(int tab, Json entry, QWidget* card, bool purge);

  std::array<TabState, 2> tabs_;
  QTabWidget* tabWidget_ = nullptr;
};
