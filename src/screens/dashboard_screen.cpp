#include "screens/dashboard_screen.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>
#include <memory>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/build_config.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/login_screen.h"
#include "screens/screen_factory.h"
#include "screens/session_requests.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "widgets/dashboard_top_bar.h"
#include "widgets/due_rentals_sheet.h"
#include "widgets/sidebar.h"

namespace {

constexpr int kSignOutIndex = 100;
constexpr int kSettingsIndex = 99;

// The page of a module index, by the module table; any index without a page of its own gets the
// coming-soon page.
QWidget* makeModulePage(int index) {
  switch (index) {
    case 1: return screens::tilloraScreen();
    case 2: return screens::itemsScreen(QStringLiteral("all"));
    case 3: return screens::customersScreen();
    case 4: return screens::rentalsScreen({.initialStatus = QStringLiteral("all"),
                                           .fromDate = std::nullopt,
                                           .toDate = std::nullopt,
                                           .filterByReturnDate = false});
    case 5: return screens::reportsScreen();
    case 6: return screens::partnersScreen();
    case 7: return screens::partnerPaymentsScreen();
    case 8: return screens::locationsScreen();
    case 9: return screens::separationCalculatorScreen();
    case 10: return screens::savingsAccountScreen();
    case 11: return screens::loaderIncomesScreen();
    case 12: return screens::suppliersScreen();
    case 13: return screens::purchasesScreen();
    case 14: return screens::dailyProfitSplitsScreen();
    case 15: return screens::stockTransfersScreen();
    case 16: return screens::maintenanceLogsScreen();
    case kSettingsIndex: return screens::settingsHubScreen();
    default: return screens::comingSoonScreen();
  }
}

// The kind of page (objectName) each module index has made so far in this process, so that
// choosing the module already shown does not make a page only to throw it away.
QHash<int, QString>& knownKinds() {
  static QHash<int, QString> kinds;
  return kinds;
}

QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setWordWrap(true);
  l->setStyleSheet(style);
  return l;
}

// The sign-out confirmation: "Logout", the question, "Cancel" (false) and a red "Logout" (true).
QWidget* logoutDialog() {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("logoutDialog"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(0);
  column->addWidget(plainLabel(QStringLiteral("Logout"),
                               QStringLiteral("font-size: 20px; font-weight: bold; color: #111827;"), content));
  column->addSpacing(16);
  column->addWidget(plainLabel(QStringLiteral("Are you sure you want to logout?"),
                               QStringLiteral("font-size: 14px; color: #374151;"), content));
  column->addSpacing(24);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("logoutCancel"));
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { ui::closeDialogCancelled(content); });
  buttons->addWidget(cancel);
  auto* confirm = ui::makeButton(QStringLiteral("Logout"), ui::ButtonVariant::Danger, content);
  confirm->setObjectName(QStringLiteral("logoutConfirm"));
  QObject::connect(confirm, &QPushButton::clicked, content, [content] { ui::closeDialogConfirmed(content); });
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  return content;
}

}  // namespace

// --- DashboardHome -------------------------------------------------------------------------

DashboardHome::DashboardHome(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardHome"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("dashboardHomeScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral(
      "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  column_ = new QWidget();
  column_->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(20);
  // The sections (stat cards, quick actions, charts row, lists row, summary row) go here, in that
  // order, above the stretch.
  layout->addStretch(1);
  scroll->setWidget(column_);
}

void DashboardHome::showState(const DashboardState&) {
  // The sections draw themselves from the state here once they exist.
}

// --- DashboardScreen -----------------------------------------------------------------------

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardScreen"));
  state_.userName = QString::fromLatin1(build_config::kProductName);
  buildDesktopLayout();
  redraw();
  initAndLoad();
  // The 30-second refresh; the dashboard's data loading starts and serves it.
  refreshTimer_.setInterval(std::chrono::seconds(30));
}

DashboardScreen::~DashboardScreen() { refreshTimer_.stop(); }

