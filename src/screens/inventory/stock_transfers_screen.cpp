#include "screens/inventory/stock_transfers_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/confirm_dialog.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/spinner.h"
#include "ui/state_views.h"
#include "ui/symbols.h"

// The painted cards (named, not anonymous: the pages of this folder are built in one unit).
namespace transfer_cards {

// The summary bar's text, Tailwind blue 900 on the bar's blue tint.
const QColor kSummaryText = QColor::fromRgba(0xFF1E3A8A);

// One transfer's card: the row (tile; item, route and day; quantity), the note box when there is
// a note, and the Delete button at the bottom right; 10 pixels between cards.
constexpr int kPad = 14;
constexpr int kTop = 12;
constexpr int kTile = 42;
constexpr int kRow = 60;  // item, route and day
constexpr int kButton = 34;
constexpr int kCardGap = 10;
constexpr int kCardPlain = kTop + kRow + 8 + kButton + 8;
constexpr int kCardWithNote = kCardPlain + inventory_ui::kNoteBoxHeight + 8;

bool hasNote(const RecordSet& transfers, size_t record) {
  const RecordSet::Value note = transfers.value(record, inventory_logic::TransferNote);
  return !note.isNull() && !note.text.empty();
}

int cardHeight(const ui::RecordListModel* model, int row) {
  return model && hasNote(*model->records(), model->recordAt(row)) ? kCardWithNote : kCardPlain;
}

QRect deleteRect(const QRect& item, int height) {
  return QRect(item.right() - kPad - kButton + 1, item.top() + height - 8 - kButton, kButton, kButton);
}

// The route: the source's name, an arrow and the target's name in `rect`; when both do not fit,
// the longer gives way first, and neither gets less than half of the room while the other needs
// more.
void paintRoute(QPainter& p, const QRect& rect, const QString& from, const QString& to) {
  const QFont font = ui::fontPx(13);
  const QFontMetrics fm(font);
  constexpr int kArrow = 14;
  constexpr int kSpace = 6;
  const int room = std::max(0, rect.width() - kArrow - 2 * kSpace);
  int fromWidth = fm.horizontalAdvance(from) + 1;
  int toWidth = fm.horizontalAdvance(to) + 1;
  if (fromWidth + toWidth > room) {
    const int half = room / 2;
    if (fromWidth <= half) {
      toWidth = room - fromWidth;
    } else if (toWidth <= half) {
      fromWidth = room - toWidth;
    } else {
      fromWidth = half;
      toWidth = room - half;
    }
  }
  const QColor text = colours::grey700;
  const int drawn = ui::paintElided(p, QRect(rect.left(), rect.top(), fromWidth, rect.height()), from, font, text);
  const int arrowLeft = rect.left() + drawn + kSpace;
  ui::paintGlyph(p, QPoint(arrowLeft, rect.top() + (rect.height() - kArrow) / 2), QStringLiteral("arrow_forward"),
                 colours::grey400, kArrow);
  ui::paintElided(p, QRect(arrowLeft + kArrow + kSpace, rect.top(), toWidth, rect.height()), to, font, text);
}

// Paints a card from the transfer's fields, made for the rows on screen only.
class TransferCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), cardHeight(qobject_cast<const ui::RecordListModel*>(index.model()), index.row()) + kCardGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const inventory_logic::TransferCardText t =
        inventory_logic::transferCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight(model, index.row()));
    ui::paintCard(p, card, 12, view->keyboardOnRow(index.row()));
    const QRect tile(card.left() + kPad, card.top() + kTop, kTile, kTile);
    ui::paintIconTile(p, tile, QStringLiteral("sync_alt"), colours::blue500, 0.12, 20, 10);

    // At the right the quantity with "qty" under it, never wider than a third of the card.
    const QFont quantityFont = ui::fontPx(22, 800);
    const QFont unitFont = ui::fontPx(11);
    const int right = card.right() - kPad;
    const int quantityWidth =
        std::min(card.width() / 3, std::max(QFontMetrics(quantityFont).horizontalAdvance(t.quantity),
                                            QFontMetrics(unitFont).horizontalAdvance(QStringLiteral("qty"))) + 2);
    ui::paintElided(p, QRect(right - quantityWidth + 1, card.top() + kTop - 2, quantityWidth, 30), t.quantity,
                    quantityFont, colours::blue500, Qt::AlignRight);
    ui::paintElided(p, QRect(right - quantityWidth + 1, card.top() + kTop + 28, quantityWidth, 14), QStringLiteral("qty"),
                    unitFont, colours::grey400, Qt::AlignRight);

    // Beside the tile: the item, the route and the day, one line each.
    const int left = tile.right() + 1 + 12;
    const int width = std::max(0, right - quantityWidth - 12 - left + 1);
    ui::paintElided(p, QRect(left, card.top() + kTop, width, 20), t.item, ui::fontPx(15, 700), colours::grey900);
    paintRoute(p, QRect(left, card.top() + kTop + 22, width, 18), t.from, t.to);
    ui::paintElided(p, QRect(left, card.top() + kTop + 43, width, 16), t.date, ui::fontPx(12), colours::grey400);

    if (!t.note.isEmpty()) {
      inventory_ui::paintNoteBox(p, QRect(card.left() + kPad, card.top() + kTop + kRow + 8, card.width() - 2 * kPad,
                                          inventory_ui::kNoteBoxHeight),
                                 t.note);
    }
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

