/*
 * Shows the stock transfers as painted cards under a bar that sums them up, with a Delete button
 * on each card and a button that opens the form for a new one. The constructor sets the fetch and
 * starts it before it builds the bar and the list; showSummary() fills the bar from the records it
 * is handed. The size hint, the painting and the placing of the button share cardHeight(), which
 * depends on whether the transfer has a note. Painted and spoken texts both come from
 * transferCardText().
 */
#include "screens/inventory/stock_transfers_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "screens/inventory/stock_transfer_form_screen.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/confirm_dialog.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"

// The painted cards (named, not anonymous: the pages of this folder are built in one unit).
namespace transfer_cards {

// The summary bar's text, Tailwind blue 900 on the bar's blue tint.
const QColor kSummaryText = QColor::fromRgba(0xFF1E3A8A);

// One transfer's card: the row (tile; item, route and day; quantity), the note box when there is
// a note, and the Delete button at the bottom right; 10 pixels between cards.
constexpr int kPad = 14;
constexpr int kTop = 12;
constexpr int kTile = 42;
// Taller than the tile's 42, so this and not the tile sets where the note box and the button
// begin. The day's line, the lowest, ends at 43 + 16 = 59, just inside it.
constexpr int kRow = 60;  // item, route and day
constexpr int kButton = 34;
constexpr int kCardGap = 10;
// Without a note: 12 above, 60 for the row, a gap of 8, the button's 34 and 8 below it, 122 in
// all.
constexpr int kCardPlain = kTop + kRow + 8 + kButton + 8;
// Adds the note box and the gap of 8 that parts it from the button.
constexpr int kCardWithNote = kCardPlain + inventory_ui::kNoteBoxHeight + 8;

// A null note and an empty one both count as none. paint() decides by the card text's note
// instead, so the two tests have to agree or the box would have no room made for it.
bool hasNote(const RecordSet& transfers, size_t record) {
  const RecordSet::Value note = transfers.value(record, inventory_logic::TransferNote);
  return !note.isNull() && !note.text.empty();
}

// Falls back to the plain height without a model, as when the cast in sizeHint() fails. The row is
// turned into a record number by recordAt() before the note is looked up.
int cardHeight(const ui::RecordListModel* model, int row) {
  return model && hasNote(*model->records(), model->recordAt(row)) ? kCardWithNote : kCardPlain;
}

// The height is passed in because the row's rectangle also holds the gap under the card. For an
// item at 0, 0 that is 360 wide with a plain card of 122, the button covers x 312 to 345 and
// starts at y 80.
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
  // The room for the two names once the arrow and a space on each side are taken off: a width of
  // 200 leaves 174. Below 26 it is 0, and both names then get no width.
  const int room = std::max(0, rect.width() - kArrow - 2 * kSpace);
  int fromWidth = fm.horizontalAdvance(from) + 1;
  int toWidth = fm.horizontalAdvance(to) + 1;
  // With a room of 174 and a half of 87: names of 60 and 150 get 60 and 114; 150 and 50 get 124
  // and 50; 120 and 120 get 87 each. Names that fit together keep their full widths.
  if (fromWidth + toWidth > room) {
    const int half = room / 2;
    if (fromWidth <= half) {
      toWidth = room - fromWidth;
    } else if (toWidth <= half) {
      fromWidth = room - toWidth;
    } else {
      fromWidth = half;
      // The remainder and not a second half, so an odd room loses no pixel: 175 is shared as 87
      // and 88.
      toWidth = room - half;
    }
  }
  const QColor text = colours::grey700;
  // The arrow is placed by the width that paintElided() returns, not by the width allotted, so it
  // follows the end of the source's name.
  const int drawn = ui::paintElided(p, QRect(rect.left(), rect.top(), fromWidth, rect.height()), from, font, text);
  const int arrowLeft = rect.left() + drawn + kSpace;
  // Centred in the line: a height of 18 puts the glyph of 14 two pixels down.
  ui::paintGlyph(p, QPoint(arrowLeft, rect.top() + (rect.height() - kArrow) / 2), QStringLiteral("arrow_forward"),
                 colours::grey400, kArrow);
  ui::paintElided(p, QRect(arrowLeft + kArrow + kSpace, rect.top(), toWidth, rect.height()), to, font, text);
}

