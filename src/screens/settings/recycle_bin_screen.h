#pragma once
// The recycle bin: the deleted items and rentals the server still holds, one tab each, with
// "Restore" and "Delete Forever" on every card. Each tab loads, fails and reloads on its own; its
// title counts the entries it holds. "Delete Forever" passes the PIN guard with `delete` and asks
// for confirmation; a card's buttons are off while its request runs; an entry whose id names no
// record offers no action and its card says why.
//
// Parts, by objectName: "recycleTabs" (a QTabWidget), and per type ("items", "rentals"): the
// tab "<type>Tab" (a ui::ListPage without bar), "<type>Loading", "<type>Error" (with "<type>ErrorText", "<type>Retry"), "<type>Empty",
// "<type>List" (one painted card per entry, ui/record_list.h; each row says the name, the
// deletion date and, for an entry without a usable id, why it offers nothing; its buttons are
// "Restore <name>" and "Delete Forever <name>"); the dialog "forceDeleteDialog" with
// "dialogCancel" and "dialogConfirm".
#include <QDate>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"

class QTabWidget;
namespace ui {
class ListPage;
class RecordListView;
}

namespace recycle_bin_ui {
// What the list reads of each entry, in the order of entryFields().
enum EntryField { EntryId, EntryName, EntryDeletedAt };
const RecordFields& entryFields();

// The deletion date: empty for an empty text; the date before the first "T" (or before a blank)
// as "5 Mar 2024"; the whole text when that cannot be read.
QString formatDeletedAt(const QString& deletedAt);
// The card's name: `name`, "Unknown" when missing or null.
QString entryName(const Json& entry);
QString entryName(const RecordSet& entries, size_t record);
// The entry's id, read as every record id is (json_read::readId): a JSON integer above 0 or a
// text of digits ("3"); nothing otherwise (1.9, 2.0, 0, -3, 2^64-1 or a missing id name no record).
std::optional<qint64> entryId(const Json& entry);
std::optional<qint64> entryId(const RecordSet& entries, size_t record);
// Why the card of an entry without an id offers no action, shown on the card ("Cannot be
// restored or deleted: its id 1.9 is not a whole number"); nothing when entryId has one.
std::optional<QString> entryRefusal(const Json& entry);
std::optional<QString> entryRefusal(const RecordSet& entries, size_t record);
// Which entries of a list repeat the id of an entry before them: such an entry names no record
// either ("Cannot be restored or deleted: its id 5 is also another entry's").
std::vector<bool> repeatedIds(const RecordSet& entries);
std::optional<QString> entryRefusal(const RecordSet& entries, size_t record, bool repeated);
// The card's date line: "Deleted " and the deletion date.
QString deletedLine(const RecordSet& entries, size_t record);
// What the card says, as assistive technology reads it: the name, the date line and the refusal.
QString entrySaid(const RecordSet& entries, size_t record, bool repeated = false);
}  // namespace recycle_bin_ui

class RecycleBinScreen : public QWidget {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kRestoreAction = 0;
  static constexpr int kDeleteForeverAction = 1;

  explicit RecycleBinScreen(QWidget* parent = nullptr);

  // 0: items, 1: rentals.
  static QString typeAt(int tab) { return tab == 0 ? QStringLiteral("items") : QStringLiteral("rentals"); }
  const Records& entries(int tab) const;
  bool isLoading(int tab) const;
  const std::optional<QString>& error(int tab) const;
  QTabWidget* tabWidget() const { return tabWidget_; }
  ui::RecordListView* listView(int tab) const;

  QCoro::Task<> loadType(int tab);
  // Send nothing for an entry that names no record (see entryRefusal and repeatedIds).
  QCoro::Task<> restore(int tab, Json entry);
  QCoro::Task<> forceDelete(int tab, Json entry);
  // Whether the shown entry `record` of a tab repeats the id of an entry before it.
  bool isRepeated(int tab, size_t record) const;

Q_SIGNALS:
  void typeLoaded(int tab);
  void actionFinished(int tab);

private:
  struct TabState {
    ui::ListPage* pane = nullptr;  // the tab's load, failure, empty view and list
    // The entries whose request runs (by their record's text): their buttons are off meanwhile.
    std::set<std::string> busy;
    // By record of the entries `repeatedOf` (a set loaded for the tab): see recycle_bin_ui::repeatedIds.
    std::vector<bool> repeated;
    std::weak_ptr<const RecordSet> repeatedOf;
  };

  ui::ListPage* buildTab(int tab);
  QCoro::Task<Records> fetchEntries(int tab);
  // The tab's title, with the number of entries it holds.
  void showCount(int tab);
  // The record an entry names: its id, unless it names none or repeats the id of an entry before it.
  std::optional<qint64> recordOf(int tab, const Json& entry) const;
  QCoro::Task<> runCardAction(int tab, Json entry, std::string key, bool purge);

  std::array<TabState, 2> tabs_;
  QTabWidget* tabWidget_ = nullptr;
};