std::optional<long long> transferChoice(const QComboBox* box) {
  const QVariant v = box->currentData();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toLongLong();
}

}  // namespace transfer_cards

StockTransfersScreen::StockTransfersScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("StockTransfersScreen"),
                    .title = QStringLiteral("Stock Transfers"),
                    .bar = Bar::Title,
                    .body = {.loadingName = QStringLiteral("transfersLoading"),
                             .failureName = QStringLiteral("transfersError"),
                             .contentName = QStringLiteral("transfersContent"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 10}},
                   parent) {
  using namespace transfer_cards;
  // The summary bar: how many transfers and how many units they moved.
  auto* summaryBar = new QWidget(content());
  summaryBar->setObjectName(QStringLiteral("transfersSummaryBar"));
  summaryBar->setAttribute(Qt::WA_StyledBackground);
  summaryBar->setStyleSheet(QStringLiteral("#transfersSummaryBar { background: rgba(59,130,246,26); border: 1px solid rgba(59,130,246,51);"
                                     " border-radius: 12px; }"));
  auto* row = new QHBoxLayout(summaryBar);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  auto* glyph = new QLabel(summaryBar);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("sync_alt"), colours::blue500, 20));
  row->addWidget(glyph);
  auto* label = ui::plainLabel(QStringLiteral("Total Transfers:"),
                               QStringLiteral("color: %1; font-size: 14px; font-weight: 600; border: none;").arg(ui::hex(kSummaryText)), summaryBar);
  label->setObjectName(QStringLiteral("transfersSummaryLabel"));
  row->addWidget(label, 1);
  summary_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px; font-weight: 700; border: none;").arg(ui::hex(kSummaryText)), summaryBar);
  summary_->setObjectName(QStringLiteral("transfersSummary"));
  summary_->setAccessibleDescription(QStringLiteral("Total Transfers"));
  row->addWidget(summary_);
  header()->addWidget(summaryBar);

  // Cards with a note are taller: the rows are laid out a batch at a time, so that a long history
  // never holds the window.
  ui::RecordListView* list = addList({.name = QStringLiteral("transfersList"),
                                      .accessibleName = QStringLiteral("Stock Transfers"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            return inventory_logic::transferCardSaid(
                                                inventory_logic::transferCardText(set, record));
                                          },
                                      .delegate = new TransferCardDelegate(),
                                      .layout = Layout::VaryingColumn});
  list->setRowActions(
      [this](int row) {
        const inventory_logic::TransferCardText t =
            inventory_logic::transferCardText(*listModel()->records(), listModel()->recordAt(row));
        return QList<ui::RowAction>{{kDeleteAction, QStringLiteral("delete_outline"), colours::red500,
                                     QStringLiteral("Delete transfer of ") + t.item +
                                         (t.date.isEmpty() ? QString() : QStringLiteral(", ") + t.date),
                                     QStringLiteral("Delete")}};
      },
      [this](const QRect& item, int row, int) { return deleteRect(item, cardHeight(listModel(), row)); });
  onRowAction([this](const Records& records, size_t record, int) {
    spawn(deleteTransfer(records->id(record, inventory_logic::TransferId)), QStringLiteral("transfer delete"));
  });
  list->setEmptyView(inventory_ui::listEmptyState(QStringLiteral("transfersEmpty"), QStringLiteral("local_shipping"),
                                                  QStringLiteral("No stock transfers yet"), colours::grey700,
                                                  QStringLiteral("Tap \"New Transfer\" to move stock between locations")));
  enablePullToRefresh();

  auto* newButton =
      inventory_ui::floatingButton(QStringLiteral("New Transfer"), QStringLiteral("add"), QStringLiteral("@primary"), this);
  newButton->setObjectName(QStringLiteral("newTransferButton"));
  connect(newButton, &QPushButton::clicked, this, [this] {
    auto opening = openForm(new StockTransferFormScreen());
    spawn(std::move(opening), QStringLiteral("transfer form"));
  });
  // Scrolled to the end, the last card stands clear of the floating buttons in the corner.
  setFloatingButton(newButton, inventory_ui::kFloatingPlace);

  setFetch([] { return ApiService::fetchStockTransfers(inventory_logic::transferFields()); },
           QStringLiteral("stock transfers load"));
  startLoading();
}

