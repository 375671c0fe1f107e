#pragma once
// The one way to build a list page: a ui::ListPage carries what every list page shares, and the
// page says only what its records are, how a card looks and what its actions do.
//
//   +-------------------------------------------+
//   | app bar: title, Back while pushed         |   Setup::bar, Setup::title
//   +-------------------------------------------+
//   | body, one of:                             |
//   |   loading: a spinner                      |   Setup::loadingName
//   |   failure: red text | plain text | Retry  |   Setup::failure, failureText, failureName
//   |   content:                                |   Setup::contentName, margins, spacing
//   |     header: the page's own widgets        |   header(): tiles, search field, chips, banners
//   |     the list: RecordListModel + RecordListView with the page's delegate, rows or a wrapped
//   |       grid of cards, painted row actions, the empty view over it, pull to refresh,
//   |       room under the last card for the floating buttons               addList(ListSetup)
//   +-------------------------------------------+
//   | floating button in the corner ("New Purchase")                        setFloatingButton()
//
// What the stack does, so that no page does it again:
// - The page background: the role "listPage" of the application style sheet (theme/app_style.h);
//   no page sets a style sheet for it. listPageColour() is the colour for what paints it by hand.
// - The load: load() begins the state (spinner), awaits the page's fetch (Records decoded on a
//   worker thread), checks the page is still alive, shows the records or the failure (worded by
//   Setup::failureText: the load steps of ui::LoadState) and emits loadFinished(). openForm()
//   pushes a form page and loads again when it closes confirmed (true).
// - The records: shown through the one model (DisplayRole: what the card says), filtered by the
//   search (setSearchText: the narrowing search of ui/narrowing_search.h over the fields marked
//   RecordField::searched, kept across reloads); the records a new load replaces are let go on a
//   worker thread, and the heap's pages given back after a large list (core/heap_trim.h).
// - Card pictures: cardPictures() (ui/card_pictures.h), forgotten when new records arrive; with
//   ListSetup::cardPictures the list paints the page colour between the cards itself, so a
//   keystroke repaints the list alone.
// - The floating button: placed ui::floating::kEdge from the corner, above the page, and the list
//   keeps room under its last card for it and the frame's support button (ui/floating_room.h);
//   every list keeps room for the support button, with or without a button of its own.
//
// Converting a page onto the stack
// --------------------------------
// 1. Derive the page from ui::ListPage and give the constructor a Setup with the page's current
//    objectNames, margins and spacing (tests find the parts by those names: keep them all). Drop
//    the page's own LoadState or loading_ flag, QStackedWidget, LoadingView, error label or
//    ErrorView, app bar and setStyleSheet("X { background-color: #F4F6FA; }"); drop its
//    showEvent/resizeEvent when they only placed a floating button or the back arrow. A bar whose
//    Back shows always is Bar::Back; a failure view of the page's own look (its own label, margins
//    or colour) goes to setFailureView(view, label), and an empty list that is a page of its own
//    (not over the list) to setEmptyPage(view) (setEmptyPageWhenNoneShown(view) when it also stands
//    for a search or filter that leaves no record).
//      PurchasesScreen::PurchasesScreen(QWidget* parent)
//          : ui::ListPage({.name = "PurchasesScreen", .title = "Purchases", .bar = Bar::BackWhenPushed,
//                          .loadingName = "purchasesLoading", .failureName = "purchasesError",
//                          .contentName = "purchasesContent", .margins = {16, 16, 16, 0}, .spacing = 12},
//                         parent) {
// 2. Records. List the fields the card shows, sorts or searches on in an enum and a RecordFields
//    in the same order (services/record_set.h; RecordField::searched for the search), add
//    `fetchX(RecordFields)` beside ApiService's `fetchX()` when it is missing (one getRecords
//    line), and hand the fetch over: setFetch([] { return ApiService::fetchX(fields()); }, "[X] load").
//    Keep the card's texts as functions of (const RecordSet&, size_t record) in the page's logic
//    file, so the delegate, DisplayRole and the tests share them.
//    A page on Json (a Json array, its own QAbstractListModel with roles): the roles become those
//    functions, the model goes (addList makes a RecordListModel), and a function of a Json record
//    that tests call stays as a wrapper: `f(*RecordSet::fromJson(Json::array({record}), fields()), 0)`.
//    An action that needs the whole record decodes it then: records->json(record).
// 3. Header: widgets made with content() as parent, added to header() in order (before addList).
//    Widgets that stay in every state, over the spinner and the failure too (counts and a search
//    that do not go while the list loads): addAboveBody(widget), in order, below the bar.
// 4. The list: addList({.name, .accessibleName, .describe, .delegate, ...}). The delegate paints a
//    card from model->records() and model->recordAt(row) for the rows on screen only;
//    sizeHint() answers a fixed size or one chosen by a lookup. For a card grid set .grid (cards
//    left to right, wrapped into rows that follow the width; size the cards for
//    ui::ListView::wrapWidth(), never the viewport's width, or the scroll bar comes and goes).
//    A page on IconMode or a hand-set wrapping ListMode moves to .grid the same way: its cell size
//    becomes the delegate's sizeHint (the gap included), and setGridSize/setSpacing go.
//    Cards of differing heights in one column (ui::layOutVaryingCards): set .varyingHeights.
//    The empty view: listView()->setEmptyView(...) for one shown over the list (the header stays),
//    or Setup::emptyText for a page whose empty list is a text in place of the content.
//    Records shown in an order of the page's (newest first, worked out on the worker that decodes
//    them): the fetch calls showInOrder(records, order) before it hands the records over.
//    A grid of thousands of cards of one size (a size that may follow the list's width, but not
//    the record): set .sameSizeCards too, and the grid is laid out at once by that one size.
//    A panel of the page's beside the list (a cart): a row in header() holding a column for the
//    list and the panel; .column is that column, and .clearOfCorner keeps no room under the last
//    card when the panel, not the list, lies in the corner where the floating buttons stand.
//    A table on a card (rows on white, a header row above them): .background is the list's colour
//    and .column the card's column; the header row goes above the list with insertWidget(0, ...),
//    hidden in showSummary while no row shows. A view of the page's own class (a RecordListView
//    subclass with its actions set up): .view, made without a model.
// 5. Row buttons: only painted actions. listView()->setRowActions(actions, place): each RowAction
//    named with its record ("Delete Purchase PUR-0012", "Edit Loader LES-1001"), the tooltip the
//    action alone ("Delete"); the delegate calls view->paintActions() (or paints them itself with
//    keyboardOnAction/hoveredAction). onRowAction(...) runs them with the record. Tab reaches them
//    from the row, Enter or Space presses, and assistive technology reads them with their names.
//    A page that moves real QPushButtons over the hovered card (and handles keys in an event
//    filter) drops the buttons, the filter and the hover tracking: one RowAction per button, its
//    rectangle from place(), Enter on the row itself through listView()->setDefaultAction(id), and
//    a key such as Delete on the current row through a QShortcut or keyPressEvent of the page that
//    calls listView()->trigger(row, id). A click on the card itself, away from its buttons that
//    are on: listView()'s rowClicked(row); setClickFocusesActions(true) when a clicked button took
//    the keyboard, as the real one did. A delegate that paints its buttons itself shows them
//    hovered, pressed and under the keyboard by hoveredAction(), pressedAction() and
//    keyboardOnAction(). A card that shows a state of the page's (a quantity in a cart) is painted
//    again with listView()->viewport()->update(): a change of data would lay the list out anew.
// 6. Floating button: make it as the page looks (its own text and colours), then
//    setFloatingButton(button). A button that stood elsewhere or at a least size keeps its place:
//    setFloatingButton(button, {.right = 28, .bottom = 24, .least = QSize(150, 48)}).
//    Pull to refresh: enablePullToRefresh().
// 7. Search: connect the page's field to setSearchText(text); showSummary() shows the count.
//    Figures over the loaded records (sums, counts, chips): override showSummary().
//    A filter of the page's own rules (chips, a search by digits): setFilter(keep), set again
//    whenever what it reads changes; it holds through later loads, together with the search.
// 8. Card pictures (a grid of costly cards): ListSetup::cardPictures, and in the delegate
//    page->cardPictures().picture(record, size, scale, listPageColour(), paint) for a card at rest.
//    A picture shared by many cards (a card's frame, a pill) takes the page's own number as look.
// 9. The last line of the constructor: startLoading(). Actions that change the records end with
//    `auto reloading = load(); co_await reloading;`; a form: `auto opening = openForm(new XForm());
//    co_await opening;` (openPage for a page or form that closes without a result: it loads again
//    however it closes).
//    A load that shows what it has before it ends (a first read, then a sync pass and a second
//    read): the fetch hands the first records to showMeanwhile(records) and returns the last.
//    When that last read often answers the very set shown (a shared list still fresh),
//    pane()->keepListForSameRecords() leaves the list as it is then. Records that another part of
//    the program read while no load of the page runs (a shared list that changed) show with
//    pane()->showOutsideLoad(records).
//    A filter over figures the page works out per set of records on a worker (the fetch works
//    them out before it hands the set over): the Keep looks them up by the set it is given, and
//    works out its answer once per set (see screens/rentals/rentals_table.h, RentalRowsStore).
//    A page whose figures and filter come from one pass over the records
//    (screens/reports/reports_screen.cpp) works that pass out once per records in its Keep and
//    reads the figures from it in showSummary.
// 10. Tests: the page's tests pass unchanged; bench/list_pages keeps its line for the page.
// 11. A page with more than one list (a tab per kind of record) is no ListPage: it holds one
//    ui::ListPane per list, each the body above with its own load, failure, empty view, list,
//    model and search (a ListPage is its app bar, one ListPane and the floating button). The page
//    takes the list pages' background with ui::setStyleRole(page, "listPage"), builds each pane as
//    steps 1-5, 7 and 8 say, calling the pane (pane->addList, setFetch, onRowAction, ...), reads a
//    list's figures through pane->onRecordsShown in place of showSummary, and starts each pane with
//    startLoading(). The room under the last card is the page's own (listView()->setBottomRoom, or
//    floating::keepListClear). See screens/settings/recycle_bin_screen.cpp.
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QStackedWidget>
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
#include "ui/record_list.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QAbstractItemDelegate;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ui {

