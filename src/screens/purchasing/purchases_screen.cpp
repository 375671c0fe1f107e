#include "screens/purchasing/purchases_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/purchasing/purchase_form_screen.h"
#include "screens/purchasing/purchasing_logic.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/state_views.h"


namespace {

ui::Navigator* purchasesNavigator(QWidget* page) {
  if (ui::Navigator* nav = ui::Navigator::of(page)) return nav;
  return appNavigatorKey.currentState();
}

QLabel* purchaseText(const QString& name, const QString& text, const QString& style, QWidget* parent,
                     bool elide = false) {
  QLabel* l = elide ? new ui::ElidedLabel(text, parent) : ui::plainLabel(text, QString(), parent);
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(name);
  l->setStyleSheet(style);
  return l;
}

}  // namespace

PurchasesScreen::PurchasesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PurchasesScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PurchasesScreen { background-color: #F4F6FA; }"));
  state_.redraw = [this] { redraw(); };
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

  scroll_ = new QScrollArea(body_);
  scroll_->setObjectName(QStringLiteral("purchasesScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("purchasesContent"));
  content->setAttribute(Qt::WA_StyledBackground);
  content->setStyleSheet(QStringLiteral("#purchasesContent { background: #F4F6FA; }"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(16, 16, 16, 16);
  inner->setSpacing(12);
  auto* summary = new QHBoxLayout();
  summary->setSpacing(10);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Spent"), QColor::fromRgba(0xFFEF4444), QStringLiteral("shopping_cart"),
                                      QStringLiteral("summarySpent"), &spent_, content), 1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Paid"), QColor::fromRgba(0xFF10B981), QStringLiteral("payments"),
                                      QStringLiteral("summaryPaid"), &paid_, content), 1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Balance"), QColor::fromRgba(0xFFF59E0B), QStringLiteral("warning"),
                                      QStringLiteral("summaryBalance"), &balance_, content), 1);
  inner->addLayout(summary);
  empty_ = new ui::EmptyView(QStringLiteral("shopping_cart"), QStringLiteral("No purchases yet"),
                             QStringLiteral("Tap \"New Purchase\" to add one"), content);
  empty_->setObjectName(QStringLiteral("purchasesEmpty"));
  inner->addWidget(empty_);
  cards_ = new QWidget(content);
  cardsLayout_ = new QVBoxLayout(cards_);
  cardsLayout_->setContentsMargins(0, 0, 0, 0);
  cardsLayout_->setSpacing(10);
  inner->addWidget(cards_);
  inner->addStretch(1);
  inner->addSpacing(80);  // the floating button covers no card
  scroll_->setWidget(content);
  body_->addWidget(scroll_);
  new ui::PullToRefresh(scroll_, [this] { return load(); });
  column->addWidget(body_, 1);

  newButton_ = ui::makeButton(QStringLiteral("New Purchase"), ui::ButtonVariant::Raised, this);
  newButton_->setObjectName(QStringLiteral("newPurchaseButton"));
  newButton_->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  newButton_->setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; border-radius: 16px; }"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(), QStringLiteral("[PURCHASES] form")); });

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
    auto loading = ApiService::fetchPurchases();
    Json rows = co_await loading;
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
  const purchasing::PurchaseSums sums = purchasing::purchaseSums(state_.data);
  spent_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.spent));
  paid_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.paid));
  balance_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.balance));
  while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const bool empty = !state_.data.is_array() || state_.data.empty();
  empty_->setVisible(empty);
  if (!empty) {
    for (const Json& p : state_.data) cardsLayout_->addWidget(purchaseCard(p));
  }
  body_->setCurrentIndex(2);
}

