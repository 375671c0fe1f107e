#include "screens/purchasing/purchases_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/purchasing/purchase_form_screen.h"
#include "screens/purchasing/purchasing_logic.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/app_keys.h"
#include "ui/confirm_dialog.h"
#include "ui/floating_room.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/pull_to_refresh.h"
#include "ui/record_list.h"
#include "ui/state_views.h"


namespace {

// One purchase card: 128 pixels and a gap of 10 below it.
constexpr int kCardHeight = 128;
constexpr int kCardGap = 10;
constexpr int kPad = 14;
const QColor kRed = QColor::fromRgba(0xFFEF4444);

QRect cardRect(const QRect& item) { return QRect(item.left(), item.top(), item.width(), kCardHeight); }
// The bin at the right under the divider.
QRect deleteRect(const QRect& item) {
  const QRect card = cardRect(item);
  return QRect(card.right() - kPad - 33, card.top() + 85, 34, 34);
}

// Paints a card from the purchase's fields, made for the rows on screen only.
class PurchaseCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kCardHeight + kCardGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const purchasing::PurchaseCardText t = purchasing::purchaseCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    ui::paintCard(p, card, 12, view->keyboardOnRow(index.row()));

    const QRect tile(card.left() + kPad, card.top() + 12, 44, 44);
    ui::paintIconTile(p, tile, QStringLiteral("shopping_cart"), kRed, 0.12, 22, 10);

    // At the right: the total, and under it what is still due.
    const QFont totalFont = ui::fontPx(15, 700);
    const QFont dueFont = ui::fontPx(11);
    const int rightWidth = std::min(card.width() / 3, std::max(QFontMetrics(totalFont).horizontalAdvance(t.total),
                                                               QFontMetrics(dueFont).horizontalAdvance(t.due)) + 2);
    const int right = card.right() - kPad;
    ui::paintElided(p, QRect(right - rightWidth + 1, card.top() + 12, rightWidth, 20), t.total, totalFont,
                    colours::grey900, Qt::AlignRight);
    if (!t.due.isEmpty()) {
      ui::paintElided(p, QRect(right - rightWidth + 1, card.top() + 33, rightWidth, 16), t.due, dueFont, kRed,
                      Qt::AlignRight);
    }

    // In the middle: number and status, supplier and location, date and item count.
    const int left = tile.right() + 1 + 12;
    const int width = std::max(0, right - rightWidth - 12 - left);
    const QFont pillFont = ui::fontPx(10, 700);
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(t.status) + 16;
    const QFont numberFont = ui::fontPx(14, 700);
    const int numberWidth = ui::paintElided(p, QRect(left, card.top() + 12, std::max(0, width - pillWidth - 8), 20),
                                            t.number, numberFont, colours::grey900);
    QColor statusBack = QColor::fromRgba(t.statusColour);
    statusBack.setAlphaF(0.12f);
    ui::paintPill(p, QRect(left + numberWidth + 8, card.top() + 12, pillWidth, 20), t.status, pillFont,
                  QColor::fromRgba(t.statusColour), statusBack);
    const QFont small = ui::fontPx(12);
    ui::paintElided(p, QRect(left, card.top() + 35, width, 16), t.parties, small, colours::grey500);
    const int dateWidth = ui::paintElided(p, QRect(left, card.top() + 54, width, 16), t.date, small, colours::grey500);
    const int countLeft = left + dateWidth + (t.date.isEmpty() ? 0 : 10);
    ui::paintElided(p, QRect(countLeft, card.top() + 54, std::max(0, left + width - countLeft), 16), t.itemCount,
                    small, colours::indigo600);

    ui::paintThinRowDivider(p, QRect(card.left() + kPad, card.top(), card.width() - 2 * kPad, 77));
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

}  // namespace

