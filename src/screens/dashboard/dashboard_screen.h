#pragma once
// The dashboard: the page shown after sign-in, the bottom page of the navigator until sign-out,
// and the main frame of the program. On the left the sidebar of modules; on the right the top bar
// above the content area, which shows the home content, or the page of the module chosen in the
// sidebar (swapped in inside the frame: no page is opened for it). Detail pages, the due-rentals
// sheet and the sign-out confirmation open over the frame.
//
// The module table (moduleIndex -> page, title):
//   0 home content "Dashboard"; 1 Tillora; 2 items "all" ("Items"); 3 Customers; 4 Rentals "all";
//   5 Reports; 6 Partners; 7 Partner Payments; 8 Locations; 9 Separation Calculator;
//   10 Savings Account; 11 loader incomes; 12 suppliers; 13 purchases; 14 daily profit splits;
//   15 stock transfers; 16 maintenance logs (11 to 16 titled "Dashboard"); 99 the settings hub
//   ("Settings"); 100 the sign-out; any other index the coming-soon page ("Dashboard").
// Choosing the module whose kind of page (objectName) is already shown keeps that page as it is.
//
// The content area shows the first that applies: the module page; a spinner while state().isLoading;
// the home content (DashboardHome) while there is no error; the error view.
//
// Widgets for tests: "Sidebar", "dashboardTopBar", "dashboardContent" (a QStackedWidget), the home
// content "DashboardHome", the spinner "dashboardLoading", the error view "dashboardError".
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "services/rental_list.h"

class DashboardTopBar;
class QVariantAnimation;
class QStackedWidget;
class Sidebar;

// The rentals the dashboard shows: the shared list's records (services/rental_list.h), or those
// of the stored snapshot until the list is loaded. Assigning a JSON list makes records of it.
// The home content's figures of a large list are worked out on a worker thread when the list
// arrives (DashboardScreen::prepare) and travel with it; without them (a list assigned here) the
// home content works them out when it draws.
struct DashboardRentals {
  Records records = std::make_shared<const RecordSet>();
  std::shared_ptr<const dashboard::HomeFigures> figures;  // for the local date `figuresDay`
  QDate figuresDay;

  DashboardRentals& operator=(Records list) {
    records = list ? std::move(list) : std::make_shared<const RecordSet>();
    figures.reset();
    figuresDay = QDate();
    return *this;
  }
  DashboardRentals& operator=(const Json& list) {
    records = rental_decode::fromJsonList(list);
    figures.reset();
    figuresDay = QDate();
    return *this;
  }
  bool empty() const { return records->empty(); }
  size_t size() const { return records->size(); }
};

// The dashboard's state. It lives as long as the page; the sidebar, the top bar and the home
// content read it, and the page redraws them from it (DashboardScreen::redraw()).
struct DashboardState {
  int selectedIndex = 0;              // module index of what the content area shows
  QPointer<QWidget> currentScreen;    // the module page shown in place of the home content
  bool sidebarExpanded = false;       // icons and labels (true) or icons only (false)
  QString userName;                   // the signed-in user's name; the product name until known
  Json summary;                       // DashboardSummary object, or null (none)
  DashboardRentals rentals;           // the rentals known to the dashboard
  bool isLoading = true;              // a load is under way and nothing is known yet
  std::optional<QString> error;       // why nothing could be loaded
  bool isRefreshing = false;          // a manual refresh runs
  bool isOnline = true;               // connectivity as last reported
  int dueCount = 0;                   // rentals due, shown on the bell
};

namespace dashboard {
class AreaChart;
class DonutChart;
class QuickActionsCard;
class RentalListCard;
class StatCard;
class StatGrid;
class SummaryRow;
}  // namespace dashboard

// The home content of the dashboard: one page that scrolls vertically, with 20 pixels of space on
// every side: the stat cards, the quick actions, the charts row, the lists row and the summary row,
// in that order, 20 pixels apart (screens/dashboard_home.cpp). showState() draws them afresh from
// the state, and only while the home content is what the content area shows and is on screen
// (a dashboard covered by another page draws when it shows again).
//
// Widgets for tests: "statGrid" with "statCard_<key>" cards, "quickActions" with "quickAction_<i>"
// tiles, "revenueChart", "donutChart", "recentRentals" ("recentViewAll"), "dueSoon"
// ("dueSoonBadge"), "summaryRow".
class DashboardHome : public QWidget {
  Q_OBJECT
public:
  explicit DashboardHome(QWidget* parent = nullptr);
  // Draws the home content from the dashboard's state (called at every redraw of the dashboard);
  // does nothing while a module page, the spinner or the error view is shown, and waits while the
  // home content is not on screen. The state must outlive the home content.
  void showState(const DashboardState& state);
  // The local date of the last build ("Returns Today" opens the returns of that date).
  QDate builtDate() const { return builtDate_; }