void DashboardScreen::buildDesktopLayout() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("DashboardScreen { background-color: #F4F6FA; }"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // The sidebar, in a host whose width the menu button animates; what lies beyond the host's
  // width is cut off.
  sidebarHost_ = new QWidget(this);
  sidebarHost_->setObjectName(QStringLiteral("sidebarHost"));
  sidebarHost_->setFixedWidth(Sidebar::kCollapsedWidth);
  sidebarHost_->installEventFilter(this);
  sidebar_ = new Sidebar(
      state_.selectedIndex, [this](int index) { onDesktopSidebarTap(index); }, !state_.sidebarExpanded,
      state_.userName, [this] { spawn(logout(), QStringLiteral("sign-out")); },
      [this] { onDesktopSidebarTap(kSettingsIndex); }, sidebarHost_);
  row->addWidget(sidebarHost_);
  sidebarAnimation_ = new QVariantAnimation(this);
  sidebarAnimation_->setDuration(220);
  sidebarAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(sidebarAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { sidebarHost_->setFixedWidth(v.toInt()); });

  // The right side: the top bar above the content area, on the theme's background.
  right_ = new QWidget(this);
  right_->setObjectName(QStringLiteral("dashboardRight"));
  right_->setAttribute(Qt::WA_StyledBackground);
  const auto paintRight = [this](const AppTheme& theme) {
    right_->setStyleSheet(QStringLiteral("#dashboardRight { background-color: %1; }")
                              .arg(theme.background.name(QColor::HexRgb)));
  };
  paintRight(ThemeService::current().value());
  connect(&ThemeService::current(), &ThemeNotifier::changed, this, paintRight);
  row->addWidget(right_, 1);

  auto* column = new QVBoxLayout(right_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  topBar_ = new DashboardTopBar(right_);
  connect(topBar_, &DashboardTopBar::menuClicked, this, &DashboardScreen::toggleSidebar);
  connect(topBar_, &DashboardTopBar::backClicked, this, &DashboardScreen::backToHome);
  connect(topBar_, &DashboardTopBar::refreshClicked, this,
          [this] { spawn(refreshDashboard(), QStringLiteral("dashboard refresh")); });
  connect(topBar_, &DashboardTopBar::notificationsClicked, this,
          [this] { spawn(showNotifications(), QStringLiteral("due rentals")); });
  column->addWidget(topBar_);

  content_ = new QStackedWidget(right_);
  content_->setObjectName(QStringLiteral("dashboardContent"));
  loading_ = new ui::LoadingView(content_);
  loading_->setObjectName(QStringLiteral("dashboardLoading"));
  content_->addWidget(loading_);
  home_ = new DashboardHome(content_);
  content_->addWidget(home_);
  column->addWidget(content_, 1);

  // The support button floats at the lower right corner of the frame once the support chat
  // exists; nothing stands in its place until then.
}

QWidget* DashboardScreen::buildErrorView() {
  auto* view = new ui::ErrorView(state_.error.value_or(QString()),
                                 [this] { spawn(loadAllData(), QStringLiteral("dashboard load")); });
  view->setObjectName(QStringLiteral("dashboardError"));
  return view;
}

void DashboardScreen::redraw() {
  sidebar_->setParameters(state_.selectedIndex, !state_.sidebarExpanded, state_.userName);
  placeSidebar();

  DashboardTopBar::View bar;
  bar.sidebarExpanded = state_.sidebarExpanded;
  bar.showBack = !state_.currentScreen.isNull();
  bar.title = desktopPageTitle();
  bar.isRefreshing = state_.isRefreshing;
  bar.dueCount = state_.dueCount;
  bar.userName = state_.userName;
  topBar_->setView(bar);

  home_->showState(state_);
  if (state_.currentScreen) {
    content_->setCurrentWidget(state_.currentScreen);
  } else if (state_.isLoading) {
    content_->setCurrentWidget(loading_);
  } else if (!state_.error) {
    content_->setCurrentWidget(home_);
  } else {
    if (!errorView_ || errorShown_ != *state_.error) {
      if (errorView_) {
        content_->removeWidget(errorView_);
        errorView_->deleteLater();
      }
      errorView_ = buildErrorView();
      errorShown_ = *state_.error;
      content_->addWidget(errorView_);
    }
    content_->setCurrentWidget(errorView_);
  }
}

QString DashboardScreen::searchText() const { return topBar_->searchBox()->text(); }

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sidebarHost_ && event->type() == QEvent::Resize) placeSidebar();
  return QWidget::eventFilter(watched, event);
}

