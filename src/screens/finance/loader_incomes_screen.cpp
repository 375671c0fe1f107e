/*
 * Shows the loader incomes as painted cards under two totals, with a button for a new entry and
 * edit and delete on each card. The base ListPage fetches and holds the records; the constructor
 * hands it the fetch, the list, the row actions and the empty view. The delegate keeps no state
 * and builds a Card from the record at each paint. The rectangle functions place the card and its
 * two buttons from the row's rectangle alone. An action on a row arrives at one handler, which
 * spawns the form or the deletion as a coroutine.
 */
#include "screens/finance/loader_incomes_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/finance/finance_look.h"
#include "screens/finance/loader_income_form_screen.h"
#include "screens/finance/loader_income_logic.h"
#include "services/api_service.h"
#include "ui/confirm_dialog.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/painting.h"

namespace loader_income {
namespace {

// The gap is added to the card's height, so a row is 162 high. Half of it lies above the card and
// half below, which leaves 12 between neighbours.
constexpr int kLoaderCardHeight = 150;
constexpr int kLoaderCardGap = 12;
constexpr int kLoaderSide = 20;

QRect loaderCardRect(const QRect& item) {
  // A row at 0,0 of 400 by 162 gives a card at 20,6 of 360 by 150.
  return item.adjusted(kLoaderSide, kLoaderCardGap / 2, -kLoaderSide, -kLoaderCardGap / 2);
}
QRect loaderDeleteRect(const QRect& item) {
  const QRect card = loaderCardRect(item);
  // QRect::bottom() is the last row of pixels inside, hence the + 1. For a card from y 6 to 155
  // the button covers 110 to 143, with 12 rows free below it.
  return QRect(card.right() - 16 - 34, card.bottom() - 12 - 34 + 1, 34, 34);
}
// Moves the delete button left by its own width and a gap of 8, so a change to that button's place
// carries this one along.
QRect loaderEditRect(const QRect& item) { return loaderDeleteRect(item).translated(-34 - 8, 0); }

// Paints a card from the entry's fields, made for the cards on screen only.
class LoaderCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kLoaderCardHeight + kLoaderCardGap);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // Both are needed to reach the record and the focus state; under another view or model the row
    // stays blank. The return comes before save(), so the painter's saved states stay balanced.
    if (!view || !model) return;
    // A row is not used as a record number directly: recordAt() maps it to the record in the set.
    const Card c = loader_income::card(*model->records(), model->recordAt(index.row()));
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect box = loaderCardRect(option.rect);
    QPainterPath shape;
    // The half pixel inset centres the 1 wide outline on whole pixels. Without it, antialiasing
    // would smear the line over two.
    shape.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(shape, Qt::white);
    p->setPen(QPen(colours::grey200, 1));
    p->drawPath(shape);
    if (view->keyboardOnRow(index.row())) ui::paintFocusRing(*p, QRectF(box), 14);

    const QRect tile(box.left() + 16, box.top() + 16, 44, 44);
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
    // The net is measured first because it is shown whole; the vehicle gets what is left of the
    // row.
    const int netWidth = QFontMetrics(netFont).horizontalAdvance(c.net) + 4;
    const QRect netRect(box.right() - 16 - netWidth, box.top() + 14, netWidth, 26);
    p->setPen(c.netNegative ? colours::red500 : colours::emerald500);
    p->drawText(netRect, Qt::AlignRight | Qt::AlignVCenter, c.net);

