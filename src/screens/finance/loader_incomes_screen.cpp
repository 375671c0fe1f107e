#include "screens/finance/loader_incomes_screen.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/finance/finance_look.h"
#include "screens/finance/loader_income_form_screen.h"
#include "screens/finance/loader_income_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/floating_room.h"
#include "ui/icons.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/pull_to_refresh.h"
#include "ui/state_views.h"
#include "widgets/item_view_actions.h"

namespace loader_income {

class CardsModel : public QAbstractListModel {
public:
  enum Role { CardRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;

  void setEntries(const Json& entries) {
    beginResetModel();
    cards_.clear();
    if (entries.is_array()) {
      cards_.reserve(entries.size());
      for (const Json& e : entries) cards_.push_back(card(e));
    }
    endResetModel();
  }
  const Card* cardAt(int row) const { return row >= 0 && row < int(cards_.size()) ? &cards_[size_t(row)] : nullptr; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(cards_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const Card* c = index.isValid() ? cardAt(index.row()) : nullptr;
    if (!c) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      QStringList parts{c->vehicle, c->trips, c->driverRoute, c->date, c->income, QStringLiteral("Net ") + c->net};
      if (c->partnerSharing) parts << QStringLiteral("Partner");
      return parts.join(QStringLiteral(", "));
    }
    return {};
  }

private:
  std::vector<Card> cards_;
};

namespace {

constexpr int kLoaderCardHeight = 150;
constexpr int kLoaderCardGap = 12;
constexpr int kLoaderSide = 20;

QRect loaderCardRect(const QRect& item) {
  return item.adjusted(kLoaderSide, kLoaderCardGap / 2, -kLoaderSide, -kLoaderCardGap / 2);
}
QRect loaderDeleteRect(const QRect& item) {
  const QRect card = loaderCardRect(item);
  return QRect(card.right() - 16 - 34, card.bottom() - 12 - 34 + 1, 34, 34);
}
QRect loaderEditRect(const QRect& item) { return loaderDeleteRect(item).translated(-34 - 8, 0); }

class LoaderCardDelegate : public QStyledItemDelegate {
public:
  LoaderCardDelegate(const CardsModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kLoaderCardHeight + kLoaderCardGap);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Card* c = model_->cardAt(index.row());
    if (!c) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = loaderCardRect(option.rect);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(shape, Qt::white);
    p->setPen(QPen(colours::grey200, 1));
    p->drawPath(shape);
    if (ui::keyboardOn(option)) ui::paintFocusRing(*p, QRectF(card), 14);

    const QRect tile(card.left() + 16, card.top() + 16, 44, 44);
    QColor tint = colours::emerald500;
    tint.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawRoundedRect(tile, 12, 12);
    p->drawPixmap(tile.center().x() - 12, tile.center().y() - 12,
                  ui::iconPixmap(QStringLiteral("local_shipping"), colours::emerald500, 24));

    // Net at the right of the first row.
    QFont netFont = ui::fontPx(17, 700);
    p->setFont(netFont);
    const int netWidth = QFontMetrics(netFont).horizontalAdvance(c->net) + 4;
    const QRect netRect(card.right() - 16 - netWidth, card.top() + 14, netWidth, 26);
    p->setPen(c->netNegative ? colours::red500 : colours::emerald500);
    p->drawText(netRect, Qt::AlignRight | Qt::AlignVCenter, c->net);

    const int left = tile.right() + 14;
    const int right = netRect.left() - 12;
    // Vehicle and trips chip.
    QFont chipFont = ui::fontPx(11.5, 700);
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(c->trips) + 14;
    QFont vehicleFont = ui::fontPx(15.5, 700);
    p->setFont(vehicleFont);
    p->setPen(colours::grey900);
    const int vehicleSpace = std::max(0, right - left - chipWidth - 8);
    const QString vehicle = QFontMetrics(vehicleFont).elidedText(c->vehicle, Qt::ElideRight, vehicleSpace);
    const int vehicleWidth = QFontMetrics(vehicleFont).horizontalAdvance(vehicle);
    p->drawText(QRect(left, card.top() + 14, vehicleSpace, 26), Qt::AlignLeft | Qt::AlignVCenter, vehicle);
    const QRect chip(left + vehicleWidth + 8, card.top() + 18, chipWidth, 18);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0xDB, 0xEA, 0xFE));
    p->drawRoundedRect(chip, 9, 9);
    p->setFont(chipFont);
    p->setPen(QColor(0x1D, 0x4E, 0xD8));
    p->drawText(chip, Qt::AlignCenter, c->trips);

    p->setFont(ui::fontPx(12.5));
    p->setPen(colours::grey500);
    const QRect routeRect(left, card.top() + 40, card.right() - 16 - left, 18);
    p->drawText(routeRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(c->driverRoute, Qt::ElideRight, routeRect.width()));
    const QRect dateRect(left, card.top() + 60, 140, 18);
    p->drawText(dateRect, Qt::AlignLeft | Qt::AlignVCenter, c->date);
    const int dateWidth = QFontMetrics(p->font()).horizontalAdvance(c->date);
    p->setPen(colours::emerald600);
    p->setFont(ui::fontPx(12.5, 600));
    p->drawText(QRect(left + dateWidth + 16, card.top() + 60, card.right() - 16 - left - dateWidth - 16, 18),
                Qt::AlignLeft | Qt::AlignVCenter, c->income);

