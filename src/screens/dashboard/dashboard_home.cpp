// The home content of the dashboard: the stat cards, the quick actions, the charts row, the lists
// row and the summary row, in one column that scrolls, drawn afresh from the dashboard's state.
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "screens/dashboard/dashboard_charts.h"
#include "screens/dashboard/dashboard_home_cards.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "screens/dashboard/dashboard_lists.h"
#include "screens/dashboard/dashboard_look.h"
#include "screens/dashboard/dashboard_screen.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/floating_room.h"
#include "ui/screen_helpers.h"

namespace {

// A chart in its card: the title, 2 pixels, the subtitle, 16 pixels, the chart (200 pixels high).
QWidget* chartCard(QWidget* chart, const QString& subtitle, const QString& title) {
  // The layout's own margins are zero, so the padding is whatever contents margins the card itself
  // carries. Note the parameter order: the subtitle comes before the title.
  auto* card = new dashboard::SectionCard(20);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* t = ui::plainLabel(title, QStringLiteral("color: %1; ").arg(ui::hex(colours::grey900)) + dashboard::fontCss(14.5, 700));
  t->setObjectName(QStringLiteral("chartTitle"));
  column->addWidget(t);
  column->addSpacing(2);
  column->addWidget(ui::plainLabel(subtitle, QStringLiteral("color: %1; ").arg(ui::hex(colours::grey500)) + dashboard::fontCss(11.5, 400)));
  column->addSpacing(16);
  // Adding the chart makes the card its parent, so a chart created without a parent is deleted
  // with the card.
  column->addWidget(chart);
  return card;
}

}  // namespace

// Builds every section once. Later draws only hand new data to these widgets, so members such as
// statCards_ and summaryRow_ stay valid for the life of the page.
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
  column_->setObjectName(QStringLiteral("dashboardHomeColumn"));
  column_->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(20);

  // 1. The stat cards.
  statGrid_ = new dashboard::StatGrid(column_);
  // An empty summary is enough here, because only the keys, icons, colours and titles matter at
  // this point; draw() fills in the figures. All the cards are made, even those the settings hide,
  // so that a card can come back without rebuilding the page.
  for (const dashboard::StatCardData& data : dashboard::statCards(Json())) {
    auto* card = new dashboard::StatCard(data, statGrid_);
    if (data.clickable) {
      // The key is copied because the lambda outlives the list that data refers to.
      const QString key = data.key;
      connect(card, &dashboard::StatCard::clicked, this, [this, key] { Q_EMIT statCardClicked(key); });
    }
    statCards_ << card;
  }
  layout->addWidget(statGrid_);

  // 2. The quick actions.
  quickActions_ = new dashboard::QuickActionsCard([this](int index) { Q_EMIT quickActionClicked(index); }, column_);
  layout->addWidget(quickActions_);

  // 3. The charts: the revenue card three fifths of the width, the donut card two fifths.
  auto* charts = new QWidget(column_);
  charts->setObjectName(QStringLiteral("chartsRow"));
  auto* chartsRow = new QHBoxLayout(charts);
  chartsRow->setContentsMargins(0, 0, 0, 0);
  chartsRow->setSpacing(16);
  revenueChart_ = new dashboard::AreaChart();
  revenueChart_->setAccessibleName(QStringLiteral("Revenue (Last 7 Days)"));
  donutChart_ = new dashboard::DonutChart();
  donutChart_->setAccessibleName(QStringLiteral("Rentals (Last 7 Days)"));
  // The stretch factors 3 and 2 share out the width, and AlignTop keeps each card at its own
  // height instead of stretching it to the taller neighbour.
  chartsRow->addWidget(chartCard(revenueChart_, QStringLiteral("Daily collection trend"),
                                 QStringLiteral("Revenue (Last 7 Days)")),
                       3, Qt::AlignTop);
  chartsRow->addWidget(chartCard(donutChart_, QStringLiteral("By current status"),
                                 QStringLiteral("Rentals (Last 7 Days)")),
                       2, Qt::AlignTop);
  layout->addWidget(charts);

  // 4. The lists.
  auto* lists = new QWidget(column_);
  lists->setObjectName(QStringLiteral("listsRow"));
  auto* listsRow = new QHBoxLayout(lists);
  listsRow->setContentsMargins(0, 0, 0, 0);
  listsRow->setSpacing(16);
  recentList_ = new dashboard::RentalListCard(dashboard::RentalListCard::Kind::Recent,
                                              [this] { Q_EMIT viewAllClicked(); });
  dueSoonList_ = new dashboard::RentalListCard(dashboard::RentalListCard::Kind::DueSoon);
  listsRow->addWidget(recentList_, 1, Qt::AlignTop);
  listsRow->addWidget(dueSoonList_, 1, Qt::AlignTop);
  layout->addWidget(lists);

  // 5. The summary row.
  summaryRow_ = new dashboard::SummaryRow(column_);
  layout->addWidget(summaryRow_);

  // Takes the spare height when the window is taller than the content, so the sections stay
  // together at the top.
  layout->addStretch(1);
  scroll->setWidget(column_);
  ui::floating::keepListClear(scroll);
}