    const int left = tile.right() + 14;
    const int right = netRect.left() - 12;
    // Vehicle and trips chip.
    QFont chipFont = ui::fontPx(11.5, 700);
    // The chip's width is taken off before the vehicle is cut, so a long name cannot push the chip
    // into the net. With left 93, right 251 and a chip of 30, the vehicle gets 251 - 93 - 30 - 8 =
    // 120.
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(c.trips) + 14;
    QFont vehicleFont = ui::fontPx(15.5, 700);
    p->setFont(vehicleFont);
    p->setPen(colours::grey900);
    // A long net on a narrow card can leave less than nothing, so the space stops at 0.
    const int vehicleSpace = std::max(0, right - left - chipWidth - 8);
    const QString vehicle = QFontMetrics(vehicleFont).elidedText(c.vehicle, Qt::ElideRight, vehicleSpace);
    // Measures the text after cutting, so the chip follows right behind a short name and does not
    // sit at the end of the space.
    const int vehicleWidth = QFontMetrics(vehicleFont).horizontalAdvance(vehicle);
    p->drawText(QRect(left, box.top() + 14, vehicleSpace, 26), Qt::AlignLeft | Qt::AlignVCenter, vehicle);
    const QRect chip(left + vehicleWidth + 8, box.top() + 18, chipWidth, 18);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0xDB, 0xEA, 0xFE));
    p->drawRoundedRect(chip, 9, 9);
    p->setFont(chipFont);
    p->setPen(QColor(0x1D, 0x4E, 0xD8));
    p->drawText(chip, Qt::AlignCenter, c.trips);

    p->setFont(ui::fontPx(12.5));
    p->setPen(colours::grey500);
    const QRect routeRect(left, box.top() + 40, box.right() - 16 - left, 18);
    p->drawText(routeRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(c.driverRoute, Qt::ElideRight, routeRect.width()));
    const QRect dateRect(left, box.top() + 60, 140, 18);
    p->drawText(dateRect, Qt::AlignLeft | Qt::AlignVCenter, c.date);
    // Must be measured before the font changes below, since the date was drawn in the lighter
    // font. The income then starts 16 after the date's end.
    const int dateWidth = QFontMetrics(p->font()).horizontalAdvance(c.date);
    p->setPen(colours::emerald600);
    p->setFont(ui::fontPx(12.5, 600));
    p->drawText(QRect(left + dateWidth + 16, box.top() + 60, box.right() - 16 - left - dateWidth - 16, 18),
                Qt::AlignLeft | Qt::AlignVCenter, c.income);

    ui::paintThinRowDivider(*p, QRect(box.left() + 16, box.top(), box.width() - 32, 92));

    if (c.partnerSharing) {
      // The chip: a people glyph and "Partner".
      const QString text = QStringLiteral("Partner");
      QFont f = ui::fontPx(12, 600);
      constexpr int kGlyph = 14;
      // The width adds up the parts from left to right: 10 padding, the glyph 14, a gap of 5, the
      // text and 10 padding. Text of 45 makes a pill of 84, and its text starts 29 in.
      const QRect pill(box.left() + 16, box.bottom() - 12 - 28,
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
    // Takes the whole row, not the card, because the rectangle functions work from the row. It
    // comes last so that the buttons lie over the card's white fill.
    view->paintActions(*p, option.rect, index.row());
    p->restore();
  }

};

}  // namespace
}  // namespace loader_income

