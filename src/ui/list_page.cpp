#include "ui/list_page.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStackedWidget>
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

// ---- Building --------------------------------------------------------------------------------

ListPage::ListPage(const Setup& setup, QWidget* parent) : QWidget(parent), setup_(setup) {
  const Body& b = setup.body;
  // An empty list said in text shows in the failure's text.
  Q_ASSERT(b.emptyText.isEmpty() || b.failure != Failure::Retry);
  setObjectName(setup.name);
  setAttribute(Qt::WA_StyledBackground);
  setStyleRole(this, "listPage");
  state_.redraw = [this] { redraw(); };
  state_.data = record_set::none();
  state_.loading = true;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (setup.bar != Bar::None) {
    bar_ = new AppBar(setup.title, setup.bar != Bar::Title, this);
    back_ = bar_->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
    column->addWidget(bar_);
  }

  body_ = new QStackedWidget(this);
  loading_ = new LoadingView(body_);
  if (!b.loadingName.isEmpty()) loading_->setObjectName(b.loadingName);
  body_->addWidget(loading_);
  switch (b.failure) {
    case Failure::RedText:
      failure_ = failureText_ = failureLabel(QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
      break;
    case Failure::PlainText:
      failure_ = failureText_ = failureLabel(QStringLiteral("color: #374151; font-size: 15px;"), body_);
      break;
    case Failure::Retry:
      failure_ = errorView_ = new ErrorView(QString(), [this] { spawn(load(), logTag_); }, body_);
      break;
  }
  if (!b.failureName.isEmpty()) failure_->setObjectName(b.failureName);
  body_->addWidget(failure_);

  content_ = new QWidget(body_);
  if (!b.contentName.isEmpty()) content_->setObjectName(b.contentName);
  header_ = new QVBoxLayout(content_);
  header_->setContentsMargins(b.margins);
  header_->setSpacing(b.spacing);
  body_->addWidget(content_);
  column->addWidget(body_, 1);
}

ListPage::~ListPage() = default;

void ListPage::addAboveBody(QWidget* widget) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->insertWidget(column->indexOf(body_), widget);
}

RecordListView* ListPage::addList(const ListSetup& setup) {
  model_ = new RecordListModel(setup.describe, this);
  model_->setKey(setup.key);
  list_ = setup.view ? setup.view : new RecordListView(content_);
  if (setup.view) list_->setParent(content_);
  list_->setObjectName(setup.name);
  list_->setAccessibleName(setup.accessibleName);
  if (setup.layout == Layout::Table) {
    // The rows paint their own background; below the last one the list paints white itself, so
    // that each pixel of a changed row is painted once.
    list_->setStyleSheet(QStringLiteral("QListView { background: white; border: none; }"));
    list_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    list_->viewport()->installEventFilter(new ColourBelowRows(list_, Qt::white));
  } else {
    showCardsOnPage(list_);
  }
  if (setup.cardPictures) {
    list_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    list_->viewport()->installEventFilter(new PageColourUnder(list_));
  }
  switch (setup.layout) {
    case Layout::Grid: wrapCardsIntoRows(list_); break;
    case Layout::VaryingColumn: layOutVaryingCards(list_); break;
    case Layout::Column:
    case Layout::Table: break;
  }
  list_->setModel(model_);
  if (setup.delegate) {
    setup.delegate->setParent(list_);
    list_->setItemDelegate(setup.delegate);
  }
  (setup.column ? setup.column : header_)->addWidget(list_, 1);
  keepRoom();
  // A load started before the list was made (the page's request sent first) shows now.
  if (!state_.loading) redraw();
  return list_;
}

void ListPage::onRowAction(RowActionRun run) {
  connect(list_, &RecordListView::rowActionTriggered, this, [this, run = std::move(run)](int row, int action) {
    const Records records = model_->records();
    run(records, model_->recordAt(row), action);
  });
}