class AppBar;
class ErrorView;
class Navigator;

// The body of a list page: the spinner while a load runs, the failure, or the content (the
// header's widgets over the list, the empty view), with the load, the one model, the search and
// the card pictures of that list. A ListPage holds one; a page with a list per tab, one per tab.
class ListPane : public QStackedWidget {
  Q_OBJECT
public:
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

  struct Setup {
    QString name;         // the pane's objectName (none in a ListPage)
    QString loadingName;  // objectNames of the spinner, the failure's view and the content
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

  struct ListSetup {
    QString name;            // the list's objectName
    QString accessibleName;  // what assistive technology calls the list
    RecordListModel::Describe describe;    // what a row says: the card's texts, joined by ", "
    QAbstractItemDelegate* delegate = nullptr;  // paints the cards (the list takes it over)
    bool grid = false;       // cards left to right, wrapped into rows (ui::wrapCardsIntoRows)
    bool sameSizeCards = false;  // with grid: every card of the size the delegate answers for any
                                 // row, laid out at once (thousands of cards in one pass)
    bool varyingHeights = false;  // one column of cards of differing heights (ui::layOutVaryingCards)
    int batchSize = 0;       // rows laid out per batch (0: the view's own)
    int topPadding = 0;      // room above the first card
    bool cardPictures = false;  // cards copied from cardPictures(): the list paints the page
                                // colour between them itself
    bool roomForSupportButton = false;  // (read by ListPage) room under the last card for the
                                        // support button above the floating button also where
                                        // the page is not inside the frame (a page pushed over it)
    QBoxLayout* column = nullptr;  // where the list goes: the header's column (null), or a layout
                                   // of the page's inside it (a list with a panel beside it)
    bool clearOfCorner = false;  // (read by ListPage) the list stands clear of the page's
                                 // bottom-right corner (a panel of the page's lies there): no
                                 // room under its last card
    RecordListView* view = nullptr;  // the page's own view (a RecordListView of its own class,
                                     // made with no model); null: a RecordListView made here
    QColor background;  // the list's own colour (opaque) below its rows, without a frame, for a
                        // column of full-width rows that paint their own background (a white
                        // table on a card): each pixel of a changed row is painted once; none:
                        // the page's colour shows through
  };

