#include "screens/dashboard/dashboard_screen.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "screens/dashboard/refused_changes_screen.h"
#include "core/app_error.h"
#include "core/build_config.h"
#include "core/heap_trim.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/screen_factory.h"
#include "screens/account/session_requests.h"
#include "services/api_service.h"
#include "services/dashboard_cache.h"
#include "services/sync_manager.h"
#include "repositories/rentals_repository.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "screens/dashboard/dashboard_home_cards.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/form_keys.h"
#include "ui/first_paint.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/page_focus.h"
#include "ui/screen_helpers.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/state_views.h"
#include "ui/symbols.h"
#include "widgets/dashboard_top_bar.h"
#include "screens/dashboard/due_rentals_sheet.h"
#include "screens/support/support_chat_button.h"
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

// A plain-text label that wraps its words.
QLabel* wrappedLabel(const QString& text, const QString& style, QWidget* parent) {
  auto* label = ui::plainLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

// The sign-out confirmation: "Logout", the question, "Cancel" (false) and a red "Logout" (true).
QWidget* logoutDialog() {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("logoutDialog"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(0);
  column->addWidget(wrappedLabel(QStringLiteral("Logout"),
                                 QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), content));
  column->addSpacing(16);
  column->addWidget(wrappedLabel(QStringLiteral("Are you sure you want to logout?"),
                                 QStringLiteral("font-size: 14px; color: %1;").arg(ui::hex(colours::grey700)), content));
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
  ui::setFormKeys(content, confirm, cancel);  // Ctrl+Enter signs out, as the button does
  return content;
}

}  // namespace

// --- DashboardScreen -----------------------------------------------------------------------

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardScreen"));
  state_.userName = QString::fromLatin1(build_config::kProductName);
  buildDesktopLayout();
  redraw();
  refreshTimer_.setInterval(refreshInterval);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { spawn(smartRefresh(), QStringLiteral("dashboard refresh")); });
  // The frame is painted first (the sidebar, the top bar, the support button and the spinner);
  // what fills it (the stored snapshot, the loads, the settings) starts once it has been painted,
  // or a little after it was shown when no paint comes (a window started minimised). A page made
  // and not yet shown opens nothing: start-up makes the dashboard while the stored session is
  // still being read, and drops it unopened when there is none.
  ui::afterFirstPaint(this, [this] { open(); }, kOpenWithoutPaint);
}

void DashboardScreen::open() {
  if (opened_) return;
  opened_ = true;
  // Opening, each step started without waiting for the one before: the lifecycle, the two quick
  // reads of the snapshot, the user, the full load, the connectivity, the settings, the timer.
  // The connection state is read now (after the first paint; the first load asks for it) and the
  // home content made (hidden behind the spinner) before the reads and loads start, so that what
  // they bring finds it ready.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &DashboardScreen::onApplicationStateChanged);
  SyncManager::instance().readConnectivity();
  (void)home();
  spawn(loadCachedSummaryInstant(), QStringLiteral("dashboard snapshot"));
  spawn(loadCachedRentalsInstant(), QStringLiteral("dashboard snapshot"));
  initAndLoad();
  refreshTimer_.start();
  // Another page's load of the shared list (after a rental was made, returned, paid or deleted)
  // is shown here too, with the summary cards read again with it.
  connect(&RentalList::instance(), &RentalList::changed, this, &DashboardScreen::followSharedList);
}

void DashboardScreen::followSharedList() {
  RentalList& shared = RentalList::instance();
  if (!shared.loaded() || state_.isLoading) return;
  // A load of the dashboard's own shows its list with its summary; it looks again when it ends.
  if (loadsStarted_ != loadsFinished_) return;
  Records latest = shared.snapshot();
  if (latest.get() == state_.rentals.records.get()) return;
  spawn(showSharedList(std::move(latest)), QStringLiteral("dashboard list"));
}

// Whether `list` is still the one to show: a later list (or a load of the dashboard's own) wins.
static bool listStillCurrent(const QPointer<DashboardScreen>& page, const Records& list) {
  return page && !page->state().isLoading && RentalList::instance().snapshot() == list;
}

