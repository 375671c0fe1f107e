#pragma once
// A list page: ui::ListPage carries what every list page shares, and the page says what it lists
// (its fetch and its fields), how a card looks (its delegate and layout) and what its actions do.
//
//   +------------------------------------------+
//   | app bar: title, Back while pushed        |  Setup::title, Setup::bar
//   | widgets shown in every state             |  addAboveBody()
//   +------------------------------------------+
//   | body, one of:                            |  Setup::body
//   |   the spinner while a load runs          |
//   |   the failure (text, or text and Retry)  |  Body::failure, Body::failureText, setFailureView()
//   |   the content: header() over the list    |  header(), addList()
//   |   the page's own empty page              |  setEmptyPage()
//   +------------------------------------------+
//   the floating button in the corner              setFloatingButton()
//
// A page's constructor, in this order (screens/purchasing/purchases_screen.cpp is a whole one):
//   1. ui::ListPage({.name, .title, .bar, .body = {.loadingName, ..., .margins, .spacing}}, parent);
//   2. the header's widgets, made with content() as parent and added to header() in order;
//   3. addList({.name, .accessibleName, .describe, .delegate, .layout}); the rows' buttons with
//      listView()->setRowActions(...) and onRowAction(...) (painted buttons, named with their
//      record: see ui/record_list.h);
//   4. setFloatingButton(button), enablePullToRefresh() where the page has them;
//   5. setFetch(fetch, "[TAG] load") and startLoading(): they may come first, so that the request
//      leaves while the page is built (what a load brings shows once the list is added).
// The records: services/record_set.h (the fields a page reads, decoded on a worker). Figures
// beside the list: override showSummary(). A page of several lists (a tab each) holds a ListPage
// without bar per list (screens/settings/recycle_bin_screen.cpp).
//
// What the page leaves to the stack: the load and its states (the newest load decides what
// shows; see load()); the search over the fields marked RecordField::searched and the page's own
// filter, both kept through later loads; records let go on a worker thread; card pictures
// (ui/card_pictures.h) forgotten when new records come; the page's background (the style sheet's
// role "listPage"); the room under the last card for the floating buttons (ui/floating_room.h).
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/record_set.h"
#include "ui/card_pictures.h"
#include "ui/floating_room.h"
#include "ui/narrowing_search.h"
#include "ui/notice.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QAbstractItemDelegate;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace ui {

class AppBar;
class ErrorView;
class Navigator;

class ListPage : public QWidget {
  Q_OBJECT
public:
  // The bar at the top of the page.
  enum class Bar {
    None,            // no bar: a page the frame shows (the frame says what it is), or one list of several
    Title,           // the title alone
    BackWhenPushed,  // the title, and Back while the page is pushed over another route
    Back,            // the title and Back always (a page that is only ever pushed)
  };
  // What shows in place of the content when a load failed.
  enum class Failure {
    RedText,    // the failure's text, centred, red 0xFFEF4444, 14 px
    PlainText,  // the failure's text, centred, 0xFF374151, 15 px
    Retry,      // ui::ErrorView: a red glyph, the text and "Retry", which loads again
  };
  // How the failure's text reads (the failure steps of the load pattern, ui/screen_helpers.h).
  enum class FailureText {
    AsIs,           // failLoading: the failure's text as it is
    ErrorPrefix,    // failLoadingWithErrorPrefix: "Error: " and the text
    OnlyWhenEmpty,  // failLoadingIfEmpty: records shown before stay, with no failure shown
  };
  // The room the list keeps under its last card for the buttons that stand in the page's corner.
  enum class Room {
    ForButtons,        // the floating button's, and the frame's support button's over it
    WithSupportButton, // as ForButtons, and room for the support button also where the page is
                       // not inside the frame (a page pushed over it)
    None,              // none: the corner holds no button over the list (a panel of the page's
                       // lies there, or the page keeps its own room)
  };

  // The body: objectNames of its parts, the failure's look, the content's margins and spacing.
  struct Body {
    QString loadingName;
    QString failureName;
    QString contentName;
    Failure failure = Failure::RedText;
    FailureText failureText = FailureText::AsIs;
    // Not empty: with no records, this text shows in the failure's text in place of the content
    // (for a list without header whose empty list is one line of text; not with Failure::Retry).
    QString emptyText;
    QMargins margins;  // around the header and the list
    int spacing = 0;   // between the header's parts and the list
  };

  struct Setup {
    QString name;   // the page's objectName
    QString title;  // the app bar's title
    Bar bar = Bar::None;
    Body body;
    Room room = Room::ForButtons;
  };

  // How the cards are laid out.
  enum class Layout {
    Column,         // one card a row, every card of the height the delegate answers for any row
    VaryingColumn,  // one card a row, each of its own height (laid out a batch at a time)
    Grid,           // cards left to right, wrapped into rows that follow the width (size the cards
                    // for ui::ListView::wrapWidth(), never the viewport's width)
    Table,          // full-width rows that paint their own background, on a white table card
                    // whose column the page gives (ListSetup::column)
  };