    ui::paintThinRowDivider(*p, QRect(card.left() + 16, card.top(), card.width() - 32, 92));

    if (c->partnerSharing) {
      // The chip: a people glyph and "Partner".
      const QString text = QStringLiteral("Partner");
      QFont f = ui::fontPx(12, 600);
      constexpr int kGlyph = 14;
      const QRect pill(card.left() + 16, card.bottom() - 12 - 28,
                       10 + kGlyph + 5 + QFontMetrics(f).horizontalAdvance(text) + 10, 26);
      QColor violet(0x7C, 0x3A, 0xED);
      QColor violetTint = violet;
      violetTint.setAlphaF(0.10);
      p->setPen(Qt::NoPen);
      p->setBrush(violetTint);
      p->drawRoundedRect(pill, 13, 13);
      p->drawPixmap(pill.left() + 10, pill.center().y() - kGlyph / 2 + 1,
                    ui::iconPixmap(QStringLiteral("groups"), violet, kGlyph, p->device()->devicePixelRatioF()));
      p->setFont(f);
      p->setPen(violet);
      p->drawText(pill.adjusted(10 + kGlyph + 5, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // The two actions, painted on every card; real buttons lie over the current card's.
    const auto paintAction = [p](const QRect& r, const QString& icon, const QColor& colour) {
      QColor t = colour;
      t.setAlphaF(0.12);
      p->setPen(Qt::NoPen);
      p->setBrush(t);
      p->drawRoundedRect(r, 8, 8);
      p->drawPixmap(r.center().x() - 8, r.center().y() - 8, ui::iconPixmap(icon, colour, 17));
    };
    paintAction(loaderEditRect(option.rect), QStringLiteral("edit"), QColor(0x1D, 0x4E, 0xD8));
    paintAction(loaderDeleteRect(option.rect), QStringLiteral("delete_outline"), colours::red500);
    p->restore();
  }

private:
  const CardsModel* model_;
};

}  // namespace
}  // namespace loader_income

LoaderIncomesScreen::LoaderIncomesScreen(QWidget* parent) : QWidget(parent), state_{[this] { redraw(); }} {
  setObjectName(QStringLiteral("LoaderIncomesScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#LoaderIncomesScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("Loader Income"), true, this);
  back_ = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
  column->addWidget(bar);

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("loaderLoading"));
  body_->addWidget(loading);
  error_ = new ui::ErrorView(QString(), [this] { spawn(load(), QStringLiteral("loader incomes load")); }, body_);
  error_->setObjectName(QStringLiteral("loaderError"));
  body_->addWidget(error_);

  content_ = new QWidget(body_);
  content_->setObjectName(QStringLiteral("loaderContent"));
  auto* contentColumn = new QVBoxLayout(content_);
  contentColumn->setContentsMargins(0, 16, 0, 0);
  contentColumn->setSpacing(8);
  summary_ = new QWidget(content_);
  auto* summaryRow = new QHBoxLayout(summary_);
  summaryRow->setContentsMargins(20, 0, 20, 0);
  summaryRow->setSpacing(14);
  summaryRow->addWidget(finance_look::summaryCard(QStringLiteral("Total Income"), colours::emerald500,
                                                  QStringLiteral("trending_up"), QStringLiteral("loaderTotalIncome"), summary_), 1);
  summaryRow->addWidget(finance_look::summaryCard(QStringLiteral("Net Profit"), colours::indigo600, QStringLiteral("wallet"),
                                                  QStringLiteral("loaderTotalNet"), summary_), 1);
  contentColumn->addWidget(summary_);
  empty_ = finance_look::emptyListView(QStringLiteral("loaderEmpty"), QStringLiteral("local_shipping"), QStringLiteral("No loader income yet"),
                                       QStringLiteral("Tap \"New Entry\" to record one"), content_);
  list_ = new ui::ListView(content_);
  list_->setObjectName(QStringLiteral("loaderList"));
  list_->setAccessibleName(QStringLiteral("Loader income entries"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                      "QListView::item:selected { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  model_ = new loader_income::CardsModel(list_);
  list_->setModel(model_);
  list_->setItemDelegate(new loader_income::LoaderCardDelegate(model_, list_));
  // The empty view lies over the list, which stays shown so that it can be pulled to refresh.
  list_->setEmptyView(empty_);
  list_->installEventFilter(this);
  new ui::PullToRefresh(list_, [this]() -> QCoro::Task<> { return load(); });
  contentColumn->addWidget(list_, 1);
  body_->addWidget(content_);
  column->addWidget(body_, 1);

  // The buttons over one card.
  edit_ = ui::tintedIconButton(QStringLiteral("edit"), QColor(0x1D, 0x4E, 0xD8), [this] {
    if (const Json* e = entryAt(actions_->index())) spawn(openForm(Json(*e)), QStringLiteral("loader income form"));
  }, QStringLiteral("Edit"));
  edit_->setObjectName(QStringLiteral("loaderCardEdit"));
  delete_ = ui::tintedIconButton(QStringLiteral("delete_outline"), colours::red500, [this] {
    if (const Json* e = entryAt(actions_->index())) spawn(deleteEntry(*e), QStringLiteral("loader income delete"));
  }, QStringLiteral("Delete"));
  delete_->setObjectName(QStringLiteral("loaderCardDelete"));
  for (QAbstractButton* b : {edit_, delete_}) {
    b->setParent(list_->viewport());
    b->setFixedSize(34, 34);
    b->hide();
  }
  actions_ = new ItemViewActions(list_, [this](const QModelIndex& index, const QRect& rect) {
    edit_->setVisible(index.isValid());
    delete_->setVisible(index.isValid());
    if (!index.isValid()) return;
    // Read with the entry they act on: its vehicle and date.
    if (const auto* c = model_->cardAt(index.row())) {
      const QString entry = c->vehicle + QStringLiteral(", ") + c->date;
      edit_->setAccessibleName(QStringLiteral("Edit ") + entry);
      delete_->setAccessibleName(QStringLiteral("Delete ") + entry);
    }
    edit_->setGeometry(loader_income::loaderEditRect(rect));
    delete_->setGeometry(loader_income::loaderDeleteRect(rect));
  });

  new_ = finance_look::floatingExtendedButton(this, QStringLiteral("New Entry"));
  new_->setObjectName(QStringLiteral("loaderNew"));
  connect(new_, &QPushButton::clicked, this, [this] { spawn(openForm(std::nullopt), QStringLiteral("loader income form")); });
  ui::floating::keepListClear(list_, new_);

  state_.data = Json::array();
  state_.loading = true;
  redraw();
  spawn(load(), QStringLiteral("loader incomes load"));
}

LoaderIncomesScreen::~LoaderIncomesScreen() = default;

const Json* LoaderIncomesScreen::entryAt(const QModelIndex& index) const {
  if (!index.isValid() || !state_.data.is_array() || index.row() >= int(state_.data.size())) return nullptr;
  return &state_.data[size_t(index.row())];
}

void LoaderIncomesScreen::redraw() {
  if (state_.loading) {
    body_->setCurrentIndex(0);
  } else if (state_.error) {
    error_->setText(*state_.error);
    body_->setCurrentWidget(error_);
  } else {
    finance_look::setSummaryCardValue(summary_, QStringLiteral("loaderTotalIncome"),
                                      loader_income::moneyText(loader_income::totalIncome(state_.data)));
    finance_look::setSummaryCardValue(summary_, QStringLiteral("loaderTotalNet"),
                                      loader_income::moneyText(loader_income::totalNet(state_.data)));
    model_->setEntries(state_.data);
    body_->setCurrentWidget(content_);
  }
  finance_look::placeFloatingButton(this, new_);
}

QCoro::Task<> LoaderIncomesScreen::load() {
  QPointer<LoaderIncomesScreen> self(this);
  state_.beginLoading();
  try {
    auto loading = ApiService::fetchLoaderIncomes();
    Json entries = co_await loading;
    if (!self) co_return;
    state_.applyLoadedData(std::move(entries));
  } catch (const std::exception& e) {
    if (!self) co_return;
    state_.failLoading(e);
  }
  Q_EMIT loadFinished();
}

QCoro::Task<> LoaderIncomesScreen::openForm(std::optional<Json> existing) {
  QPointer<LoaderIncomesScreen> self(this);
  auto showing = showLoaderIncomeForm(this, std::move(existing));
  const bool saved = co_await showing;
  if (!self || !saved) co_return;
  auto loading = load();
  co_await loading;
}

QCoro::Task<> LoaderIncomesScreen::deleteEntry(Json entry) {
  QPointer<LoaderIncomesScreen> self(this);
  const QString date = loader_income::dateText(json_read::member(entry, "income_date"));
  auto asking = finance_look::confirmDeleteDialog(this, QStringLiteral("Delete Loader Income?"),
                                        QStringLiteral("Delete entry from ") + date + QStringLiteral("?"));
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  try {
    const auto id = json_read::readId(entry, "id");
    if (!id) throw AppError(QStringLiteral("Failed to delete loader income"));
    auto deleting = ApiService::deleteLoaderIncome(*id);
    co_await deleting;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Deleted"));
    auto loading = load();
    co_await loading;
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
  }
}

void LoaderIncomesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  finance_look::showBackOnlyWhenPushed(this, back_);
  finance_look::placeFloatingButton(this, new_);
}

void LoaderIncomesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  finance_look::placeFloatingButton(this, new_);
}

bool LoaderIncomesScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(event);
    const Json* e = entryAt(list_->currentIndex());
    if (e && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      spawn(openForm(Json(*e)), QStringLiteral("loader income form"));
      return true;
    }
    if (e && k->key() == Qt::Key_Delete) {
      spawn(deleteEntry(*e), QStringLiteral("loader income delete"));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