QCoro::Task<> DashboardScreen::showSharedList(Records list) {
  QPointer<DashboardScreen> self(this);
  // The list's figures, worked out on a worker thread.
  auto preparing = prepare(list, false);
  PreparedList prepared = co_await preparing;
  if (!listStillCurrent(self, list) || prepared.rentals.records.get() == state_.rentals.records.get()) co_return;
  // The summary cards change with the lists, never a refresh later: the server's figures, read
  // after the list. When they cannot be read, the figures and lists shown stay together.
  Json summary;
  const std::optional<QString>& token = AuthService::token();
  if (SyncManager::instance().isOnline() && token && !token->isEmpty()) {
    try {
      auto fetching = ApiService::fetchSummary();
      summary = co_await fetching;
    } catch (const std::exception&) {
      co_return;
    }
    if (!listStillCurrent(self, list)) co_return;
  }
  keepRentals(std::move(prepared.rentals));
  if (summary.is_object() && !summary.empty()) {
    spawn(DashboardCache::saveSummary(summary), QStringLiteral("dashboard snapshot"));
    spawn(DashboardCache::saveRentalRecords(list), QStringLiteral("dashboard snapshot"));
    keepSummary(std::move(summary));
  }
  heap_trim::letGo(std::move(list), false);
  redraw();
}

void DashboardScreen::keepRentals(DashboardRentals rentals) {
  DashboardRentals previous = std::exchange(state_.rentals, std::move(rentals));
  // The list shown before, when this was its last holder, is freed on a worker thread.
  const bool large = previous.records->size() > heap_trim::kLargeList;
  heap_trim::letGo(std::move(previous.records), large);
  heap_trim::letGo(std::move(previous.figures), false);
}

void DashboardScreen::keepSummary(Json summary) {
  letGoOfJson(std::exchange(state_.summary, std::move(summary)));
}

void DashboardScreen::letGoOfJson(Json value) {
  if (value.is_structured() && !value.empty()) heap_trim::letGo(std::make_shared<const Json>(std::move(value)), false);
}

// Closing: the timer, the lifecycle and connectivity subscriptions end with the page's QObject
// connections; a load still running finds the page gone at its next step and changes nothing.
DashboardScreen::~DashboardScreen() { refreshTimer_.stop(); }

void DashboardScreen::buildDesktopLayout() {
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");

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
  ui::setStyleRole(right_, "page");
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
  // The changes the server refused: counted now, recounted whenever a pass or the list changes
  // them.
  connect(topBar_, &DashboardTopBar::refusedClicked, this,
          [this] { spawn(showRefusedChanges(this), QStringLiteral("refused changes")); });
  connect(&SyncManager::instance(), &SyncManager::refusedCountChanged, this, [this](int count) {
    DashboardTopBar::View bar = topBar_->view();
    bar.refusedCount = count;
    topBar_->setView(bar);
  });
  spawn(SyncManager::instance().refreshRefusedCount(), QStringLiteral("refused changes count"));
  column->addWidget(topBar_);

  content_ = new QStackedWidget(right_);
  content_->setObjectName(QStringLiteral("dashboardContent"));
  loading_ = new ui::LoadingView(content_);
  loading_->setObjectName(QStringLiteral("dashboardLoading"));
  content_->addWidget(loading_);
  // The home content is made when it is first shown (the first paint shows the spinner).
  column->addWidget(content_, 1);

  // The support button floats at the lower right corner of the frame, over whatever the content
  // area shows, for as long as the frame lives (the module pages keep room for it).
  auto* support = new SupportChatButton(this);
  support->placeInCorner(this, content_);
}