void ListPage::setFailureView(QWidget* view, QLabel* text) {
  body_->removeWidget(failure_);
  delete failure_;
  failure_ = view;
  failureText_ = text;
  errorView_ = nullptr;
  body_->insertWidget(1, view);
  // A load started before the page was built may have failed already.
  if (!state_.loading && state_.error) redraw();
}

void ListPage::setEmptyPage(QWidget* view, bool whenNoneShown) {
  empty_ = view;
  emptyWhenNoneShown_ = whenNoneShown;
  body_->addWidget(view);
}

void ListPage::setFloatingButton(QWidget* button) { setFloatingButton(button, FloatingPlace{}); }

void ListPage::setFloatingButton(QWidget* button, const FloatingPlace& place) {
  floating_ = button;
  floatingPlace_ = place;
  button->setParent(this);
  keepRoom();
  placeFloatingButton();
}

void ListPage::enablePullToRefresh() {
  new PullToRefresh(list_, [this]() -> QCoro::Task<> {
    auto loading = load();
    co_await loading;
  });
}

void ListPage::setFetch(Fetch fetch, const QString& logTag) {
  fetch_ = std::move(fetch);
  logTag_ = logTag;
}

void ListPage::setFetch(PlainFetch fetch, const QString& logTag) {
  setFetch(Fetch([fetch = std::move(fetch)](Meanwhile) { return fetch(); }), logTag);
}

void ListPage::startLoading() {
  redraw();
  spawn(load(), logTag_);
  if (floating_) floating_->raise();
}

// ---- Loading ---------------------------------------------------------------------------------