// Keeps a pointer to the state, not a copy, so the state must outlive its use here: showEvent()
// reads it again later.
void DashboardHome::showState(const DashboardState& state) {
  state_ = &state;
  // Built only while the home content is what the content area shows, and on screen.
  if (state.currentScreen || state.isLoading || state.error) return;
  if (!isVisible()) {
    // Hidden, the page only notes that it is out of date. Several changes while it is hidden then
    // cost a single draw, when it is next shown.
    drawPending_ = true;
    return;
  }
  draw(state);
}

// Catches up on a draw put off by showState(), using the state as it is now. If a screen is open,
// or the state is loading or in error, drawPending_ stays set and a later show tries again.
void DashboardHome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!drawPending_ || !state_) return;
  const DashboardState& state = *state_;
  if (state.currentScreen || state.isLoading || state.error) return;
  draw(state);
}

void DashboardHome::draw(const DashboardState& state) {
  drawPending_ = false;
  // The time is read once, so the cards, lists and summary of one draw agree on the day even when
  // midnight passes meanwhile.
  const QDateTime now = Clock::instance().now();
  builtDate_ = now.date();

  const QList<dashboard::StatCardData> all = dashboard::statCards(state.summary);
  const QList<dashboard::StatCardData> shown = dashboard::filterCards(all);
  QList<QWidget*> visible;
  // Cards are matched to their data by key and collected in the order of shown, which becomes
  // their order in the grid. A card that is filtered out keeps its old figures until a draw shows
  // it again.
  for (const dashboard::StatCardData& data : shown) {
    for (dashboard::StatCard* card : statCards_) {
      if (card->data().key != data.key) continue;
      card->setData(data);
      visible << card;
    }
  }
  statGrid_->setVisibleCards(visible);

  // The figures that came with the list (worked out on a worker thread), else those of the last
  // list drawn, else worked out here.
  const dashboard::HomeFigures* figures = nullptr;
  // The figures depend on the day as well as on the list, so ones worked out yesterday are passed
  // over even if the list has not changed.
  if (state.rentals.figures && state.rentals.figuresDay == now.date()) {
    figures = state.rentals.figures.get();
  } else {
    const Records& records = state.rentals.records;
    // Works the figures out again only when there are none yet, the list is another one or the day
    // has changed. The list and day are stored beside the result as its cache key, so all three
    // must be set together.
    if (!figures_ || !sameList(figuresFor_, records) || figuresDay_ != now.date()) {
      figures_ = dashboard::homeFigures(*records, now);
      figuresFor_ = records;
      figuresDay_ = now.date();
    }
    figures = &*figures_;
  }
  revenueChart_->setSeries(figures->revenue, colours::indigo600);
  donutChart_->setSeries(figures->donut);
  recentList_->setRows(figures->recent);
  dueSoonList_->setRows(figures->dueSoon, figures->openCount);
  summaryRow_->setFigures(state.summary, figures->totalRentals, now);
}