QWidget* DashboardScreen::buildErrorView() {
  const QString text = state_.error.value_or(QString());
  const bool internet = text.toLower().contains(QStringLiteral("internet"));
  auto* view = new QWidget();
  view->setObjectName(QStringLiteral("dashboardError"));
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(30, 30, 30, 30);
  outer->addStretch(1);

  // The badge: a crossed-out Wi-Fi in orange for a connection problem, an error sign in red else.
  const QColor tone = internet ? QColor::fromRgba(0xFFFF9800) : colours::materialRed500;
  const QColor glyph = internet ? colours::materialOrange700 : QColor::fromRgba(0xFFEF5350);
  auto* badge = new QLabel(view);
  badge->setObjectName(internet ? QStringLiteral("errorBadgeInternet") : QStringLiteral("errorBadge"));
  badge->setFixedSize(80, 80);
  badge->setAlignment(Qt::AlignCenter);
  badge->setPixmap(ui::iconPixmap(internet ? QStringLiteral("wifi_off") : QStringLiteral("error"), glyph, 44));
  badge->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, 26); border-radius: 40px;")
                           .arg(tone.red())
                           .arg(tone.green())
                           .arg(tone.blue()));
  outer->addWidget(badge, 0, Qt::AlignHCenter);
  outer->addSpacing(18);

  auto* message = wrappedLabel(text, QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey700)), view);
  message->setObjectName(QStringLiteral("errorText"));
  message->setAlignment(Qt::AlignCenter);
  outer->addWidget(message);
  if (internet) {
    outer->addSpacing(6);
    auto* hint = wrappedLabel(QStringLiteral("Please check your network connection and try again"),
                              QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey500)), view);
    hint->setObjectName(QStringLiteral("errorHint"));
    hint->setAlignment(Qt::AlignCenter);
    outer->addWidget(hint);
  }
  outer->addSpacing(22);

  // "Retry" runs the full load (no refresh flag, no snack bar).
  auto* retry = new QPushButton(QStringLiteral("Retry"), view);
  retry->setObjectName(QStringLiteral("retryButton"));
  retry->setIcon(ui::icon(QStringLiteral("refresh"), Qt::white, 18));
  retry->setIconSize(QSize(18, 18));
  retry->setCursor(Qt::PointingHandCursor);
  retry->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: %1; color: white; border: none; border-radius: 12px; "
      "padding: 10px 22px; font-size: 14px; font-weight: 600; } "
      "QPushButton:hover { background-color: #1E88E5; } QPushButton:pressed { background-color: %2; }").arg(ui::hex(colours::materialBlue700), ui::hex(colours::materialBlue800)));
  connect(retry, &QPushButton::clicked, this, [this] { spawn(loadAllData(), QStringLiteral("dashboard load")); });
  outer->addWidget(retry, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  return view;
}

DashboardHome* DashboardScreen::home() {
  if (!home_) {
    home_ = new DashboardHome(content_);
    connect(home_, &DashboardHome::statCardClicked, this, &DashboardScreen::onStatCardClicked);
    connect(home_, &DashboardHome::quickActionClicked, this, &DashboardScreen::onQuickAction);
    connect(home_, &DashboardHome::viewAllClicked, this, [this] { onStatCardClicked(QStringLiteral("open_rentals")); });
    content_->insertWidget(1, home_);
  }
  return home_;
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
  bar.refusedCount = SyncManager::instance().refusedCount();
  topBar_->setView(bar);

  const bool homeShown = !state_.currentScreen && !state_.isLoading && !state_.error;
  if (homeShown || home_) home()->showState(state_);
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
  // Each module is titled by its own name, the sidebar's label for it ("Assets", "Loader Income").
  if (index == kSettingsIndex) return QStringLiteral("Settings");
  for (const Sidebar::MenuItem& item : Sidebar::menu()) {
    if (item.index == index) return item.label;
  }
  return QStringLiteral("Dashboard");  // an index without a module (the coming-soon page)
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
    focusTitle();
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
  focusTitle();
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
  focusTitle();
}

void DashboardScreen::focusTitle() {
  // What the content area shows has changed: the keyboard goes to the title naming it, so that
  // a screen reader says where the user is. Not while a page or dialog lies over the frame.
  if (!anythingAbove() && isVisible()) ui::focusPage(topBar_);
}

QCoro::Task<> DashboardScreen::openRentalDetail(Json rental) {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<DashboardScreen> self(this);
  auto page = nav->pushPage(screens::rentalDetailScreen({.rental = std::move(rental), .rentalId = std::nullopt}));
  const QVariant result = co_await page;
  if (!self) co_return;
  if (ui::isConfirmed(result)) {
    auto loading = loadAllData();
    co_await loading;
  }
}

// --- Home content --------------------------------------------------------------------------

void DashboardScreen::onStatCardClicked(const QString& key) {
  // The date of the last build of the cards, which is what the card showed.
  const QDate built = home_ && home_->builtDate().isValid() ? home_->builtDate() : Clock::instance().now().date();
  const dashboard::CardTarget target = dashboard::cardTarget(key, built);
  if (target.moduleIndex == 2) {
    showModulePage(2, screens::itemsScreen(target.itemsFilter));
  } else if (target.moduleIndex == 4 && target.rentals) {
    showModulePage(4, screens::rentalsScreen(*target.rentals));
  }
}