  struct ListSetup {
    QString name;            // the list's objectName
    QString accessibleName;  // what assistive technology calls the list
    RecordListModel::Describe describe;         // what a row says: the card's texts, joined by ", "
    QAbstractItemDelegate* delegate = nullptr;  // paints the cards (the list takes it over)
    Layout layout = Layout::Column;
    bool cardPictures = false;  // cards copied from cardPictures(): the list paints the page
                                // colour between them itself, so a keystroke repaints the list alone
    QBoxLayout* column = nullptr;    // where the list goes: the header's column (null), or a
                                     // layout of the page's inside it (a table card, a cart beside it)
    RecordListView* view = nullptr;  // the page's own view (a RecordListView of its own class,
                                     // made with no model); null: a RecordListView made here
    // What a record is in every read of the list (its id): with one, a list read again keeps the
    // keyboard's row on the same record and its scroll position, whatever the rows say now.
    RecordListModel::Key key;
  };

  // Where the floating button stands: `right` and `bottom` pixels from the page's edges, at its
  // own size, or at least at `least`.
  struct FloatingPlace {
    int right = floating::kEdge;
    int bottom = floating::kEdge;
    QSize least;
  };

  // Hands the records a load has before it ends to the page (a fetch with a first answer before
  // its last, such as a kept list before a sync pass): they show, and the spinner goes, only while
  // that load is the newest and runs and no records came from elsewhere during it
  // (showOutsideLoad); otherwise they are let go.
  class Meanwhile {
  public:
    void operator()(Records records) const;

  private:
    friend class ListPage;
    Meanwhile(ListPage* page, std::uint64_t load) : page_(page), load_(load) {}
    QPointer<ListPage> page_;
    std::uint64_t load_;
  };
  // What a load reads: its records, or with its first records shown meanwhile.
  using Fetch = std::function<QCoro::Task<Records>(Meanwhile)>;
  using PlainFetch = std::function<QCoro::Task<Records>()>;
  // An action of a row, with the record it acts on.
  using RowActionRun = std::function<void(const Records& records, size_t record, int action)>;

  explicit ListPage(const Setup& setup, QWidget* parent = nullptr);
  ~ListPage() override;

  // --- Built by the page's constructor, in this order ----------------------------------------
  // The content's column and its widget (the parent of the header's widgets).
  QVBoxLayout* header() const { return header_; }
  QWidget* content() const { return content_; }
  // `widget` stands between the bar (and what was added before it) and the body, in every state.
  void addAboveBody(QWidget* widget);
  // The list, added below the header with the rest of the height.
  RecordListView* addList(const ListSetup& list);
  // Runs a row's action (RecordListView::rowActionTriggered) with its record.
  void onRowAction(RowActionRun run);
  // The page's own view for a failed load, in place of the one Body::failure makes: `text` (a
  // label inside it) shows the failure's text. A Retry of its own calls load().
  void setFailureView(QWidget* view, QLabel* text);
  // The page's own view for a load that brought no records, in place of the content (header and
  // list): an empty list that is a page of its own, which cannot be pulled. With `whenNoneShown`,
  // also while the search or the page's filter leaves no record shown.
  void setEmptyPage(QWidget* view, bool whenNoneShown = false);
  // `button` stands in the page's bottom-right corner, above everything, in every state; the list
  // keeps room for it (Setup::room).
  void setFloatingButton(QWidget* button);
  void setFloatingButton(QWidget* button, const FloatingPlace& place);
  // Scrolling up past the top of the list loads again.
  void enablePullToRefresh();
  // What a load reads, and the tag its failures are logged with ("[PURCHASES] load").
  void setFetch(Fetch fetch, const QString& logTag);
  void setFetch(PlainFetch fetch, const QString& logTag);
  // Shows the spinner and runs the first load.
  void startLoading();