// Paints a card from the transfer's fields, made for the rows on screen only.
class TransferCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The height includes the gap under the card, 132 for a plain one, and paint() leaves that strip
  // empty.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), cardHeight(qobject_cast<const ui::RecordListModel*>(index.model()), index.row()) + kCardGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // Both casts are needed, the view for its keyboard state and actions and the model for the
    // records; with other types nothing is drawn.
    if (!view || !model) return;
    const inventory_logic::TransferCardText t =
        inventory_logic::transferCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    // Paired with restore() at the end, so the render hint does not carry over to what the painter
    // draws next.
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
    // Wide enough for the wider of the number and "qty", plus 2 pixels of slack. On a card 360
    // wide the limit is 120; a number of 40 over a "qty" of 18 takes 42.
    const int quantityWidth =
        std::min(card.width() / 3, std::max(QFontMetrics(quantityFont).horizontalAdvance(t.quantity),
                                            QFontMetrics(unitFont).horizontalAdvance(QStringLiteral("qty"))) + 2);
    // Starts 2 pixels above the row and is 30 high, so it ends at 28, exactly where the line with
    // "qty" begins.
    ui::paintElided(p, QRect(right - quantityWidth + 1, card.top() + kTop - 2, quantityWidth, 30), t.quantity,
                    quantityFont, colours::blue500, Qt::AlignRight);
    ui::paintElided(p, QRect(right - quantityWidth + 1, card.top() + kTop + 28, quantityWidth, 14), QStringLiteral("qty"),
                    unitFont, colours::grey400, Qt::AlignRight);

    // Beside the tile: the item, the route and the day, one line each.
    const int left = tile.right() + 1 + 12;
    // The room between the tile and the quantity less a gap of 12: with a card of 360 and a
    // quantity of 42, left is 68 and width 224, so the text ends at 291 and the quantity starts at
    // 304. It is held at 0 on a very narrow card.
    const int width = std::max(0, right - quantityWidth - 12 - left + 1);
    ui::paintElided(p, QRect(left, card.top() + kTop, width, 20), t.item, ui::fontPx(15, 700), colours::grey900);
    paintRoute(p, QRect(left, card.top() + kTop + 22, width, 18), t.from, t.to);
    ui::paintElided(p, QRect(left, card.top() + kTop + 43, width, 16), t.date, ui::fontPx(12), colours::grey400);

    if (!t.note.isEmpty()) {
      // Placed under the whole row by kRow, since the three lines of text reach lower than the
      // tile. It ends 8 above the button.
      inventory_ui::paintNoteBox(p, QRect(card.left() + kPad, card.top() + kTop + kRow + 8, card.width() - 2 * kPad,
                                          inventory_ui::kNoteBoxHeight),
                                 t.note);
    }
    // Takes the row's full rectangle, not the card's.
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

}  // namespace transfer_cards

// The using directive for the card helpers stands inside the constructor, which keeps short names
// such as kTop and cardHeight() from clashing with those of other pages in the same unit.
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
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchStockTransfers(inventory_logic::transferFields()); },
           QStringLiteral("stock transfers load"));
  // Has to follow setFetch(). The summary label is created further down and showSummary() writes
  // to it without a test, so a reply must not be handled before then.
  startLoading();

  using namespace transfer_cards;
  // The summary bar: how many transfers and how many units they moved.
  auto* summaryBar = new QWidget(content());
  summaryBar->setObjectName(QStringLiteral("transfersSummaryBar"));
  // Needed for a plain QWidget to paint the background and border given by its style sheet.
  summaryBar->setAttribute(Qt::WA_StyledBackground);
  // Selected by object name, so the labels inside do not take on the bar's border and tint.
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
  // Empty until the first summary is written. The description tells a screen reader what the bare
  // figures are about.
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
                                            // Built from the text the delegate paints, so a row is
                                            // read out as it is shown.
                                            return inventory_logic::transferCardSaid(
                                                inventory_logic::transferCardText(set, record));
                                          },
                                      .delegate = new TransferCardDelegate(),
                                      .layout = Layout::VaryingColumn});
  list->setRowActions(
      [this](int row) {
        const inventory_logic::TransferCardText t =
            inventory_logic::transferCardText(*listModel()->records(), listModel()->recordAt(row));
        // The name tells one card's button from another's for a screen reader. The comma goes with
        // the day: a chair moved on "3 May" gives "Delete transfer of Chair, 3 May", and without a
        // day just "Delete transfer of Chair".
        return QList<ui::RowAction>{{kDeleteAction, QStringLiteral("delete_outline"), colours::red500,
                                     QStringLiteral("Delete transfer of ") + t.item +
                                         (t.date.isEmpty() ? QString() : QStringLiteral(", ") + t.date),
                                     QStringLiteral("Delete")}};
      },
      [this](const QRect& item, int row, int) { return deleteRect(item, cardHeight(listModel(), row)); });
  // The action's number is ignored because deletion is the one action offered; a second action
  // would need a test here and a place of its own in deleteRect().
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
  // Each click makes a new form, so nothing typed into an earlier one is carried over.
  connect(newButton, &QPushButton::clicked, this, [this] {
    auto opening = openForm(new StockTransferFormScreen());
    spawn(std::move(opening), QStringLiteral("transfer form"));
  });
  // Scrolled to the end, the last card stands clear of the floating buttons in the corner.
  setFloatingButton(newButton, inventory_ui::kFloatingPlace);
}

// Added up afresh from the page's current records at each call; no total is stored.
long long StockTransfersScreen::totalQty() const { return inventory_logic::totalQuantity(*records()); }

// Works from the records handed in and ignores the second argument, so the bar counts every
// transfer in that set and the units they moved.
void StockTransfersScreen::showSummary(const RecordSet& transfers, int) {
  summary_->setText(inventory_logic::transfersSummary(transfers.size(), inventory_logic::totalQuantity(transfers)));
}

// Returns the task of deleteRecord() without awaiting it, so the caller has to run it, as the row
// action does through spawn(). The id is copied into the request and does not depend on the list's
// records staying as they are.
QCoro::Task<> StockTransfersScreen::deleteTransfer(std::optional<long long> id) {
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Transfer?"),
                                                    .text = QStringLiteral("This cannot be undone."),
                                                    .name = QStringLiteral("deleteTransfer")}),
                       .request = [id]() -> QCoro::Task<> {
                         // Without an id there is nothing to ask the service for, so the request
                         // fails here with its own text before any call is made.
                         if (!id) throw AppError(QStringLiteral("Failed to delete stock transfer"));
                         auto deleting = ApiService::deleteStockTransfer(*id);
                         co_await deleting;
                       },
                       .failedLook = {.background = colours::materialRed500}});
}