QWidget* PurchasesScreen::purchaseCard(const Json& purchase) {
  const purchasing::PurchaseCardText t = purchasing::purchaseCardText(purchase);
  auto* card = ui::whiteCard(QStringLiteral("purchaseCard"), 12, cards_);
  QStringList said{t.number, t.status, t.parties, t.date, t.itemCount, t.total};
  if (!t.due.isEmpty()) said << t.due;
  card->setAccessibleName(said.join(QStringLiteral(", ")));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 8);
  column->setSpacing(8);
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  auto* tile = new QLabel(card);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("shopping_cart"), QColor::fromRgba(0xFFEF4444), 22));
  tile->setStyleSheet(QStringLiteral("background: rgba(239,68,68,31); border-radius: 10px;"));
  row->addWidget(tile, 0, Qt::AlignTop);

  auto* middle = new QVBoxLayout();
  middle->setSpacing(3);
  auto* first = new QHBoxLayout();
  first->setSpacing(8);
  first->addWidget(purchaseText(QStringLiteral("purchaseNumber"), t.number,
                                QStringLiteral("color: #111827; font-size: 14px; font-weight: 700;"), card, true),
                   1);
  const QColor sc = QColor::fromRgba(t.statusColour);
  auto* pill = purchaseText(QStringLiteral("purchaseStatus"), t.status,
                            QStringLiteral("color: %1; background: rgba(%2,%3,%4,31); border-radius: 6px; padding: 2px 8px;"
                                           " font-size: 10px; font-weight: 700;")
                                .arg(sc.name())
                                .arg(sc.red())
                                .arg(sc.green())
                                .arg(sc.blue()),
                            card);
  first->addWidget(pill, 0);
  first->addStretch(0);
  middle->addLayout(first);
  middle->addWidget(purchaseText(QStringLiteral("purchaseParties"), t.parties,
                                 QStringLiteral("color: #6B7280; font-size: 12px;"), card, true));
  auto* third = new QHBoxLayout();
  third->setSpacing(10);
  third->addWidget(purchaseText(QStringLiteral("purchaseDate"), t.date, QStringLiteral("color: #6B7280; font-size: 12px;"), card));
  third->addWidget(purchaseText(QStringLiteral("purchaseItemCount"), t.itemCount,
                                QStringLiteral("color: #4F46E5; font-size: 12px;"), card));
  third->addStretch(1);
  middle->addLayout(third);
  row->addLayout(middle, 1);

  auto* right = new QVBoxLayout();
  right->setSpacing(2);
  auto* total = purchaseText(QStringLiteral("purchaseTotal"), t.total,
                             QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"), card);
  total->setAlignment(Qt::AlignRight);
  right->addWidget(total);
  if (!t.due.isEmpty()) {
    auto* due = purchaseText(QStringLiteral("purchaseDue"), t.due, QStringLiteral("color: #EF4444; font-size: 11px;"), card);
    due->setAlignment(Qt::AlignRight);
    right->addWidget(due);
  }
  right->addStretch(1);
  row->addLayout(right);
  column->addLayout(row);
  column->addWidget(ui::thinRowDivider());

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  auto* del = ui::tintedIconButton(QStringLiteral("delete_outline"), QColor::fromRgba(0xFFEF4444), {},
                                   QStringLiteral("Delete"));
  del->setObjectName(QStringLiteral("purchaseDelete"));
  del->setParent(card);
  connect(del, &QAbstractButton::clicked, this,
          [this, purchase] { spawn(deletePurchase(purchase), QStringLiteral("[PURCHASES] delete")); });
  actions->addWidget(del);
  column->addLayout(actions);
  return card;
}

QCoro::Task<> PurchasesScreen::deletePurchase(Json purchase) {
  QPointer<PurchasesScreen> self(this);
  const QString number = json_read::textOf(purchase, "purchase_number");
  ui::ConfirmDialogOptions ask;
  ask.title = QStringLiteral("Delete Purchase?");
  ask.text = QStringLiteral("Delete ") + number + QStringLiteral("?");
  ask.routeName = QStringLiteral("delete_purchase");
  auto asking = ui::showConfirmDialog(this, std::move(ask));
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  const auto id = json_read::readId(purchase, "id");
  try {
    if (!id) throw AppError(QStringLiteral("This purchase has no id"));
    auto deleting = ApiService::deletePurchase(*id);
    co_await deleting;
    if (!self) co_return;
    purchasing_ui::snackGreen(QStringLiteral("Deleted"));
    auto loading = load();
    co_await loading;
  } catch (const std::exception& e) {
    if (!self) co_return;
    purchasing_ui::snackRed(QStringLiteral("Error: ") + errorText(e));
  }
}

QCoro::Task<> PurchasesScreen::openForm() {
  QPointer<PurchasesScreen> self(this);
  ui::Navigator* nav = purchasesNavigator(this);
  if (!nav) co_return;
  auto showing = nav->pushPage(new PurchaseFormScreen());
  const QVariant result = co_await showing;
  if (!self) co_return;
  if (ui::isConfirmed(result)) {
    auto reloading = load();
    co_await reloading;
  }
}