void DashboardScreen::placeSidebar() {
  sidebar_->setGeometry(0, 0, qMax(sidebarHost_->width(), sidebar_->naturalWidth()), sidebarHost_->height());
}

void DashboardScreen::toggleSidebar() {
  state_.sidebarExpanded = !state_.sidebarExpanded;
  redraw();
  sidebarAnimation_->stop();
  sidebarAnimation_->setStartValue(sidebarHost_->width());
  sidebarAnimation_->setEndValue(state_.sidebarExpanded ? Sidebar::kExpandedWidth : Sidebar::kCollapsedWidth);
  sidebarAnimation_->start();
}

// --- Module navigation ---------------------------------------------------------------------

QString DashboardScreen::pageTitleFor(int index) {
  switch (index) {
    case 0: return QStringLiteral("Dashboard");
    case 1: return QStringLiteral("Tillora");
    case 2: return QStringLiteral("Items");
    case 3: return QStringLiteral("Customers");
    case 4: return QStringLiteral("Rentals");
    case 5: return QStringLiteral("Reports");
    case 6: return QStringLiteral("Partners");
    case 7: return QStringLiteral("Partner Payments");
    case 8: return QStringLiteral("Locations");
    case 9: return QStringLiteral("Separation Calculator");
    case 10: return QStringLiteral("Savings Account");
    case kSettingsIndex: return QStringLiteral("Settings");
    default: return QStringLiteral("Dashboard");  // 11 to 16 and every index without a page
  }
}

QString DashboardScreen::desktopPageTitle() const { return pageTitleFor(state_.selectedIndex); }

void DashboardScreen::onDesktopSidebarTap(int index) {
  if (index == kSignOutIndex) {
    spawn(logout(), QStringLiteral("sign-out"));
    return;
  }
  if (index == 0) {
    backToHome();
    return;
  }
  // The module already shown: its page stays as it is, without making a new one.
  const auto known = knownKinds().constFind(index);
  if (state_.currentScreen && known != knownKinds().constEnd() && state_.currentScreen->objectName() == *known) {
    state_.selectedIndex = index;
    redraw();
    return;
  }
  showModulePage(index, makeModulePage(index));
}

void DashboardScreen::showModulePage(int index, QWidget* page) {
  if (!page) return;
  knownKinds().insert(index, page->objectName());
  if (state_.currentScreen && state_.currentScreen->objectName() == page->objectName()) {
    // The same kind of page: the one shown keeps its filters, list and scroll position.
    delete page;
  } else {
    if (QWidget* old = state_.currentScreen) {
      content_->removeWidget(old);
      old->hide();
      old->deleteLater();
    }
    content_->addWidget(page);
    state_.currentScreen = page;
  }
  state_.selectedIndex = index;
  redraw();
}

