/*
 * Builds the purchases page: a row of three sums, a list of painted cards with a delete action,
 * and a button that opens the form. A load goes through fetchWithSums, which gets the records,
 * adds them up on a worker and keeps the result in sums_ beside a weak pointer to that set. When
 * showSummary is later handed the same set it shows the kept sums, and for a different set it adds
 * up again. The painted card and its spoken description both come from
 * purchasing::purchaseCardText, so a change to that text reaches both. The coroutine has to check
 * that the page is still there before it writes to it.
 */
#include "screens/purchasing/purchases_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/purchasing/purchase_form_screen.h"
#include "screens/purchasing/purchasing_logic.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/confirm_dialog.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/state_views.h"


namespace {

// One purchase card: 128 pixels and a gap of 10 below it.
constexpr int kCardHeight = 128;
constexpr int kCardGap = 10;
constexpr int kPad = 14;

// A row is 138 pixels high, and the card takes the upper 128, so the gap stays unpainted at the
// bottom of the row.
QRect cardRect(const QRect& item) { return QRect(item.left(), item.top(), item.width(), kCardHeight); }
// The bin at the right under the divider.
QRect deleteRect(const QRect& item) {
  // QRect::right() is the last pixel inside the rectangle, so a 34 pixel square that ends 14
  // pixels before it starts 14 + 33 to its left. It spans 85 to 119 of the card's 128 pixels in
  // height.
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
  // The texts are worked out anew at each paint and nothing is kept between calls, so the card
  // follows the model without any invalidation here.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // Both casts give null for a view or model of another type. Leaving here is before save(), so
    // the painter's state stays balanced.
    if (!view || !model) return;
    const purchasing::PurchaseCardText t = purchasing::purchaseCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    ui::paintCard(p, card, 12, view->keyboardOnRow(index.row()));

    const QRect tile(card.left() + kPad, card.top() + 12, 44, 44);
    ui::paintIconTile(p, tile, QStringLiteral("shopping_cart"), colours::red500, 0.12, 22, 10);

    // At the right: the total, and under it what is still due.
    const QFont totalFont = ui::fontPx(15, 700);
    const QFont dueFont = ui::fontPx(11);
    // The right column is as wide as the wider of its two texts plus 2, but at most a third of the
    // card. On a card 360 wide, texts of 90 and 70 give 92, while a text of 200 is held to 120 and
    // elided.
    const int rightWidth = std::min(card.width() / 3, std::max(QFontMetrics(totalFont).horizontalAdvance(t.total),
                                                               QFontMetrics(dueFont).horizontalAdvance(t.due)) + 2);
    const int right = card.right() - kPad;
    // The + 1 makes the rectangle's last pixel fall on `right`, which is itself an inclusive edge.
    ui::paintElided(p, QRect(right - rightWidth + 1, card.top() + 12, rightWidth, 20), t.total, totalFont,
                    colours::grey900, Qt::AlignRight);
    if (!t.due.isEmpty()) {
      ui::paintElided(p, QRect(right - rightWidth + 1, card.top() + 33, rightWidth, 16), t.due, dueFont, colours::red500,
                      Qt::AlignRight);
    }

    // In the middle: number and status, supplier and location, date and item count.
    const int left = tile.right() + 1 + 12;
    // What remains between the tile and the right column, less a gap of 12. On a card 360 wide at
    // x = 0, left is 70, right is 345 and a right column of 92 leaves 171. A very narrow card
    // would go negative, hence the floor of 0.
    const int width = std::max(0, right - rightWidth - 12 - left);
    const QFont pillFont = ui::fontPx(10, 700);
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(t.status) + 16;
    const QFont numberFont = ui::fontPx(14, 700);
    // The pill's width and a gap of 8 are taken off first, so a long number is elided rather than
    // the status. The returned width places the pill right behind the number: with 171 available
    // and a pill of 50, the number may use 113.
    const int numberWidth = ui::paintElided(p, QRect(left, card.top() + 12, std::max(0, width - pillWidth - 8), 20),
                                            t.number, numberFont, colours::grey900);
    QColor statusBack = QColor::fromRgba(t.statusColour);
    statusBack.setAlphaF(0.12f);
    ui::paintPill(p, QRect(left + numberWidth + 8, card.top() + 12, pillWidth, 20), t.status, pillFont,
                  QColor::fromRgba(t.statusColour), statusBack);
    const QFont small = ui::fontPx(12);
    ui::paintElided(p, QRect(left, card.top() + 35, width, 16), t.parties, small, colours::grey500);
    const int dateWidth = ui::paintElided(p, QRect(left, card.top() + 54, width, 16), t.date, small, colours::grey500);
    // The gap of 10 belongs to the date; without one the item count starts at the left edge of the
    // column.
    const int countLeft = left + dateWidth + (t.date.isEmpty() ? 0 : 10);
    ui::paintElided(p, QRect(countLeft, card.top() + 54, std::max(0, left + width - countLeft), 16), t.itemCount,
                    small, colours::indigo600);

    ui::paintThinRowDivider(p, QRect(card.left() + kPad, card.top(), card.width() - 2 * kPad, 77));
    view->paintActions(p, option.rect, index.row());
    // The painter is shared with the rows painted after this one, so the antialiasing hint set
    // above must not leak out.
    p.restore();
  }
};

}  // namespace

