#include "ui/list_page.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/heap_trim.h"
#include "core/spawn.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/app_keys.h"
#include "ui/floating_room.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/state_views.h"

namespace ui {

namespace {

// Paints the page's colour where the list shows no card, so that the list is opaque and what
// lies beneath it is not painted again at each change of the list.
class PageColourUnder : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QPainter p(static_cast<QWidget*>(watched));
      p.fillRect(static_cast<QPaintEvent*>(event)->rect(), listPageColour());
    }
    return false;
  }
};

// Paints the list's own colour below its last row; the rows paint their own background, so that
// each pixel of a changed row is painted once.
class ColourBelowRows : public QObject {
public:
  ColourBelowRows(QListView* list, QColor colour) : QObject(list), list_(list), colour_(colour) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* viewport = static_cast<QWidget*>(watched);
      const int rows = list_->model() ? list_->model()->rowCount() : 0;
      const int below = rows > 0 ? list_->visualRect(list_->model()->index(rows - 1, 0)).bottom() + 1 : 0;
      if (below < viewport->height()) {
        QPainter p(viewport);
        const QRect room(0, below, viewport->width(), viewport->height() - below);
        p.fillRect(room.intersected(static_cast<QPaintEvent*>(event)->rect()), colour_);
      }
    }
    return false;
  }

private:
  QListView* list_;
  QColor colour_;
};