long long StockTransfersScreen::totalQty() const { return inventory_logic::totalQuantity(*records()); }

void StockTransfersScreen::showSummary(const RecordSet& transfers, int) {
  summary_->setText(inventory_logic::transfersSummary(transfers.size(), inventory_logic::totalQuantity(transfers)));
}

QCoro::Task<> StockTransfersScreen::deleteTransfer(std::optional<long long> id) {
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Transfer?"),
                                                    .text = QStringLiteral("This cannot be undone."),
                                                    .name = QStringLiteral("deleteTransfer")}),
                       .request = [id]() -> QCoro::Task<> {
                         if (!id) throw AppError(QStringLiteral("Failed to delete stock transfer"));
                         auto deleting = ApiService::deleteStockTransfer(*id);
                         co_await deleting;
                       },
                       .failedLook = {.background = colours::materialRed500}});
}

// ---------------------------------------------------------------------------------------------

StockTransferFormScreen::StockTransferFormScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StockTransferFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("New Stock Transfer"), true, this);
  column->addWidget(bar);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("transferFormLoading"));
  body_->addWidget(loading);

  // The lists could not be read: say so, with a way to try again.
  auto* failed = new QWidget(body_);
  failed->setObjectName(QStringLiteral("transferFormFailed"));
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch();
  failedText_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red500)), failed);
  failedText_->setObjectName(QStringLiteral("transferFormFailedText"));
  failedText_->setAlignment(Qt::AlignCenter);
  failedText_->setWordWrap(true);
  failedColumn->addWidget(failedText_);
  auto* retry = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Outlined, failed);
  retry->setObjectName(QStringLiteral("transferFormRetry"));
  connect(retry, &QPushButton::clicked, this, [this] { spawn(loadRefs(), QStringLiteral("transfer refs")); });
  failedColumn->addWidget(retry, 0, Qt::AlignCenter);
  failedColumn->addStretch();
  body_->addWidget(failed);

  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("transferFormFields"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("transferFormContent"));
  ui::setStyleRole(content, "listPage");
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(16, 16, 16, 16);
  fields->setSpacing(12);
  const auto combo = [](const char* name, const QString& label) {
    auto* c = new QComboBox();
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(label);
    c->setPlaceholderText(label);
    c->setMinimumHeight(42);
    return c;
  };
  item_ = combo("transferItemField", QStringLiteral("Item"));
  from_ = combo("transferFromField", QStringLiteral("From Location"));
  to_ = combo("transferToField", QStringLiteral("To Location"));
  quantity_ = new QLineEdit(QStringLiteral("1"));
  quantity_->setObjectName(QStringLiteral("transferQuantityField"));
  quantity_->setAccessibleName(QStringLiteral("Quantity"));
  quantity_->setPlaceholderText(QStringLiteral("Quantity"));
  quantity_->setMinimumHeight(46);
  date_ = new inventory_ui::DateBox();
  date_->setObjectName(QStringLiteral("transferDateBox"));
  connect(date_, &QAbstractButton::clicked, this, [this] { spawn(inventory_ui::pickDateInto(date_), QStringLiteral("transfer date")); });
  auto* pair = new QWidget();
  auto* pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairRow->setSpacing(10);
  pairRow->setAlignment(Qt::AlignBottom);
  pairRow->addWidget(ui::labelledField(QStringLiteral("Quantity"), quantity_), 1);
  pairRow->addWidget(date_, 1, Qt::AlignBottom);
  note_ = new QPlainTextEdit();
  note_->setObjectName(QStringLiteral("transferNoteField"));
  note_->setAccessibleName(QStringLiteral("Note"));
  note_->setPlaceholderText(QStringLiteral("Optional note"));
  note_->setTabChangesFocus(true);
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 26);
  note_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Each field under its own label (a placeholder shows only while a field is empty).
  fields->addWidget(ui::formSectionCard(QStringLiteral("Item"), {ui::labelledField(QStringLiteral("Item"), item_)}));
  auto* route = new QWidget();
  auto* routeColumn = new QVBoxLayout(route);
  routeColumn->setContentsMargins(0, 0, 0, 0);
  routeColumn->setSpacing(10);
  routeColumn->addWidget(ui::labelledField(QStringLiteral("From Location"), from_));
  routeColumn->addWidget(ui::labelledField(QStringLiteral("To Location"), to_));
  routeColumn->addWidget(pair);
  fields->addWidget(ui::formSectionCard(QStringLiteral("From ") + symbols::kArrow + QStringLiteral(" To"), {route}));
  fields->addWidget(ui::formSectionCard(QStringLiteral("Note"), {note_}));
  save_ = ui::makeButton(QStringLiteral("Save Transfer"), ui::ButtonVariant::Raised, content);
  save_->setObjectName(QStringLiteral("transferSave"));
  save_->setFixedHeight(50);
  ui::setThemedStyleSheet(save_, QStringLiteral("QPushButton { background: @primary; color: white; border-radius: 10px; font-weight: 600; }"
                                      "QPushButton:disabled { background: @primaryLight; }"));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("transfer save")); });
  ui::setFormKeys(this, save_);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  fields->addWidget(save_);
  fields->addStretch();
  scroll->setWidget(content);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  updateBusy();
  spawn(loadRefs(), QStringLiteral("transfer refs"));
}