QCoro::Task<> ListPage::load() {
  QPointer<ListPage> self(this);
  // The newest load decides what shows: each load is numbered as it starts, and only the newest
  // one's records or failure are taken (unless records from elsewhere came while it ran:
  // showOutsideLoad). Once it has shown them the spinner is gone, whatever older loads still run.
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
  if (mine == loadsStarted_ && outsideDuring_ == mine) {
    // Records from elsewhere came while it ran: they are newer than what it read, and stay.
    newestEnded_ = true;
    letGoOf(std::move(records));
    if (state_.loading) {
      state_.loading = false;
      redraw();
    }
  } else if (mine == loadsStarted_) {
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
  if (floating_) floating_->raise();
  Q_EMIT loadFinished();
}

QCoro::Task<Records> ListPage::fetchPlain() {
  // No fetch set: an empty list.
  co_return record_set::none();
}

void ListPage::endWith(Records records, std::optional<QString> failure) {
  // What the newest load brought shows without a spinner, also while older loads still run (their
  // ends are dropped).
  if (!failure) {
    state_.data = std::move(records);
    state_.error.reset();
    state_.loading = false;
    redraw();
    return;
  }
  switch (setup_.body.failureText) {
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
  state_.loading = false;
  redraw();
}

void ListPage::letGoOf(Records records) {
  if (!records) return;
  const bool large = records->size() > heap_trim::kLargeList;
  heap_trim::letGo(std::move(records), large);
}

void ListPage::Meanwhile::operator()(Records records) const {
  // Only the newest load, while it runs, shows what it has before it ends; not over records from
  // elsewhere that came while it ran (showOutsideLoad).
  if (!page_ || load_ != page_->loadsStarted_ || page_->newestEnded_ || page_->outsideDuring_ == load_) {
    letGoOf(std::move(records));
    return;
  }
  page_->state_.error.reset();
  page_->state_.applyLoadedData(std::move(records));
}

void ListPage::showOutsideLoad(Records records) {
  // Shown at once, and taken as newer than what the newest load, if it still runs, brings.
  if (!newestEnded_) outsideDuring_ = loadsStarted_;
  state_.error.reset();
  state_.applyLoadedData(std::move(records));
}

// ---- Showing ---------------------------------------------------------------------------------

void ListPage::showInOrder(const Records& records, std::vector<size_t> order) {
  ordered_ = records;
  order_ = std::move(order);
}

void ListPage::setSearchText(const QString& text) {
  query_ = text;
  if (!model_) return;
  model_->setFilter(keepFor(model_->records()));
  summarise();
  if (emptyWhenNoneShown_ && !state_.loading && !state_.error) showContentOrEmpty();
}

void ListPage::setFilter(RecordListModel::Keep keep) {
  filter_ = std::move(keep);
  if (!model_) return;
  model_->setFilter(keepFor(model_->records()));
  summarise();
  if (emptyWhenNoneShown_ && !state_.loading && !state_.error) showContentOrEmpty();
}

RecordListModel::Keep ListPage::keepFor(const Records& records) {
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

void ListPage::summarise() {
  if (model_) showSummary(*model_->records(), model_->rowCount());
}

void ListPage::redraw() {
  if (state_.loading) {
    body_->setCurrentWidget(loading_);
  } else if (state_.error) {
    if (failureText_) failureText_->setText(*state_.error);
    if (errorView_) errorView_->setText(*state_.error);
    body_->setCurrentWidget(failure_);
  } else if (model_) {
    showRecords();
  }
}

void ListPage::showRecords() {
  const Records& records = state_.data;
  Records shownBefore = model_->records();
  const bool replaced = shownBefore != records;
  if (keepSameRecords_ && !replaced && !(ordered_ && ordered_ == records)) {
    // The list shows these very records already, filtered as they are now.
    summarise();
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
  summarise();
  showContentOrEmpty();
  // The records shown before are let go on a worker thread (the model held them last).
  if (replaced && shownBefore) letGoOf(std::move(shownBefore));
}

void ListPage::showContentOrEmpty() {
  const Records& records = state_.data;
  if (!setup_.body.emptyText.isEmpty() && records->empty()) {
    failureText_->setText(setup_.body.emptyText);
    body_->setCurrentWidget(failure_);
  } else if (empty_ && (emptyWhenNoneShown_ ? model_->rowCount() == 0 : records->empty())) {
    body_->setCurrentWidget(empty_);
  } else {
    body_->setCurrentWidget(content_);
  }
}

void ListPage::showSummary(const RecordSet&, int) {}

// ---- The page around the list -----------------------------------------------------------------

Navigator* ListPage::navigator() const { return navigatorFor(this); }

QCoro::Task<> ListPage::openForm(QWidget* form) {
  auto opening = openOver(form, true);
  co_await opening;
}

QCoro::Task<> ListPage::openForm(QCoro::Task<bool> shown) {
  QPointer<ListPage> self(this);
  const bool saved = co_await shown;
  if (!self || !saved) co_return;
  auto reloading = load();
  co_await reloading;
}

QCoro::Task<> ListPage::deleteRecord(Deletion deletion) {
  QPointer<ListPage> self(this);
  auto asking = deletion.ask();
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  QString failure;
  try {
    auto sending = deletion.request();
    co_await sending;
    if (!self) co_return;
    if (!deletion.done.isEmpty()) notify(deletion.doneKind, deletion.done, deletion.doneLook);
    auto reloading = load();
    co_await reloading;
    co_return;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  if (deletion.failed) {
    deletion.failed(failure);
  } else {
    notify(deletion.failedKind, QStringLiteral("Error: ") + failure, deletion.failedLook);
  }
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

void ListPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (setup_.bar == Bar::BackWhenPushed) showBackOnlyWhenPushed(this, back_);
  placeFloatingButton();
}

void ListPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFloatingButton();
}

void ListPage::keepRoom() {
  // Inside the frame the support button stands over the list's corner (over the floating button
  // wherever the page shows, with Room::WithSupportButton): ui/floating_room.h keeps room for both.
  if (list_ && setup_.room == Room::ForButtons) floating::keepListClear(list_, floating_);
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
  if (list_ && setup_.room == Room::WithSupportButton) list_->setBottomRoom(floating::roomBelow(floating_->height(), true));
}

}  // namespace ui