PurchasesScreen::PurchasesScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("PurchasesScreen"),
                    .title = QStringLiteral("Purchases"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("purchasesLoading"),
                             .failureName = QStringLiteral("purchasesError"),
                             .contentName = QStringLiteral("purchasesContent"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 12}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([this] { return fetchWithSums(); }, QStringLiteral("[PURCHASES] load"));
  // spent_, paid_ and balance_ are still null here, and showSummary writes through them. Nothing
  // below may run an event loop before the figure cards are built.
  startLoading();

  auto* summary = new QHBoxLayout();
  summary->setSpacing(10);
  // The card hands its figure's label back through the pointer's address. The equal stretch of 1
  // gives the three cards the same share of the width.
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Spent"), colours::red500, QStringLiteral("shopping_cart"),
                                                     QStringLiteral("summarySpent"), &spent_, content()),
                     1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Paid"), colours::emerald500,
                                                     QStringLiteral("payments"), QStringLiteral("summaryPaid"), &paid_,
                                                     content()),
                     1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Balance"), colours::amber500,
                                                     QStringLiteral("warning"), QStringLiteral("summaryBalance"),
                                                     &balance_, content()),
                     1);
  header()->addLayout(summary);

  ui::RecordListView* list = addList({.name = QStringLiteral("purchasesList"),
                                      .accessibleName = QStringLiteral("Purchases"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            return purchasing::purchaseCardSaid(purchasing::purchaseCardText(set, record));
                                          },
                                      .delegate = new PurchaseCardDelegate()});
  list->setRowActions(
      [this](int row) {
        // A row and a record are different indexes: recordAt turns the row into the record's place
        // in the set, and using the row directly could name another purchase.
        const QString number = listModel()->records()->text(listModel()->recordAt(row), purchasing::PurchaseNumber);
        return QList<ui::RowAction>{{kDeleteAction, QStringLiteral("delete_outline"), colours::red500,
                                     QStringLiteral("Delete Purchase ") + number, QStringLiteral("Delete")}};
      },
      [](const QRect& item, int, int) { return deleteRect(item); });
  // Number and id are copied out before the task starts, so the deletion does not depend on this
  // set or row staying as it is while the question is open. The action argument is ignored because
  // a card has just the one.
  onRowAction([this](const Records& records, size_t record, int) {
    spawn(deletePurchase(records->text(record, purchasing::PurchaseNumber), records->id(record, purchasing::PurchaseId)),
          QStringLiteral("[PURCHASES] delete"));
  });
  auto* empty = new ui::EmptyView(QStringLiteral("shopping_cart"), QStringLiteral("No purchases yet"),
                                  QStringLiteral("Tap \"New Purchase\" to add one"));
  empty->setObjectName(QStringLiteral("purchasesEmpty"));
  list->setEmptyView(empty);
  enablePullToRefresh();

  auto* newButton = ui::makeButton(QStringLiteral("New Purchase"), ui::ButtonVariant::Raised, this);
  newButton->setObjectName(QStringLiteral("newPurchaseButton"));
  newButton->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  newButton->setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; border-radius: 16px; }"));
  connect(newButton, &QPushButton::clicked, this, [this] {
    // A new form is made at each click, so nothing typed into an earlier one carries over.
    auto opening = openForm(new PurchaseFormScreen());
    spawn(std::move(opening), QStringLiteral("[PURCHASES] form"));
  });
  // The cards stop above "New Purchase" and the support button over it.
  setFloatingButton(newButton);
}

QCoro::Task<Records> PurchasesScreen::fetchWithSums() {
  // The page may be closed during either wait below. The pointer then turns null, and members may
  // be touched only after checking it.
  QPointer<PurchasesScreen> self(this);
  auto fetching = ApiService::fetchPurchases(purchasing::purchaseFields());
  Records purchases = co_await fetching;
  // Added up on a worker before the list is handed over: a shop with years of purchases (three
  // amounts read from each) held the window some 40 ms for 100,000 of them.
  QFuture<purchasing::PurchaseSums> adding = QtConcurrent::run([purchases] { return purchasing::purchaseSums(*purchases); });
  // The worker's lambda holds its own Records, so the set stays alive while it is being read even
  // if the page has gone.
  const purchasing::PurchaseSums sums = co_await adding;
  if (self) {
    // Set and sums are stored together and before the set is returned, so showSummary finds them
    // ready when it receives this set.
    sumsOf_ = purchases;
    sums_ = sums;
  }
  co_return purchases;
}

void PurchasesScreen::showSummary(const RecordSet& purchases, int) {
  // Holding the set while comparing matters: a bare address could be reused by a newer set and
  // match old sums. If the fetched set is gone, lock() gives null, which never equals the address
  // of `purchases`, and the sums are worked out here on the calling thread.
  const Records added = sumsOf_.lock();
  const purchasing::PurchaseSums sums = added.get() == &purchases ? sums_ : purchasing::purchaseSums(purchases);
  spent_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.spent));
  paid_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.paid));
  balance_->setText(QStringLiteral("Rs ") + purchasing::listMoney(sums.balance));
}

// Not a coroutine itself: it puts together the question and the request and returns the task of
// deleteRecord, so `number` is needed only until this returns.
QCoro::Task<> PurchasesScreen::deletePurchase(QString number, std::optional<long long> id) {
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Purchase?"),
                                                    .text = QStringLiteral("Delete ") + number + QStringLiteral("?"),
                                                    .routeName = QStringLiteral("delete_purchase")}),
                       .request = [id]() -> QCoro::Task<> {
                         // Throwing inside the request makes a missing id fail the same way as a
                         // refused call, through the task, and no call is sent.
                         if (!id) throw AppError(QStringLiteral("This purchase has no id"));
                         auto deleting = ApiService::deletePurchase(*id);
                         co_await deleting;
                       }});
}