  // Hands the records a load has before it ends to the pane (a fetch with a first answer before
  // its last, such as a kept list before a sync pass): they show, and the spinner goes, only while
  // that load is the newest and runs; otherwise they are let go.
  class Meanwhile {
  public:
    void operator()(Records records) const;

  private:
    friend class ListPane;
    Meanwhile(ListPane* pane, std::uint64_t load) : pane_(pane), load_(load) {}
    QPointer<ListPane> pane_;
    std::uint64_t load_;
  };
  // What a load reads: its records, or with its first records shown meanwhile.
  using Fetch = std::function<QCoro::Task<Records>(Meanwhile)>;
  using PlainFetch = std::function<QCoro::Task<Records>()>;
  // An action of a row, with the record it acts on.
  using RowActionRun = std::function<void(const Records& records, size_t record, int action)>;
  // Figures of the loaded records beside the list: `shown` is the number of rows the list shows.
  using RecordsShown = std::function<void(const RecordSet& records, int shown)>;

  explicit ListPane(const Setup& setup, QWidget* parent = nullptr);
  ~ListPane() override;

  // --- Built by the page's constructor, in this order ----------------------------------------
  // The content's column and its widget (the parent of the header's widgets).
  QVBoxLayout* header() const { return header_; }
  QWidget* content() const { return content_; }
  // The list, added below the header with the rest of the height.
  RecordListView* addList(const ListSetup& list);
  // Runs a row's action (RecordListView::rowActionTriggered) with its record.
  void onRowAction(RowActionRun run);
  // The page's own view for a failed load, in place of the one Setup::failure makes: `text` (a
  // label inside it) shows the failure's text. A Retry of its own calls load().
  void setFailureView(QWidget* view, QLabel* text);
  // The page's own view for a load that brought no records, in place of the content (header and
  // list): an empty list that is a page of its own, which cannot be pulled.
  void setEmptyPage(QWidget* view);
  // As setEmptyPage, and shown also while the search or the page's filter leaves no record shown.
  void setEmptyPageWhenNoneShown(QWidget* view);
  // Scrolling up past the top of the list loads again.
  void enablePullToRefresh();
  // What a load reads, and the tag its failures are logged with ("[PURCHASES] load").
  void setFetch(Fetch fetch, const QString& logTag);
  void setFetch(PlainFetch fetch, const QString& logTag);
  // Runs after each load that shows the content, and after each change of the search.
  void onRecordsShown(RecordsShown shown);
  // Shows the spinner and runs the first load.
  void startLoading();