namespace {

// What the form's drop-downs read of an item and of a location.
enum TransferChoiceField { TransferChoiceId, TransferChoiceName };
const RecordFields kTransferChoiceFields = {{"id"}, {"name"}};

}  // namespace

QCoro::Task<> StockTransferFormScreen::loadRefs() {
  QPointer<StockTransferFormScreen> self(this);
  loading_ = true;
  failed_ = false;
  body_->setCurrentIndex(0);
  std::optional<QString> failure;
  try {
    auto items = ApiService::fetchItems(kTransferChoiceFields);
    auto locations = ApiService::fetchLocations(kTransferChoiceFields);
    // Both requests run together; the form waits for both.
    Records itemList = co_await items;
    Records locationList = co_await locations;
    if (!self) co_return;
    items_ = std::move(itemList);
    locations_ = std::move(locationList);
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  loading_ = false;
  if (failure) {
    failed_ = true;
    failedText_->setText(QStringLiteral("Could not load the items and locations.\n") + *failure);
    body_->setCurrentIndex(1);
  } else {
    fillChoices();
    body_->setCurrentIndex(2);
  }
  Q_EMIT refsLoaded();
}

void StockTransferFormScreen::fillChoices() {
  item_->clear();
  from_->clear();
  to_->clear();
  for (size_t i = 0; i < items_->size(); ++i) {
    const auto id = items_->id(i, TransferChoiceId);
    if (id) item_->addItem(items_->text(i, TransferChoiceName), QVariant::fromValue<qlonglong>(*id));
  }
  for (size_t i = 0; i < locations_->size(); ++i) {
    const auto id = locations_->id(i, TransferChoiceId);
    if (!id) continue;
    const QString name = locations_->text(i, TransferChoiceName);
    from_->addItem(QStringLiteral("From: ") + name, QVariant::fromValue<qlonglong>(*id));
    to_->addItem(QStringLiteral("To: ") + name, QVariant::fromValue<qlonglong>(*id));
  }
  item_->setCurrentIndex(item_->count() > 0 ? 0 : -1);
  from_->setCurrentIndex(from_->count() > 0 ? 0 : -1);
  to_->setCurrentIndex(to_->count() > 1 ? 1 : -1);
}

void StockTransferFormScreen::updateBusy() {
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : QStringLiteral("Save Transfer"));
  save_->setAccessibleName(QStringLiteral("Save Transfer"));
  spinner_->move((save_->width() - 20) / 2, (50 - 20) / 2);
  spinner_->setVisible(saving_);
}

QCoro::Task<> StockTransferFormScreen::save() {
  QPointer<StockTransferFormScreen> self(this);
  if (saving_ || loading_ || failed_) co_return;
  const auto itemId = transfer_cards::transferChoice(item_);
  const auto fromId = transfer_cards::transferChoice(from_);
  const auto toId = transfer_cards::transferChoice(to_);
  if (const auto problem = inventory_logic::transferProblem(itemId, fromId, toId, quantity_->text())) {
    ui::notify(ui::Notice::Error, *problem, {.background = colours::materialRed500});
    Q_EMIT saveFinished();
    co_return;
  }
  const long long quantity = typed_number::readCount(quantity_->text()).value;
  const QString note = note_->toPlainText().trimmed();
  saving_ = true;
  updateBusy();
  try {
    auto storing = ApiService::storeStockTransfer(*itemId, *fromId, *toId, quantity, formats::isoDate(date_->date()),
                                                  note.isEmpty() ? std::nullopt : std::optional<QString>(note));
    co_await storing;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Transfer saved"));
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    updateBusy();
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed500});
    Q_EMIT saveFinished();
  }
}