PurchasesScreen::PurchasesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PurchasesScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PurchasesScreen { background-color: #F4F6FA; }"));
  state_.redraw = [this] { redraw(); };
  state_.data = record_set::none();
  state_.loading = true;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("Purchases"), true, this);
  back_ = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
  column->addWidget(bar);

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("purchasesLoading"));
  body_->addWidget(loading);
  error_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  error_->setObjectName(QStringLiteral("purchasesError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  body_->addWidget(error_);

  auto* content = new QWidget(body_);
  content->setObjectName(QStringLiteral("purchasesContent"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(16, 16, 16, 0);
  inner->setSpacing(12);
  auto* summary = new QHBoxLayout();
  summary->setSpacing(10);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Spent"), kRed, QStringLiteral("shopping_cart"),
                                                     QStringLiteral("summarySpent"), &spent_, content),
                     1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Paid"), QColor::fromRgba(0xFF10B981),
                                                     QStringLiteral("payments"), QStringLiteral("summaryPaid"), &paid_,
                                                     content),
                     1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Balance"), QColor::fromRgba(0xFFF59E0B),
                                                     QStringLiteral("warning"), QStringLiteral("summaryBalance"),
                                                     &balance_, content),
                     1);
  inner->addLayout(summary);

  model_ = new ui::RecordListModel(
      [](const RecordSet& set, size_t record) {
        return purchasing::purchaseCardSaid(purchasing::purchaseCardText(set, record));
      },
      this);
  list_ = new ui::RecordListView(content);
  list_->setObjectName(QStringLiteral("purchasesList"));
  list_->setAccessibleName(QStringLiteral("Purchases"));
  ui::showCardsOnPage(list_);
  list_->setModel(model_);
  list_->setItemDelegate(new PurchaseCardDelegate(list_));
  list_->setRowActions(
      [this](int row) {
        const QString number = model_->records()->text(model_->recordAt(row), purchasing::PurchaseNumber);
        return QList<ui::RowAction>{{kDeleteAction, QStringLiteral("delete_outline"), kRed,
                                     QStringLiteral("Delete Purchase ") + number, QStringLiteral("Delete")}};
      },
      [](const QRect& item, int, int) { return deleteRect(item); });
  connect(list_, &ui::RecordListView::rowActionTriggered, this, [this](int row, int) {
    const Records records = model_->records();
    const size_t record = model_->recordAt(row);
    spawn(deletePurchase(records->text(record, purchasing::PurchaseNumber), records->id(record, purchasing::PurchaseId)),
          QStringLiteral("[PURCHASES] delete"));
  });
  auto* empty = new ui::EmptyView(QStringLiteral("shopping_cart"), QStringLiteral("No purchases yet"),
                                  QStringLiteral("Tap \"New Purchase\" to add one"));
  empty->setObjectName(QStringLiteral("purchasesEmpty"));
  list_->setEmptyView(empty);
  new ui::PullToRefresh(list_, [this]() -> QCoro::Task<> {
    auto loading = load();
    co_await loading;
  });
  inner->addWidget(list_, 1);
  body_->addWidget(content);
  column->addWidget(body_, 1);

  newButton_ = ui::makeButton(QStringLiteral("New Purchase"), ui::ButtonVariant::Raised, this);
  newButton_->setObjectName(QStringLiteral("newPurchaseButton"));
  newButton_->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  newButton_->setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; border-radius: 16px; }"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(), QStringLiteral("[PURCHASES] form")); });
  // The cards stop above "New Purchase" and the support button over it.
  ui::floating::keepListClear(list_, newButton_);

  redraw();
  spawn(load(), QStringLiteral("[PURCHASES] load"));
}

void PurchasesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNewButton();
}

void PurchasesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  purchasing_ui::showBackOnlyWhenPushed(this, back_);
  placeNewButton();
}

void PurchasesScreen::placeNewButton() {
  newButton_->adjustSize();
  const QSize s = newButton_->sizeHint();
  newButton_->setGeometry(width() - s.width() - 24, height() - s.height() - 24, s.width(), s.height());
  newButton_->raise();
}

QCoro::Task<> PurchasesScreen::load() {
  QPointer<PurchasesScreen> self(this);
  state_.beginLoading();
  try {
    auto loading = ApiService::fetchPurchases(purchasing::purchaseFields());
    Records rows = co_await loading;
    if (!self) co_return;
    state_.applyLoadedData(std::move(rows));
  } catch (const std::exception& e) {
    if (!self) co_return;
    state_.failLoading(e);
  }
  Q_EMIT loadFinished();
}

void PurchasesScreen::redraw() {
  if (state_.loading) {
    body_->setCurrentIndex(0);
    return;
  }
  if (state_.error) {
    error_->setText(*state_.error);
    body_->setCurrentIndex(1);
    return;
  }
  const purchasing::PurchaseSums sums = purchasing::purchaseSums(*state_.data);
  spent_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.spent));
  paid_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.paid));
  balance_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.balance));
  model_->setRecords(state_.data);
  body_->setCurrentIndex(2);
}

QCoro::Task<> PurchasesScreen::deletePurchase(QString number, std::optional<long long> id) {
  QPointer<PurchasesScreen> self(this);
  ui::ConfirmDialogOptions ask;
  ask.title = QStringLiteral("Delete Purchase?");
  ask.text = QStringLiteral("Delete ") + number + QStringLiteral("?");
  ask.routeName = QStringLiteral("delete_purchase");
  auto asking = ui::showConfirmDialog(this, std::move(ask));
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  try {
    if (!id) throw AppError(QStringLiteral("This purchase has no id"));
    auto deleting = ApiService::deletePurchase(*id);
    co_await deleting;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Deleted"));
    auto reloading = load();
    co_await reloading;
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
  }
}

QCoro::Task<> PurchasesScreen::openForm() {
  QPointer<PurchasesScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  auto pushing = nav->pushPage(new PurchaseFormScreen());
  const QVariant result = co_await pushing;
  if (!self) co_return;
  if (ui::isConfirmed(result)) {
    auto reloading = load();
    co_await reloading;
  }
}