  // --- While the pane is shown --------------------------------------------------------------
  // Loads the records again. Loads may overlap (a refresh while a slow read is on its way): the
  // one started last decides what shows, whenever the others end; an older one's records or
  // failure are dropped, and the spinner stays until every load has ended.
  QCoro::Task<> load();
  // The records `records` (those a fetch is about to hand over) are shown in `order` (the indexes
  // of the records to show, in the order shown) rather than in their own.
  void showInOrder(const Records& records, std::vector<size_t> order);
  // Shows only the records whose searched fields hold `text` (lower-cased, not trimmed); the
  // search stays through later loads. An empty text shows every record.
  void setSearchText(const QString& text);
  // Shows only the records `keep` accepts (and the search keeps), through later loads too: the
  // page's own filter. None: every record the search keeps.
  void setFilter(RecordListModel::Keep keep);
  // A load, or showMeanwhile, that hands over the very records the list shows leaves the list as
  // it is (no reset: the current row and the scroll stay), for a page whose last read often
  // answers the set its first read showed.
  void keepListForSameRecords() { keepSameRecords_ = true; }
  // Shows `records` now, as a load that ended with them would (a failure shown goes), outside a
  // load: records that another part of the program read. Dropped while a load runs (it decides).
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

Q_SIGNALS:
  // After each load has ended (also when it failed), while the pane is shown.
  void loadFinished();

private:
  QCoro::Task<Records> fetchPlain();
  void endWith(Records records, std::optional<QString> failure);
  static void letGoOf(Records records);
  void redraw();
  void showRecords();
  void showContentOrEmpty();
  RecordListModel::Keep keepFor(const Records& records);