QLabel* failureLabel(const QString& style, QWidget* parent) {
  QLabel* label = plainLabel(QString(), style, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// ---- ListPane -----------------------------------------------------------------------------------

ListPane::ListPane(const Setup& setup, QWidget* parent) : QStackedWidget(parent), setup_(setup) {
  // An empty list said in text shows in the failure's text.
  Q_ASSERT(setup.emptyText.isEmpty() || setup.failure != Failure::Retry);
  if (!setup.name.isEmpty()) setObjectName(setup.name);
  state_.redraw = [this] { redraw(); };
  state_.data = record_set::none();
  state_.loading = true;

  loading_ = new LoadingView(this);
  if (!setup.loadingName.isEmpty()) loading_->setObjectName(setup.loadingName);
  addWidget(loading_);
  switch (setup.failure) {
    case Failure::RedText:
      failure_ = failureText_ = failureLabel(QStringLiteral("color: #EF4444; font-size: 14px;"), this);
      break;
    case Failure::PlainText:
      failure_ = failureText_ = failureLabel(QStringLiteral("color: #374151; font-size: 15px;"), this);
      break;
    case Failure::Retry:
      failure_ = errorView_ = new ErrorView(QString(), [this] { spawn(load(), logTag_); }, this);
      break;
  }
  if (!setup.failureName.isEmpty()) failure_->setObjectName(setup.failureName);
  addWidget(failure_);

  content_ = new QWidget(this);
  if (!setup.contentName.isEmpty()) content_->setObjectName(setup.contentName);
  header_ = new QVBoxLayout(content_);
  header_->setContentsMargins(setup.margins);
  header_->setSpacing(setup.spacing);
  addWidget(content_);
}

ListPane::~ListPane() = default;

RecordListView* ListPane::addList(const ListSetup& setup) {
  model_ = new RecordListModel(setup.describe, this);
  list_ = setup.view ? setup.view : new RecordListView(content_);
  if (setup.view) list_->setParent(content_);
  list_->setObjectName(setup.name);
  list_->setAccessibleName(setup.accessibleName);
  if (setup.background.isValid()) {
    list_->setStyleSheet(QStringLiteral("QListView { background: %1; border: none; }").arg(hex(setup.background)));
    list_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    list_->viewport()->installEventFilter(new ColourBelowRows(list_, setup.background));
  } else if (setup.topPadding > 0) {
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-top: %1px; }").arg(setup.topPadding));
    list_->viewport()->setAutoFillBackground(false);
  } else {
    showCardsOnPage(list_);
  }
  if (setup.cardPictures) {
    list_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    list_->viewport()->installEventFilter(new PageColourUnder(list_));
  }
  if (setup.grid) {
    wrapCardsIntoRows(list_);
    if (setup.sameSizeCards) {
      list_->setUniformItemSizes(true);
      list_->setLayoutMode(QListView::SinglePass);
    }
  } else if (setup.varyingHeights) {
    layOutVaryingCards(list_);
  }
  if (setup.batchSize > 0) list_->setBatchSize(setup.batchSize);
  list_->setModel(model_);
  if (setup.delegate) {
    setup.delegate->setParent(list_);
    list_->setItemDelegate(setup.delegate);
  }
  (setup.column ? setup.column : header_)->addWidget(list_, 1);
  return list_;
}

void ListPane::onRowAction(RowActionRun run) {
  connect(list_, &RecordListView::rowActionTriggered, this, [this, run = std::move(run)](int row, int action) {
    const Records records = model_->records();
    run(records, model_->recordAt(row), action);
  });
}

void ListPane::setFailureView(QWidget* view, QLabel* text) {
  removeWidget(failure_);
  delete failure_;
  failure_ = view;
  failureText_ = text;
  errorView_ = nullptr;
  insertWidget(1, view);
}

void ListPane::setEmptyPage(QWidget* view) {
  empty_ = view;
  addWidget(view);
}

void ListPane::setEmptyPageWhenNoneShown(QWidget* view) {
  setEmptyPage(view);
  emptyWhenNoneShown_ = true;
}

void ListPane::enablePullToRefresh() {
  new PullToRefresh(list_, [this]() -> QCoro::Task<> {
    auto loading = load();
    co_await loading;
  });
}

void ListPane::setFetch(Fetch fetch, const QString& logTag) {
  fetch_ = std::move(fetch);
  logTag_ = logTag;
}

void ListPane::setFetch(PlainFetch fetch, const QString& logTag) {
  setFetch(Fetch([fetch = std::move(fetch)](Meanwhile) { return fetch(); }), logTag);
}

void ListPane::onRecordsShown(RecordsShown shown) { recordsShown_ = std::move(shown); }

void ListPane::startLoading() {
  redraw();
  spawn(load(), logTag_);
}

QCoro::Task<> ListPane::load() {
  QPointer<ListPane> self(this);
  // The newest load decides what shows: each load is numbered as it starts, and only the newest
  // one's records or failure are taken; the spinner stays while any load runs.
  const std::uint64_t mine = ++loadsStarted_;
  ++loadsRunning_;
  newestEnded_ = false;
  state_.beginLoading();
  Records records;
  std::optional<QString> failure;
  try {
    auto fetching = fetch_ ? fetch_(Meanwhile(this, mine)) : fetchPlain();
    records = co_await fetching;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) {
    letGoOf(std::move(records));
    co_return;
  }
  --loadsRunning_;
  if (mine == loadsStarted_) {
    newestEnded_ = true;
    endWith(std::move(records), std::move(failure));
  } else {
    // An older load that ends after a newer one began: what it read is let go.
    letGoOf(std::move(records));
    if (loadsRunning_ == 0 && state_.loading) {
      state_.loading = false;
      redraw();
    }
  }
  Q_EMIT loadFinished();
}

QCoro::Task<Records> ListPane::fetchPlain() {
  // No fetch set: an empty list.
  co_return record_set::none();
}

void ListPane::endWith(Records records, std::optional<QString> failure) {
  // While an older load still runs, the spinner stays over what the newest one brought.
  const bool stillLoading = loadsRunning_ > 0;
  if (!failure) {
    state_.data = std::move(records);
    state_.error.reset();
    state_.loading = stillLoading;
    redraw();
    return;
  }
  switch (setup_.failureText) {
    case FailureText::AsIs:
      state_.error = *failure;
      break;
    case FailureText::ErrorPrefix:
      state_.error = QStringLiteral("Error: ") + *failure;
      break;
    case FailureText::OnlyWhenEmpty:
      // Records shown before stay, and no failure shows over them.
      if (state_.data->empty()) state_.error = QStringLiteral("Error: ") + *failure;
      break;
  }
  state_.loading = stillLoading;
  redraw();
}

void ListPane::letGoOf(Records records) {
  if (!records) return;
  const bool large = records->size() > heap_trim::kLargeList;
  heap_trim::letGo(std::move(records), large);
}

void ListPane::showInOrder(const Records& records, std::vector<size_t> order) {
  ordered_ = records;
  order_ = std::move(order);
}

void ListPane::setSearchText(const QString& text) {
  query_ = text;
  model_->setFilter(keepFor(model_->records()));
  if (recordsShown_) recordsShown_(*model_->records(), model_->rowCount());
  if (emptyWhenNoneShown_ && !state_.loading && !state_.error) showContentOrEmpty();
}

void ListPane::setFilter(RecordListModel::Keep keep) {
  filter_ = std::move(keep);
  model_->setFilter(keepFor(model_->records()));
  if (recordsShown_) recordsShown_(*model_->records(), model_->rowCount());
  if (emptyWhenNoneShown_ && !state_.loading && !state_.error) showContentOrEmpty();
}

void ListPane::Meanwhile::operator()(Records records) const {
  // Only the newest load, while it runs, shows what it has before it ends.
  if (!pane_ || load_ != pane_->loadsStarted_ || pane_->newestEnded_) {
    letGoOf(std::move(records));
    return;
  }
  pane_->state_.error.reset();
  pane_->state_.applyLoadedData(std::move(records));
}

void ListPane::showOutsideLoad(Records records) {
  // A load that runs decides what shows when it ends.
  if (loadsRunning_ > 0) {
    letGoOf(std::move(records));
    return;
  }
  state_.error.reset();
  state_.applyLoadedData(std::move(records));
}

RecordListModel::Keep ListPane::keepFor(const Records& records) {
  RecordListModel::Keep search = search_.filterFor(records, query_);
  if (!filter_) return search;
  if (!search) return filter_;
  // The search's answer, less what the page's filter refuses, where either is answered whole.
  if (const AnsweredKeep* answered = AnsweredKeep::in(search)) return AnsweredKeep::both(*answered, filter_);
  if (const AnsweredKeep* answered = AnsweredKeep::in(filter_)) return AnsweredKeep::both(*answered, search);
  return [search = std::move(search), filter = filter_](const RecordSet& set, size_t record) {
    return filter(set, record) && search(set, record);
  };
}

void ListPane::redraw() {
  if (state_.loading) {
    setCurrentWidget(loading_);
  } else if (state_.error) {
    if (failureText_) failureText_->setText(*state_.error);
    if (errorView_) errorView_->setText(*state_.error);
    setCurrentWidget(failure_);
  } else {
    showRecords();
  }
}

void ListPane::showRecords() {
  const Records& records = state_.data;
  Records shownBefore = model_->records();
  const bool replaced = shownBefore != records;
  if (keepSameRecords_ && !replaced && !(ordered_ && ordered_ == records)) {
    // The list shows these very records already, filtered as they are now.
    if (recordsShown_) recordsShown_(*records, model_->rowCount());
    showContentOrEmpty();
    return;
  }
  if (replaced) pictures_.forget();
  if (ordered_ && ordered_ == records) {
    model_->setRecords(records, order_);
    if (!query_.isEmpty() || filter_) model_->setFilter(keepFor(records));
  } else {
    model_->setRecords(records, keepFor(records));
  }
  if (recordsShown_) recordsShown_(*records, model_->rowCount());
  showContentOrEmpty();
  // The records shown before are let go on a worker thread (the model held them last).
  if (replaced && shownBefore) {
    const bool large = shownBefore->size() > heap_trim::kLargeList;
    heap_trim::letGo(std::move(shownBefore), large);
  }
}

void ListPane::showContentOrEmpty() {
  const Records& records = state_.data;
  if (!setup_.emptyText.isEmpty() && records->empty()) {
    failureText_->setText(setup_.emptyText);
    setCurrentWidget(failure_);
  } else if (empty_ && (emptyWhenNoneShown_ ? model_->rowCount() == 0 : records->empty())) {
    setCurrentWidget(empty_);
  } else {
    setCurrentWidget(content_);
  }
}

// ---- ListPage -----------------------------------------------------------------------------------

ListPage::ListPage(const Setup& setup, QWidget* parent) : QWidget(parent), barKind_(setup.bar) {
  setObjectName(setup.name);
  setAttribute(Qt::WA_StyledBackground);
  setStyleRole(this, "listPage");

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (setup.bar != Bar::None) {
    bar_ = new AppBar(setup.title, setup.bar != Bar::Title, this);
    back_ = bar_->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
    column->addWidget(bar_);
  }

  pane_ = new ListPane({.loadingName = setup.loadingName,
                        .failureName = setup.failureName,
                        .contentName = setup.contentName,
                        .failure = setup.failure,
                        .failureText = setup.failureText,
                        .emptyText = setup.emptyText,
                        .margins = setup.margins,
                        .spacing = setup.spacing},
                       this);
  pane_->onRecordsShown([this](const RecordSet& records, int shown) { showSummary(records, shown); });
  connect(pane_, &ListPane::loadFinished, this, [this] {
    if (floating_) floating_->raise();
    Q_EMIT loadFinished();
  });
  column->addWidget(pane_, 1);
}

ListPage::~ListPage() = default;

RecordListView* ListPage::addList(const ListSetup& setup) {
  RecordListView* list = pane_->addList(setup);
  // Inside the frame the support button stands over the list's corner (over the floating button
  // wherever the page shows, when the page asks for it).
  roomForSupportButton_ = setup.roomForSupportButton;
  roomUnderList_ = !setup.clearOfCorner;
  if (!roomForSupportButton_ && roomUnderList_) floating::keepListClear(list, floating_);
  return list;
}

void ListPage::addAboveBody(QWidget* widget) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->insertWidget(column->indexOf(pane_), widget);
}