void DashboardScreen::backToHome() {
  if (QWidget* old = state_.currentScreen) {
    content_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  state_.currentScreen = nullptr;
  state_.selectedIndex = 0;
  redraw();
}

QCoro::Task<> DashboardScreen::openRentalDetail(Json rental) {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<DashboardScreen> self(this);
  auto page = nav->pushPage(screens::rentalDetailScreen({.rental = std::move(rental), .rentalId = std::nullopt}));
  const QVariant result = co_await page;
  if (!self) co_return;
  if (ui::isConfirmed(result)) co_await loadAllData();
}

// --- Data ----------------------------------------------------------------------------------

void DashboardScreen::initAndLoad() {
  spawn(loadUserInfo(), QStringLiteral("dashboard user"));
  spawn(loadAllData(), QStringLiteral("dashboard load"));
  // The shop's interface settings (the sidebar follows the cache by itself).
  QPointer<DashboardScreen> self(this);
  auto settings = [](QPointer<DashboardScreen> page) -> QCoro::Task<> {
    try {
      auto loading = SettingsCache::instance().loadAll();
      co_await loading;
    } catch (const std::exception& e) {
      qDebug().noquote() << "SettingsCache load failed: " + errorText(e);
    }
    if (page) page->redraw();
  };
  spawn(settings(self), QStringLiteral("settings cache"));
}

QCoro::Task<> DashboardScreen::loadUserInfo() {
  QPointer<DashboardScreen> self(this);
  auto reading = AuthService::getUser();
  const Json user = co_await reading;
  if (!self || !user.is_object()) co_return;
  state_.userName = json_read::textOf(user, "name");
  redraw();
}

QCoro::Task<> DashboardScreen::loadAllData() {
  ++loadsStarted_;
  // The dashboard's data (snapshot, server list, sync pass, summary, due count) are loaded here;
  // until then the home content shows at once.
  if (state_.isLoading) {
    state_.isLoading = false;
    redraw();
  }
  co_return;
}

QCoro::Task<> DashboardScreen::refreshDashboard() {
  if (state_.isRefreshing) co_return;
  state_.isRefreshing = true;
  redraw();
  QPointer<DashboardScreen> self(this);
  auto loading = loadAllData();
  co_await loading;
  if (!self) co_return;
  if (ui::Messenger* m = scaffoldMessengerKey.currentState()) {
    m->showSnackBar({.text = QStringLiteral("✅ Dashboard refreshed"), .durationMs = 1500});
  }
  state_.isRefreshing = false;
  redraw();
}

// --- Notifications -------------------------------------------------------------------------

QCoro::Task<> DashboardScreen::showNotifications() {
  // One reading at a time: a second click while the first is on its way does nothing.
  if (notificationsOpening_) co_return;
  notificationsOpening_ = true;
  QPointer<DashboardScreen> self(this);
  Json reply;
  try {
    auto fetching = ApiService::fetchDueRentals();
    reply = co_await fetching;
  } catch (const std::exception& e) {
    qWarning().noquote() << "Due rentals failed:" << errorText(e);
  }
  if (!self) co_return;
  notificationsOpening_ = false;
  Json list = json_read::member(reply, "rentals");
  if (!list.is_array()) list = Json::array();

  if (list.empty()) {
    if (ui::Messenger* m = scaffoldMessengerKey.currentState()) {
      m->showSnackBar({.text = QStringLiteral("No upcoming returns")});
    }
    co_return;
  }
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  auto sheetHolder = std::make_shared<QPointer<QWidget>>();
  auto* sheet = new DueRentalsSheet(list, [self, sheetHolder](std::optional<long long> id) {
    if (*sheetHolder) ui::closeCurrentRoute(*sheetHolder);
    if (self) self->onDueRentalChosen(id);
  });
  *sheetHolder = sheet;
  nav->showSheet(sheet, {.maxHeightFactor = 9.0 / 16.0, .topRadius = 20});
}

void DashboardScreen::onDueRentalChosen(std::optional<long long> id) {
  if (!id || !state_.rentals.is_array()) return;
  for (const Json& rental : state_.rentals) {
    if (json_read::readId(rental, "id") == id) {
      spawn(openRentalDetail(rental), QStringLiteral("rental detail"));
      return;
    }
  }
  // Not among the dashboard's rentals: the sheet only closes.
}

// --- Sign-out ------------------------------------------------------------------------------

QCoro::Task<> DashboardScreen::logout() {
  if (signingOut_) co_return;
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  signingOut_ = true;
  QPointer<DashboardScreen> self(this);

  auto asking = nav->showDialog(logoutDialog(), {.maxWidth = 400});
  const QVariant answer = co_await asking;
  if (!self) co_return;
  if (!ui::isConfirmed(answer)) {
    signingOut_ = false;
    co_return;
  }

  // The server is told; its answer (or its silence, after a few seconds) changes nothing.
  auto telling = session_requests::postLogout(AuthService::token().value_or(QString()), logoutReplyWait);
  co_await telling;

  try {
    auto clearing = AuthService::clearSession();
    co_await clearing;
  } catch (const std::exception& e) {
    qWarning().noquote() << "Sign-out could not clear the stored session:" << errorText(e);
  }
  // The next account signed in on this device starts from its own shop's settings.
  SettingsCache::instance().clear();

  if (!self) co_return;
  if (ui::Navigator* n = ui::Navigator::of(self)) {
    n->replaceAll(std::make_unique<ui::PageRoute>(new LoginScreen()));
  }
}