  Setup setup_;
  LoadState<Records> state_;
  Fetch fetch_;
  QString logTag_;
  RecordsShown recordsShown_;
  QWidget* loading_ = nullptr;
  QWidget* failure_ = nullptr;
  QLabel* failureText_ = nullptr;  // the failure's text, when it shows as text
  QWidget* empty_ = nullptr;       // setEmptyPage's view
  bool emptyWhenNoneShown_ = false;  // empty_ also for a search or filter that leaves none
  ErrorView* errorView_ = nullptr;  // the failure with Retry
  QWidget* content_ = nullptr;
  QVBoxLayout* header_ = nullptr;
  RecordListView* list_ = nullptr;
  RecordListModel* model_ = nullptr;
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
};

class ListPage : public QWidget {
  Q_OBJECT
public:
  // The bar at the top of the page.
  enum class Bar {
    None,            // no bar: a page that only the frame shows (the frame says what it is)
    Title,           // the title alone
    BackWhenPushed,  // the title, and Back while the page is pushed over another route
    Back,            // the title and Back always (a page that is only ever pushed)
  };
  // What shows in place of the body when a load failed, and how its text reads.
  using Failure = ListPane::Failure;
  using FailureText = ListPane::FailureText;

  struct Setup {
    QString name;   // the page's objectName
    QString title;  // the app bar's title
    Bar bar = Bar::None;
    QString loadingName;  // objectNames of the spinner, the failure's view and the content
    QString failureName;
    QString contentName;
    Failure failure = Failure::RedText;
    FailureText failureText = FailureText::AsIs;
    // Not empty: with no records, this text shows in the failure's text in place of the content
    // (for a page without header whose empty list is one line of text; not with Failure::Retry).
    QString emptyText;
    QMargins margins;  // around the header and the list
    int spacing = 0;   // between the header's parts and the list
  };

  using ListSetup = ListPane::ListSetup;

  // Where the floating button stands: `right` and `bottom` pixels from the page's edges, at its
  // own size, or at least at `least`.
  struct FloatingPlace {
    int right = floating::kEdge;
    int bottom = floating::kEdge;
    QSize least;
  };

  using Fetch = ListPane::Fetch;
  using PlainFetch = ListPane::PlainFetch;
  using Meanwhile = ListPane::Meanwhile;
  using RowActionRun = ListPane::RowActionRun;

  explicit ListPage(const Setup& setup, QWidget* parent = nullptr);
  ~ListPage() override;