void DashboardScreen::onQuickAction(int index) {
  QWidget* page = nullptr;
  switch (index) {
    case 0: page = screens::addRentalScreen(); break;
    case 1: page = screens::customersScreen(); break;
    case 2: page = screens::itemsScreen(QStringLiteral("all")); break;
    case 3: page = screens::partnersScreen(); break;
    case 4: page = screens::loaderIncomesScreen(); break;
    case 5: page = screens::purchasesScreen(); break;
    default: return;
  }
  spawn(navigateToScreen(page), QStringLiteral("quick action"));
}

QCoro::Task<> DashboardScreen::navigateToScreen(QWidget* page) {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) {
    delete page;
    co_return;
  }
  QPointer<DashboardScreen> self(this);
  auto closing = nav->pushPage(page);
  co_await closing;  // whatever the page answers
  if (!self) co_return;
  auto loading = loadAllData();
  co_await loading;
}

// --- Data ----------------------------------------------------------------------------------

void DashboardScreen::initAndLoad() {
  spawn(loadUserInfo(), QStringLiteral("dashboard user"));
  spawn(loadAllData(), QStringLiteral("dashboard load"));
  setupConnectivity();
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

QCoro::Task<> DashboardScreen::loadCachedSummaryInstant() {
  QPointer<DashboardScreen> self(this);
  try {
    auto reading = DashboardCache::loadSummary();
    Json summary = co_await reading;
    if (!self || !summary.is_object()) co_return;
    state_.summary = std::move(summary);
    state_.isLoading = false;
    state_.error.reset();
    redraw();
  } catch (const std::exception&) {
    // A snapshot that cannot be read is no snapshot.
  }
}

QCoro::Task<> DashboardScreen::loadCachedRentalsInstant() {
  QPointer<DashboardScreen> self(this);
  try {
    auto reading = DashboardCache::loadRentals();
    Json rentals = co_await reading;
    if (!self || !rentals.is_array()) co_return;
    state_.rentals = rentals;
    state_.isLoading = false;
    redraw();
  } catch (const std::exception&) {
  }
}

namespace {

bool isEmptyList(const DashboardRentals& list) { return list.empty(); }

}  // namespace

QCoro::Task<> DashboardScreen::loadAllData() {
  auto loading = loadAllDataOutcome();
  co_await loading;
}

struct DashboardScreen::LoadEnd {
  QPointer<DashboardScreen> page;
  ~LoadEnd() {
    if (!page) return;
    ++page->loadsFinished_;
    // A list another page loaded meanwhile is shown, with its summary, once this load is done.
    QMetaObject::invokeMethod(page, &DashboardScreen::followSharedList, Qt::QueuedConnection);
  }
};

QCoro::Task<DashboardScreen::LoadOutcome> DashboardScreen::loadAllDataOutcome() {
  ++loadsStarted_;
  QPointer<DashboardScreen> self(this);
  const LoadEnd finished{self};

  // 1. The shared list; when nothing is loaded yet, the server's list without a sync. The
  // summary is computed from it while none is known (with the figures, on a worker thread).
  RentalList& shared = RentalList::instance();
  try {
    Records list;
    // (A refresh reads the list once: after the sync pass below.)
    if (loadsFinished_ > 0 && shared.loaded()) {
      list = shared.snapshot();
    } else {
      auto listing = shared.reload();
      list = co_await listing;
    }
    // (A list already shown with a summary known has nothing new to show yet. The page may have
    // closed while the list was read.)
    const bool shown = self && list && list.get() == state_.rentals.records.get() && !state_.summary.is_null();
    if (self && list && !list->empty() && !shown) {
      auto preparing = prepare(list, state_.summary.is_null());
      PreparedList prepared = co_await preparing;
      if (!self) co_return LoadOutcome::Failed;
      keepRentals(std::move(prepared.rentals));
      if (state_.summary.is_null()) keepSummary(std::move(prepared.summary));
      state_.isLoading = false;
      state_.error.reset();
      redraw();
    }
    heap_trim::letGo(std::move(list), false);
  } catch (const std::exception&) {
    // Not reachable, or a bad reply: the load goes on.
  }
  if (!self) co_return LoadOutcome::Failed;

  // 2. Nothing known yet: the spinner.
  if (isEmptyList(state_.rentals)) {
    state_.isLoading = true;
    state_.error.reset();
    redraw();
  }

  // 3. The server phase, online and signed in.
  const std::optional<QString>& token = AuthService::token();
  if (!SyncManager::instance().isOnline() || !token || token->isEmpty()) {
    // 4. Offline, or nobody signed in.
    state_.isLoading = false;
    if (isEmptyList(state_.rentals)) state_.error = QStringLiteral("No Internet Connection");
    redraw();
    co_return LoadOutcome::Offline;
  }
  std::optional<QString> failure;
  try {
    auto syncing = SyncManager::instance().syncNow();
    co_await syncing;  // its answer does not matter here
    // A pass that was already running (start-up's, or one a queued change started) ends first.
    auto settling = SyncManager::instance().untilIdle();
    co_await settling;
    auto fetchingSummary = ApiService::fetchSummary();
    Json summary = co_await fetchingSummary;
    // The list again only when the server may hold a newer one than the one read in step 1
    // (RentalList::current): a start reads it once when the sync pass brings nothing newer, and a
    // refresh reads nothing while nobody has changed what the list carries.
    auto listing = shared.current();
    Records list = co_await listing;
    // The page may have closed while the list was read.
    if (!self) co_return LoadOutcome::Failed;
    // The figures again, for the list kept too: what is overdue, due soon and today's moves with
    // the clock.
    auto preparing = prepare(list, false);
    PreparedList prepared = co_await preparing;
    Json due;
    try {
      auto fetchingDue = ApiService::fetchDueRentals();
      due = co_await fetchingDue;
    } catch (const std::exception&) {
      due = Json{{"count", 0}, {"rentals", Json::array()}};
    }
    if (!self) co_return LoadOutcome::Failed;

    // Nothing heavy here, on the window's thread: the snapshot is written on a worker, and what
    // this load leaves behind (the list shown before, the due rentals' reply) is freed on one.
    if (summary.is_object() && !summary.empty()) {
      spawn(DashboardCache::saveSummary(summary), QStringLiteral("dashboard snapshot"));
      spawn(DashboardCache::saveRentalRecords(list), QStringLiteral("dashboard snapshot"));
      keepSummary(std::move(summary));
    }
    // The server's list as it is: an empty one clears the recent and due-soon lists, the charts
    // and the totals.
    keepRentals(std::move(prepared.rentals));
    state_.dueCount = int(json_read::readWhole(json_read::member(due, "count")).value_or(0));
    letGoOfJson(std::move(due));
    letGoOfJson(std::move(summary));
    heap_trim::letGo(std::move(list), false);
    state_.isLoading = false;
    state_.error.reset();
    redraw();
    co_return LoadOutcome::Loaded;
  } catch (const std::exception& e) {
    // Read by friendlyError for its words, never shown as it stands.
    failure = errorText(e);
  }
  if (!self) co_return LoadOutcome::Failed;
  state_.isLoading = false;
  if (isEmptyList(state_.rentals)) state_.error = dashboard::friendlyError(*failure);
  redraw();
  co_return LoadOutcome::Failed;
}

QCoro::Task<DashboardScreen::PreparedList> DashboardScreen::prepare(Records list, bool summarise) {
  if (!list) list = std::make_shared<const RecordSet>();
  // Worked out afresh each time, for the list kept from one load to the next too: the figures
  // depend on the moment (overdue, due soon, today's).
  const QDateTime now = Clock::instance().now();
  QFuture<PreparedList> preparing = QtConcurrent::run([list, now, summarise] {
    PreparedList out;
    out.rentals.records = list;
    out.rentals.figures = std::make_shared<const dashboard::HomeFigures>(dashboard::homeFigures(*list, now));
    out.rentals.figuresDay = now.date();
    if (summarise) out.summary = dashboard::buildLocalSummary(*list, now);
    return out;
  });
  PreparedList prepared = co_await preparing;
  co_return prepared;
}

bool DashboardScreen::anythingAbove() const {
  const ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) return false;
  const ui::Route* own = nav->routeOf(this);
  return own && !nav->isCurrent(own);
}