  // --- While the page is shown --------------------------------------------------------------
  // Loads the records again. Loads may overlap (a refresh while a slow read is on its way): the
  // one started last decides what shows, whenever the others end; an older one's records or
  // failure are dropped. The spinner shows until the newest load has shown records (meanwhile or
  // at its end) or its failure; older loads still running bring it back no more.
  QCoro::Task<> load();
  // Pushes `form` over this page and loads again when it closes with true.
  QCoro::Task<> openForm(QWidget* form);
  // A form shown otherwise (a sheet, a dialog: `shown` answers whether it saved): loads again when
  // it answers true.
  QCoro::Task<> openForm(QCoro::Task<bool> shown);
  // Pushes `page` over this page and loads again however it closes.
  QCoro::Task<> openPage(QWidget* page);
  // The records `records` (those a fetch is about to hand over) are shown in `order` (the indexes
  // of the records to show, in the order shown) rather than in their own.
  void showInOrder(const Records& records, std::vector<size_t> order);
  // Deletes a record of the list: asks in the page's own look, sends the deletion, tells of it,
  // and loads again.
  struct Deletion {
    // The question (a dialog, a sheet; the PIN guard too where the page has one): true goes on.
    std::function<QCoro::Task<bool>()> ask;
    // Sends the deletion; fails when it is refused.
    std::function<QCoro::Task<>()> request;
    // The notice after it (none when empty), and its kind and look.
    QString done = QStringLiteral("Deleted");
    Notice doneKind = Notice::Success;
    NoticeOptions doneLook;
    // A failure: by default a notice of `failedKind`, "Error: " and the failure's text.
    std::function<void(const QString& failure)> failed;
    Notice failedKind = Notice::Error;
    NoticeOptions failedLook;
  };
  QCoro::Task<> deleteRecord(Deletion deletion);
  // Shows only the records whose searched fields hold `text` (lower-cased, not trimmed); the
  // search stays through later loads. An empty text shows every record.
  void setSearchText(const QString& text);
  // Shows only the records `keep` accepts (and the search keeps), through later loads too: the
  // page's own filter. None: every record the search keeps.
  void setFilter(RecordListModel::Keep keep);
  // A load, or what one shows meanwhile, that hands over the very records the list shows leaves
  // the list as it is (no reset: the current row and the scroll stay), for a page whose last read
  // often answers the set its first read showed.
  void keepListForSameRecords() { keepSameRecords_ = true; }
  // Shows `records` now, as a load that ended with them would (a failure shown goes): records that
  // another part of the program read. While a load runs they show at once too (the spinner goes),
  // and they are taken as newer than anything that load brings: what it shows meanwhile and what
  // it ends with (records or failure) are dropped; a load started after them decides as always.
  // (The pages that call this hand over the shared list each time it is read, their own loads'
  // reads included, so what a running load ends with is never newer than the last handed over.)
  // loadFinished() is not emitted.
  void showOutsideLoad(Records records);

  const Records& records() const { return state_.data; }
  // The spinner shows (a load runs and has shown nothing meanwhile).
  bool isLoading() const { return state_.loading; }
  // A load runs.
  bool loadRunning() const { return loadsRunning_ > 0; }
  // The failure's text while the last load's failure shows.
  const std::optional<QString>& error() const { return state_.error; }
  RecordListView* listView() const { return list_; }
  RecordListModel* listModel() const { return model_; }
  CardPictures& cardPictures() { return pictures_; }
  AppBar* appBar() const { return bar_; }
  // The navigator this page lies in, else the application's (ui::navigatorFor).
  Navigator* navigator() const;

Q_SIGNALS:
  // After each load has ended (also when it failed, or was dropped for a newer one), while the
  // page is shown.
  void loadFinished();

protected:
  // Shows figures of the loaded records (sums, counts) beside the list: after each load that
  // shows the content, and after each change of the search or the filter. `shown`: the rows the
  // list shows.
  virtual void showSummary(const RecordSet& records, int shown);

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QCoro::Task<Records> fetchPlain();
  void endWith(Records records, std::optional<QString> failure);
  static void letGoOf(Records records);
  void redraw();
  void showRecords();
  void showContentOrEmpty();
  void summarise();
  RecordListModel::Keep keepFor(const Records& records);
  void placeFloatingButton();
  void keepRoom();
  QCoro::Task<> openOver(QWidget* page, bool onlyWhenConfirmed);

  Setup setup_;
  LoadState<Records> state_;
  Fetch fetch_;
  QString logTag_;

  AppBar* bar_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* failure_ = nullptr;
  QLabel* failureText_ = nullptr;    // the failure's text, when it shows as text
  ErrorView* errorView_ = nullptr;   // the failure with Retry
  QWidget* empty_ = nullptr;         // setEmptyPage's view
  bool emptyWhenNoneShown_ = false;  // empty_ also for a search or filter that leaves none
  QWidget* content_ = nullptr;
  QVBoxLayout* header_ = nullptr;
  RecordListView* list_ = nullptr;
  RecordListModel* model_ = nullptr;
  QPointer<QWidget> floating_;
  FloatingPlace floatingPlace_;

  Records ordered_;  // the records showInOrder was given, and their order
  std::vector<size_t> order_;
  QString query_;
  RecordSearch search_;
  RecordListModel::Keep filter_;  // setFilter's
  CardPictures pictures_;
  bool keepSameRecords_ = false;  // keepListForSameRecords
  std::uint64_t loadsStarted_ = 0;  // the number of the newest load
  int loadsRunning_ = 0;
  bool newestEnded_ = true;  // the newest load has ended (takes nothing meanwhile)
  std::uint64_t outsideDuring_ = 0;  // the newest load running when records came from elsewhere
};

}  // namespace ui
