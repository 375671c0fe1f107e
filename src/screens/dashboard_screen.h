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
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class DashboardTopBar;
class QVariantAnimation;
class QStackedWidget;
class Sidebar;

// The dashboard's state. It lives as long as the page; the sidebar, the top bar and the home
// content read it, and the page redraws them from it (DashboardScreen::redraw()).
struct DashboardState {
  int selectedIndex = 0;              // module index of what the content area shows
  QPointer<QWidget> currentScreen;    // the module page shown in place of the home content
  bool sidebarExpanded = false;       // icons and labels (true) or icons only (false)
  QString userName;                   // the signed-in user's name; the product name until known
  Json summary;                       // DashboardSummary object, or null (none)
  Json rentals = Json::array();       // the rentals known to the dashboard
  bool isLoading = true;              // a load is under way and nothing is known yet
  std::optional<QString> error;       // why nothing could be loaded
  bool isRefreshing = false;          // a manual refresh runs
  bool isOnline = true;               // connectivity as last reported
  int dueCount = 0;                   // rentals due, shown on the bell
};

// The home content of the dashboard: one page that scrolls vertically, with 20 pixels of space on
// every side. The stat cards, quick actions, charts, lists and summary row are placed in its
// column, in that order, each followed by a 20-pixel gap; show() draws them from the state.
class DashboardHome : public QWidget {
  Q_OBJECT
public:
  explicit DashboardHome(QWidget* parent = nullptr);
  // Draws the home content from the dashboard's state (called at every redraw of the dashboard).
  void showState(const DashboardState& state);

private:
  QWidget* column_;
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
  // The full load of the dashboard's data; never fails (failures end in the state fields).
  QCoro::Task<> loadAllData();
  // How many full loads have started (tests).
  int loadsStarted() const { return loadsStarted_; }
  // The manual refresh (the top bar's refresh button).
  QCoro::Task<> refreshDashboard();

  // --- Top bar -------------------------------------------------------------------------------
  // The bell: reads the due rentals and opens the due-rentals sheet, or says there are none.
  QCoro::Task<> showNotifications();
  // The sign-out: confirmation, POST /logout, the session and the settings cache cleared, the
  // sign-in page as the only page.
  QCoro::Task<> logout();

  Sidebar* sidebar() const { return sidebar_; }
  DashboardTopBar* topBar() const { return topBar_; }
  DashboardHome* home() const { return home_; }
  QWidget* errorView() const { return errorView_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildDesktopLayout();
  QWidget* buildErrorView();
  void initAndLoad();
  QCoro::Task<> loadUserInfo();
  void backToHome();
  void toggleSidebar();
  void placeSidebar();
  void onDueRentalChosen(std::optional<long long> id);

  DashboardState state_;
  QTimer refreshTimer_;
  int loadsStarted_ = 0;
  bool notificationsOpening_ = false;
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