QCoro::Task<> DashboardScreen::smartRefresh() {
  // Never beside a load still on its way: against a slow server the turns would pile up.
  if (state_.isRefreshing || loadsStarted_ != loadsFinished_ || anythingAbove()) co_return;
  auto loading = loadAllData();
  co_await loading;
}

void DashboardScreen::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) spawn(smartRefresh(), QStringLiteral("dashboard refresh"));
}

void DashboardScreen::setupConnectivity() {
  if (!Connectivity::isInstalled()) return;
  connect(&Connectivity::instance(), &Connectivity::onlineChanged, this, [this](bool online) {
    if (online == state_.isOnline) return;
    state_.isOnline = online;
    redraw();
    if (online) spawn(loadAllData(), QStringLiteral("dashboard load"));
  });
}

QCoro::Task<> DashboardScreen::refreshDashboard() {
  if (state_.isRefreshing) co_return;
  state_.isRefreshing = true;
  redraw();
  QPointer<DashboardScreen> self(this);
  auto loading = loadAllDataOutcome();
  const LoadOutcome outcome = co_await loading;
  if (!self) co_return;
  // Only a refresh that reached the server says so; the figures shown stay either way.
  QString text;
  switch (outcome) {
    // The tick rather than an emoji check mark, which the fonts the program runs with do not draw.
    case LoadOutcome::Loaded: text = symbols::kTick + QStringLiteral(" Dashboard refreshed"); break;
    case LoadOutcome::Offline: text = QStringLiteral("Dashboard not refreshed: No Internet Connection"); break;
    case LoadOutcome::Failed: text = QStringLiteral("Dashboard not refreshed. Please try again."); break;
  }
  ui::notify(ui::Notice::Plain, text, {.durationMs = 1500});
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
  std::optional<QString> failure;
  try {
    auto fetching = ApiService::fetchDueRentalsOrFail();
    reply = co_await fetching;
  } catch (const std::exception& e) {
    failure = userText(e);
    qWarning().noquote() << "Due rentals failed:" << errorText(e);
  }
  if (!self) co_return;
  notificationsOpening_ = false;
  if (failure) {
    // A check that failed says so, never "nothing due".
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav) co_return;
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* failed = new DueRentalsFailedSheet(*failure, [self, holder] {
      if (*holder) ui::closeCurrentRoute(*holder);
      if (self) spawn(self->showNotifications(), QStringLiteral("due rentals"));
    });
    *holder = failed;
    nav->showSheet(failed, {.maxHeightFactor = 9.0 / 16.0, .topRadius = 20});
    co_return;
  }
  Json list = json_read::member(reply, "rentals");
  if (!list.is_array()) list = Json::array();
  // With nothing due, the bell no longer shows an older count beside the message.
  if (list.empty() && state_.dueCount != 0) {
    state_.dueCount = 0;
    redraw();
  }

  if (list.empty()) {
    ui::notify(ui::Notice::Plain, QStringLiteral("No upcoming returns"));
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
  if (!id) return;
  const Records records = state_.rentals.records;
  for (const RecordRef& rental : *records) {
    if (rental.id(rental_fields::Id) == id) {
      spawn(openRentalDetail(rental.json()), QStringLiteral("rental detail"));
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

  // A sync pass of this session ends before the session does.
  auto stopping = SyncManager::instance().stopPass();
  co_await stopping;
  if (!self) co_return;

  // The server is told; its answer (or its silence, after a few seconds) changes nothing.
  auto telling = session_requests::postLogout(AuthService::token().value_or(QString()), logoutReplyWait);
  co_await telling;

  bool tokenLeftInKeyring = false;
  try {
    auto clearing = AuthService::clearSession();
    co_await clearing;
  } catch (const std::exception& e) {
    // Signed out all the same (nothing of the session is left in memory or the preferences).
    tokenLeftInKeyring = true;
    qWarning().noquote() << "Sign-out could not clear the stored session:" << errorText(e);
  }
  // The next account signed in on this device starts from its own shop's settings.
  SettingsCache::instance().clear();

  if (!self) co_return;
  if (ui::Navigator* n = ui::Navigator::of(self)) {
    n->replaceAll(std::make_unique<ui::PageRoute>(screens::loginScreen()));
  }
  if (tokenLeftInKeyring) {
    ui::notify(ui::Notice::Error, QStringLiteral("Signed out, but the stored sign-in could not be removed from the keyring"), {.background = colours::materialRed600, .durationMs = 6000});
  }
}