  dashboard::StatGrid* statGrid() const { return statGrid_; }
  const QList<dashboard::StatCard*>& statCards() const { return statCards_; }
  dashboard::QuickActionsCard* quickActions() const { return quickActions_; }
  dashboard::AreaChart* revenueChart() const { return revenueChart_; }
  dashboard::DonutChart* donutChart() const { return donutChart_; }
  dashboard::RentalListCard* recentList() const { return recentList_; }
  dashboard::RentalListCard* dueSoonList() const { return dueSoonList_; }
  dashboard::SummaryRow* summaryRow() const { return summaryRow_; }

Q_SIGNALS:
  // A clickable stat card, by its key ("stock_value", "open_rentals", "returns_today").
  void statCardClicked(const QString& key);
  // A quick action, by its position (0 "New Rental" .. 5 "New Purchase").
  void quickActionClicked(int index);
  // The "View all" link of the recent rentals.
  void viewAllClicked();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void draw(const DashboardState& state);

  const DashboardState* state_ = nullptr;
  bool drawPending_ = false;
  QWidget* column_ = nullptr;
  dashboard::StatGrid* statGrid_ = nullptr;
  QList<dashboard::StatCard*> statCards_;
  dashboard::QuickActionsCard* quickActions_ = nullptr;
  dashboard::AreaChart* revenueChart_ = nullptr;
  dashboard::DonutChart* donutChart_ = nullptr;
  dashboard::RentalListCard* recentList_ = nullptr;
  dashboard::RentalListCard* dueSoonList_ = nullptr;
  dashboard::SummaryRow* summaryRow_ = nullptr;
  QDate builtDate_;
  // The figures of the last list drawn that came without its own, worked out once per list and
  // day (not per redraw).
  std::weak_ptr<const RecordSet> figuresFor_;
  QDate figuresDay_;
  std::optional<dashboard::HomeFigures> figures_;
};

class DashboardScreen : public QWidget {
  Q_OBJECT
public:
  explicit DashboardScreen(QWidget* parent = nullptr);
  ~DashboardScreen() override;

  // How long sign-out waits for the server's answer to /logout before it goes on.
  static inline std::chrono::milliseconds logoutReplyWait{std::chrono::seconds(4)};

  // --- State ---------------------------------------------------------------------------------
  const DashboardState& state() const { return state_; }
  // For the loads of the dashboard's data (and tests): change the fields, then redraw().
  DashboardState& state() { return state_; }
  // Draws the sidebar, the top bar and the content area afresh from the state.
  void redraw();
  // The search box's text.
  QString searchText() const;

  // --- Module navigation -----------------------------------------------------------------------
  // Shows the module of that index in the content area, by the module table (100: sign-out).
  void onDesktopSidebarTap(int index);
  // The top bar's title for state().selectedIndex.
  QString desktopPageTitle() const;
  static QString pageTitleFor(int index);
  // Shows `page` (made by the caller, handed over) in the content area as the page of module
  // `index`. When a page of the same kind (objectName) is shown already, that page stays with its
  // state and `page` is discarded; a page of another kind replaces it. Used by the sidebar and by
  // the home content's links into a module (a stat card, "View all").
  void showModulePage(int index, QWidget* page);
  // Opens the rental's detail page over the frame; reloads the dashboard when it closes with true.
  QCoro::Task<> openRentalDetail(Json rental);

  // --- Data ----------------------------------------------------------------------------------
  // How a full load ended: the server phase completed, it failed, or it did not run (offline or
  // nobody signed in).
  enum class LoadOutcome { Loaded, Failed, Offline };