LoaderIncomesScreen::LoaderIncomesScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("LoaderIncomesScreen"),
                    .title = QStringLiteral("Loader Income"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("loaderLoading"),
                             .failureName = QStringLiteral("loaderError"),
                             .contentName = QStringLiteral("loaderContent"),
                             .failure = Failure::Retry,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(0, 16, 0, 0),
                             .spacing = 8}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchLoaderIncomes(loader_income::entryFields()); },
           QStringLiteral("loader incomes load"));
  // Needs the fetch set above, so the two calls must keep this order.
  startLoading();

  summary_ = new QWidget(content());
  auto* summaryRow = new QHBoxLayout(summary_);
  summaryRow->setContentsMargins(20, 0, 20, 0);
  summaryRow->setSpacing(14);
  // The object names given to the two cards are how showSummary() finds them again; change them in
  // both places. Equal stretch keeps the cards equally wide.
  summaryRow->addWidget(finance_look::summaryCard(QStringLiteral("Total Income"), colours::emerald500,
                                                  QStringLiteral("trending_up"), QStringLiteral("loaderTotalIncome"), summary_), 1);
  summaryRow->addWidget(finance_look::summaryCard(QStringLiteral("Net Profit"), colours::indigo600, QStringLiteral("wallet"),
                                                  QStringLiteral("loaderTotalNet"), summary_), 1);
  header()->addWidget(summary_);

  ui::RecordListView* list = addList({.name = QStringLiteral("loaderList"),
                                      .accessibleName = QStringLiteral("Loader income entries"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            // Uses the same Card as the delegate, so what is read
                                            // aloud agrees with what is painted.
                                            return loader_income::cardSaid(loader_income::card(set, record));
                                          },
                                      .delegate = new loader_income::LoaderCardDelegate()});
  // Each action is read with the entry it acts on: its vehicle and date.
  list->setRowActions(
      [this](int row) {
        // Built anew from the row asked for, so the spoken names follow the list's current
        // records.
        const loader_income::Card c = loader_income::card(*listModel()->records(), listModel()->recordAt(row));
        const QString entry = c.vehicle + QStringLiteral(", ") + c.date;
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("edit"), QColor(0x1D, 0x4E, 0xD8), QStringLiteral("Edit ") + entry, QStringLiteral("Edit")},
            {kDeleteAction, QStringLiteral("delete_outline"), colours::red500, QStringLiteral("Delete ") + entry,
             QStringLiteral("Delete")}};
      },
      [](const QRect& item, int, int index) {
        // Whatever is not the edit action gets the delete rectangle, so a third action would need
        // a place of its own here.
        return index == kEditAction ? loader_income::loaderEditRect(item) : loader_income::loaderDeleteRect(item);
      });
  list->setDefaultAction(kEditAction);
  onRowAction([this](const Records& records, size_t record, int action) {
    if (action == kEditAction) {
      // The form takes the entry by value and so works on its own copy, whatever happens to the
      // list while it is open.
      spawn(openForm(showLoaderIncomeForm(this, records->json(record))), QStringLiteral("loader income form"));
    } else {
      spawn(deleteEntry(records->json(record)), QStringLiteral("loader income delete"));
    }
  });
  // The empty view lies over the list, which stays shown so that it can be pulled to refresh.
  list->setEmptyView(finance_look::emptyListView(QStringLiteral("loaderEmpty"), QStringLiteral("local_shipping"),
                                                 QStringLiteral("No loader income yet"),
                                                 QStringLiteral("Tap \"New Entry\" to record one"), content()));
  enablePullToRefresh();

  QPushButton* newEntry = finance_look::floatingExtendedButton(this, QStringLiteral("New Entry"));
  newEntry->setObjectName(QStringLiteral("loaderNew"));
  connect(newEntry, &QPushButton::clicked, this, [this] {
    // No entry means a new one: the form then starts from today's date and the defaults.
    spawn(openForm(showLoaderIncomeForm(this, std::nullopt)), QStringLiteral("loader income form"));
  });
  setFloatingButton(newEntry);
}

void LoaderIncomesScreen::showSummary(const RecordSet& entries, int) {
  // Both totals are worked out afresh from the set passed in, so no running sum has to be kept in
  // step when entries change. An empty set shows 0 in both.
  finance_look::setSummaryCardValue(summary_, QStringLiteral("loaderTotalIncome"),
                                    loader_income::moneyText(loader_income::totalIncome(entries)));
  finance_look::setSummaryCardValue(summary_, QStringLiteral("loaderTotalNet"),
                                    loader_income::moneyText(loader_income::totalNet(entries)));
}

void LoaderIncomesScreen::keyPressEvent(QKeyEvent* event) {
  // Delete on the current card deletes it (the list leaves the key to its page).
  const QModelIndex current = listView()->currentIndex();
  // The keypad flag is masked out so that the keypad's Delete works too. With Ctrl, Shift or Alt
  // held the key is not plain and goes to the base class.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && event->key() == Qt::Key_Delete && listView()->hasFocus() && current.isValid()) {
    // Goes through the list's own action, so the key takes the same path as the card's delete
    // button, question included.
    listView()->trigger(current.row(), kDeleteAction);
    event->accept();
    return;
  }
  ui::ListPage::keyPressEvent(event);
}



// Not a coroutine itself: it reads the date and the id at once and returns the task of
// deleteRecord(). The entry is gone when this function returns, so the request must hold its own
// copy of the id and not refer to the entry.
QCoro::Task<> LoaderIncomesScreen::deleteEntry(Json entry) {
  const QString date = loader_income::dateText(json_read::member(entry, "income_date"));
  const auto id = json_read::readId(entry, "id");
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Loader Income?"),
                                                    .text = QStringLiteral("Delete entry from ") + date + QStringLiteral("?"),
                                                    .filledRed = true,
                                                    .name = QStringLiteral("deleteDialog")}),
                       .request = [id]() -> QCoro::Task<> {
                         // An entry without a readable id fails inside the request, so it is
                         // reported like a refused deletion and nothing is sent to the server.
                         if (!id) throw AppError(QStringLiteral("Failed to delete loader income"));
                         auto deleting = ApiService::deleteLoaderIncome(*id);
                         co_await deleting;
                       }});
}