  // --- Built by the page's constructor, in this order ----------------------------------------
  // The content's column and its widget (the parent of the header's widgets).
  QVBoxLayout* header() const { return pane_->header(); }
  QWidget* content() const { return pane_->content(); }
  // `widget` stands between the bar (and what was added before it) and the body, in every state.
  void addAboveBody(QWidget* widget);
  // The list, added below the header with the rest of the height.
  RecordListView* addList(const ListSetup& list);
  // Runs a row's action (RecordListView::rowActionTriggered) with its record.
  void onRowAction(RowActionRun run) { pane_->onRowAction(std::move(run)); }
  // `button` stands in the page's bottom-right corner, above everything, in every state; the
  // list keeps room for it.
  void setFloatingButton(QWidget* button);
  void setFloatingButton(QWidget* button, const FloatingPlace& place);
  // The page's own view for a failed load, in place of the one Setup::failure makes: `text` (a
  // label inside it) shows the failure's text.
  void setFailureView(QWidget* view, QLabel* text) { pane_->setFailureView(view, text); }
  // The page's own view for a load that brought no records, in place of the content (header and
  // list): a page whose empty list is a page of its own, which cannot be pulled.
  void setEmptyPage(QWidget* view) { pane_->setEmptyPage(view); }
  // As setEmptyPage, and shown also while the search or the page's filter leaves no record shown.
  void setEmptyPageWhenNoneShown(QWidget* view) { pane_->setEmptyPageWhenNoneShown(view); }
  // Scrolling up past the top of the list loads again.
  void enablePullToRefresh() { pane_->enablePullToRefresh(); }
  // What a load reads, and the tag its failures are logged with ("[PURCHASES] load").
  void setFetch(Fetch fetch, const QString& logTag) { pane_->setFetch(std::move(fetch), logTag); }
  void setFetch(PlainFetch fetch, const QString& logTag) { pane_->setFetch(std::move(fetch), logTag); }
  // Shows the spinner and runs the first load.
  void startLoading();

  // --- While the page is shown --------------------------------------------------------------
  // Loads the records again (see the top of this file).
  QCoro::Task<> load() { return pane_->load(); }
  // Pushes `form` over this page and loads again when it closes with true.
  QCoro::Task<> openForm(QWidget* form);
  // Pushes `page` over this page and loads again however it closes.
  QCoro::Task<> openPage(QWidget* page);
  // The records `records` (those a fetch is about to hand over) are shown in `order` (the indexes
  // of the records to show, in the order shown) rather than in their own.
  void showInOrder(const Records& records, std::vector<size_t> order) { pane_->showInOrder(records, std::move(order)); }
  // Shows only the records whose searched fields hold `text` (lower-cased, not trimmed); the
  // search stays through later loads. An empty text shows every record.
  void setSearchText(const QString& text) { pane_->setSearchText(text); }
  // Shows only the records `keep` accepts (and the search keeps), through later loads too.
  void setFilter(RecordListModel::Keep keep) { pane_->setFilter(std::move(keep)); }

  const Records& records() const { return pane_->records(); }
  bool isLoading() const { return pane_->isLoading(); }
  RecordListView* listView() const { return pane_->listView(); }
  RecordListModel* listModel() const { return pane_->listModel(); }
  AppBar* appBar() const { return bar_; }
  CardPictures& cardPictures() { return pane_->cardPictures(); }
  // The body: load state, failure, content and list.
  ListPane* pane() const { return pane_; }
  // The navigator this page lies in, else the application's (ui::navigatorFor).
  Navigator* navigator() const;

Q_SIGNALS:
  // After each load has ended (also when it failed), while the page is shown.
  void loadFinished();

protected:
  // Shows figures of the loaded records (sums, counts) beside the list: after each load that
  // shows the content, and after each change of the search. `shown`: the rows the list shows.
  virtual void showSummary(const RecordSet& records, int shown);

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void placeFloatingButton();
  QCoro::Task<> openOver(QWidget* page, bool onlyWhenConfirmed);

  Bar barKind_;
  AppBar* bar_ = nullptr;
  QAbstractButton* back_ = nullptr;
  ListPane* pane_ = nullptr;
  QPointer<QWidget> floating_;
  FloatingPlace floatingPlace_;
  bool roomForSupportButton_ = false;
  bool roomUnderList_ = true;  // false: the list stands clear of the corner (ListSetup::clearOfCorner)
};

}  // namespace ui