  // The full load of the dashboard's data, in stages: the server's rental list without a sync
  // (with the summary computed on this device while none is known), then, online and signed in,
  // a sync pass, the server's summary, the list again and the due count. Never fails: failures
  // end in the state fields (the error view only while no rental is known). Loads may overlap;
  // each applies its results as its steps finish.
  QCoro::Task<> loadAllData();
  // The same, answering how it ended.
  QCoro::Task<LoadOutcome> loadAllDataOutcome();
  // How many full loads have started and finished (tests).
  int loadsStarted() const { return loadsStarted_; }
  int loadsFinished() const { return loadsFinished_; }
  // The automatic refresh (every 30 seconds and when the application comes to the foreground):
  // skipped while a manual refresh or any other load runs or while any route lies above the
  // dashboard; a module page inside the frame does not stop it.
  QCoro::Task<> smartRefresh();
  // The manual refresh (the top bar's refresh button): one at a time; afterwards a snack bar says
  // whether the figures were refreshed.
  QCoro::Task<> refreshDashboard();
  // The 30-second refresh timer (tests read its interval and may shorten it).
  QTimer& refreshTimer() { return refreshTimer_; }
  // Whether the opening steps (the snapshot, the loads, the timer) have started: once the frame
  // has been painted.
  bool opened() const { return opened_; }
  static inline std::chrono::milliseconds refreshInterval{std::chrono::seconds(30)};

  // --- Home content --------------------------------------------------------------------------
  // A stat card's click: the items ("stock_value") or rentals ("open_rentals", "returns_today")
  // module inside the frame with a preset filter.
  void onStatCardClicked(const QString& key);
  // A quick action (0 "New Rental" .. 5 "New Purchase"): its page over the frame.
  void onQuickAction(int index);
  // Opens `page` over the frame without a transition and reloads the dashboard when it closes,
  // whatever it answers.
  QCoro::Task<> navigateToScreen(QWidget* page);

  // --- Top bar -------------------------------------------------------------------------------
  // The bell: reads the due rentals and opens the due-rentals sheet, or says there are none.
  QCoro::Task<> showNotifications();
  // The sign-out: confirmation, POST /logout, the session and the settings cache cleared, the
  // sign-in page as the only page.
  QCoro::Task<> logout();

  Sidebar* sidebar() const { return sidebar_; }
  DashboardTopBar* topBar() const { return topBar_; }
  // The home content (made on first use).
  DashboardHome* home();
  QWidget* errorView() const { return errorView_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Counts a load as finished as loadAllDataOutcome leaves it, however it leaves it.
  struct LoadEnd;
  // How long a dashboard shown and not painted waits before it opens all the same.
  static constexpr int kOpenWithoutPaint = 300;
  // The opening steps (once).
  void open();
  // A list as the dashboard keeps it, with the home content's figures for today worked out on a
  // worker thread (and, with `summarise`, the summary computed from it).
  struct PreparedList {
    DashboardRentals rentals;
    Json summary;
  };
  QCoro::Task<PreparedList> prepare(Records list, bool summarise);
  // Shows `rentals` (or `summary`) in place of what the state held, which is let go on a worker
  // thread.
  void keepRentals(DashboardRentals rentals);
  void keepSummary(Json summary);
  // Drops a decoded reply on a worker thread.
  static void letGoOfJson(Json value);
  void buildDesktopLayout();
  QWidget* buildErrorView();
  void initAndLoad();
  QCoro::Task<> loadUserInfo();
  QCoro::Task<> loadCachedSummaryInstant();
  QCoro::Task<> loadCachedRentalsInstant();
  void setupConnectivity();
  void onApplicationStateChanged(Qt::ApplicationState state);
  bool anythingAbove() const;
  void backToHome();
  void focusTitle();
  // Shows the shared rentals list when another page has loaded it, with the server's summary
  // read after it (the cards and the lists from one moment).
  void followSharedList();
  QCoro::Task<> showSharedList(Records list);
  void toggleSidebar();
  void placeSidebar();
  void onDueRentalChosen(std::optional<long long> id);

  DashboardState state_;
  QTimer refreshTimer_;
  int loadsStarted_ = 0;
  int loadsFinished_ = 0;
  bool notificationsOpening_ = false;
  bool opened_ = false;
  bool signingOut_ = false;

  QWidget* sidebarHost_ = nullptr;
  Sidebar* sidebar_ = nullptr;
  QVariantAnimation* sidebarAnimation_ = nullptr;
  QWidget* right_ = nullptr;
  DashboardTopBar* topBar_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QWidget* loading_ = nullptr;
  DashboardHome* home_ = nullptr;
  QWidget* errorView_ = nullptr;
  QString errorShown_;
};