void ListPage::setFloatingButton(QWidget* button) { setFloatingButton(button, FloatingPlace{}); }

void ListPage::setFloatingButton(QWidget* button, const FloatingPlace& place) {
  floating_ = button;
  floatingPlace_ = place;
  button->setParent(this);
  if (listView() && !roomForSupportButton_ && roomUnderList_) floating::keepListClear(listView(), button);
  placeFloatingButton();
}

void ListPage::startLoading() {
  pane_->startLoading();
  if (floating_) floating_->raise();
}

Navigator* ListPage::navigator() const { return navigatorFor(this); }

QCoro::Task<> ListPage::openForm(QWidget* form) {
  auto opening = openOver(form, true);
  co_await opening;
}

QCoro::Task<> ListPage::openPage(QWidget* page) {
  auto opening = openOver(page, false);
  co_await opening;
}

QCoro::Task<> ListPage::openOver(QWidget* page, bool onlyWhenConfirmed) {
  QPointer<ListPage> self(this);
  Navigator* nav = navigator();
  if (!nav) {
    delete page;
    co_return;
  }
  auto pushing = nav->pushPage(page);
  const QVariant result = co_await pushing;
  if (!self || (onlyWhenConfirmed && !isConfirmed(result))) co_return;
  auto reloading = load();
  co_await reloading;
}

void ListPage::showSummary(const RecordSet&, int) {}

void ListPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (barKind_ == Bar::BackWhenPushed) showBackOnlyWhenPushed(this, back_);
  placeFloatingButton();
}

void ListPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFloatingButton();
}

void ListPage::placeFloatingButton() {
  if (!floating_) return;
  if (floatingPlace_.least.isEmpty()) {
    floating_->adjustSize();
  } else {
    floating_->resize(floating_->sizeHint().expandedTo(floatingPlace_.least));
  }
  floating_->move(width() - floating_->width() - floatingPlace_.right,
                  height() - floating_->height() - floatingPlace_.bottom);
  floating_->raise();
  if (listView() && roomForSupportButton_ && roomUnderList_) listView()->setBottomRoom(floating::roomBelow(floating_->height(), true));
}

}  // namespace ui
