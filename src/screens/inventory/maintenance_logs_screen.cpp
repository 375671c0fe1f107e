/*
 * Shows the maintenance entries as painted cards under a banner with their total cost, and opens
 * the form or deletes an entry from a card's buttons. The constructor sets the fetch and starts
 * it, then builds the banner and the list; showSummary() later writes the total of the records it
 * is handed. cardHeight() is the shared measure: the size hint, the painting and the placing of
 * the buttons take the card's height from it, so they stay in step. The painted and the spoken
 * text both come from maintenanceCardText().
 */
#include "screens/inventory/maintenance_logs_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "core/app_error.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "screens/inventory/maintenance_log_form_screen.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/confirm_dialog.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"

// The painted cards (named, not anonymous: the pages of this folder are built in one unit).
namespace log_cards {

const QColor kMaintenanceAmber = colours::amber500;
const QColor kCostAmber = colours::amber600;

// One entry's card: the row (tile, item and day, cost), the notes box when there are notes, and
// the Edit and Delete buttons at the bottom right; 10 pixels between cards.
constexpr int kPad = 14;
constexpr int kTop = 12;
constexpr int kTile = 42;
constexpr int kButton = 34;
constexpr int kCardGap = 10;
// Without notes: 12 above the tile, the tile's 42, a gap of 8, the buttons' 34 and 8 below them,
// 104 in all. buttonRect() and paint() repeat these gaps of 8 as plain numbers, so a change here
// has to be made there too.
constexpr int kCardPlain = kTop + kTile + 8 + kButton + 8;
// The note box goes between the tile and the buttons; the extra 8 is the gap that separates it
// from the buttons.
constexpr int kCardWithNotes = kCardPlain + inventory_ui::kNoteBoxHeight + 8;

// Null and empty notes both count as none. This test sets the height while paint() goes by the
// card text's notes, so the two have to agree: a box painted on a plain card would run into the
// buttons.
bool hasNotes(const RecordSet& logs, size_t record) {
  const RecordSet::Value notes = logs.value(record, inventory_logic::LogNotes);
  return !notes.isNull() && !notes.text.empty();
}

// Without a model the plain height is returned, which covers a failed cast in sizeHint(). A row is
// a place in the list and has to go through recordAt() before it can index the records.
int cardHeight(const ui::RecordListModel* model, int row) {
  return model && hasNotes(*model->records(), model->recordAt(row)) ? kCardWithNotes : kCardPlain;
}

// The buttons at the bottom right of the card, Edit (index 0) left of Delete (index 1).
QRect buttonRect(const QRect& item, int height, int index) {
  // QRect::right() is the last pixel inside, hence the + 1 below. For an item at x 0 and 360 wide,
  // right is 345: Delete covers 312 to 345 and Edit, 42 further left, 270 to 303, with 8 pixels
  // between them.
  const int right = item.right() - kPad;
  // Measured from the card's height and not from the item's bottom, because a row is kCardGap
  // taller than its card. A plain card of 104 puts the buttons at 62, which is 8 below the tile.
  const int top = item.top() + height - 8 - kButton;
  return QRect(right - kButton + 1 - (1 - index) * (kButton + 8), top, kButton, kButton);
}

// Paints a card from the entry's fields, made for the rows on screen only.
class LogCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The row is the card plus the gap under it, 114 for a plain card; paint() leaves those last 10
  // pixels empty.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), cardHeight(qobject_cast<const ui::RecordListModel*>(index.model()), index.row()) + kCardGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // The card needs the keyboard state and actions of this view class and the records of this
    // model class, so with other types nothing is drawn.
    if (!view || !model) return;
    const inventory_logic::MaintenanceCardText t =
        inventory_logic::maintenanceCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    // The painter is shared with whatever is drawn next, so the hint and other changes made here
    // are undone by restore() at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight(model, index.row()));
    ui::paintCard(p, card, 12, view->keyboardOnRow(index.row()));
    const QRect tile(card.left() + kPad, card.top() + kTop, kTile, kTile);
    ui::paintIconTile(p, tile, QStringLiteral("build"), kMaintenanceAmber, 0.12, 20, 10);

    // At the right the cost, never wider than a third of the card.
    const QFont costFont = ui::fontPx(16, 700);
    const int right = card.right() - kPad;
    // The 2 pixels are slack on the measured text. On a card 360 wide, a cost measuring 75 gets
    // 77, while one measuring 130 is held to 120 and elided.
    const int costWidth = std::min(card.width() / 3, QFontMetrics(costFont).horizontalAdvance(t.cost) + 2);
    ui::paintElided(p, QRect(right - costWidth + 1, card.top() + kTop, costWidth, 22), t.cost, costFont, kCostAmber,
                    Qt::AlignRight);
    // Beside the tile the item's name, one line, and the day under it.
    const int left = tile.right() + 1 + 12;
    // What remains between the tile and the cost, less a gap of 12. With a card 360 wide and a
    // cost of 80, left is 68 and width 186, so the text ends at 253 and the cost starts at 266. A
    // very narrow card gives 0 instead of a negative width.
    const int width = std::max(0, right - costWidth - 12 - left + 1);
    ui::paintElided(p, QRect(left, card.top() + kTop + 1, width, 20), t.item, ui::fontPx(15, 700), colours::grey900);
    ui::paintElided(p, QRect(left, card.top() + kTop + 24, width, 16), t.date, ui::fontPx(12), colours::grey400);

    if (!t.notes.isEmpty()) {
      // The box starts 8 below the tile and ends 8 above the buttons, the room that kCardWithNotes
      // adds.
      inventory_ui::paintNoteBox(p, QRect(card.left() + kPad, tile.bottom() + 1 + 8, card.width() - 2 * kPad,
                                          inventory_ui::kNoteBoxHeight),
                                 t.notes);
    }
    // Takes the whole row's rectangle, gap included, and not the card's.
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

}  // namespace log_cards

// The card helpers are brought in by a using directive inside the constructor, so names such as
// kPad and cardHeight() do not meet their namesakes from other pages in the same unit.
MaintenanceLogsScreen::MaintenanceLogsScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("MaintenanceLogsScreen"),
                    .title = QStringLiteral("Maintenance Logs"),
                    .bar = Bar::Title,
                    .body = {.loadingName = QStringLiteral("maintenanceLoading"),
                             .failureName = QStringLiteral("maintenanceError"),
                             .contentName = QStringLiteral("maintenanceContent"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 10}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchMaintenanceLogs(inventory_logic::maintenanceFields()); },
           QStringLiteral("maintenance logs load"));
  // Needs the fetch set above. showSummary() writes to total_, which is created further down, so a
  // reply must not be handled before the constructor has got there.
  startLoading();

  using namespace log_cards;
  // The banner: the total of every cost. The label gives way before the figure does.
  auto* banner = new QWidget(content());
  banner->setObjectName(QStringLiteral("maintenanceBanner"));
  // Lets a plain QWidget paint the background and border of its style sheet.
  banner->setAttribute(Qt::WA_StyledBackground);
  // The selector by object name keeps the border and tint off the labels inside. The fourth figure
  // of rgba runs to 255, so 26 is about a tenth and 51 a fifth.
  banner->setStyleSheet(QStringLiteral("#maintenanceBanner { background: rgba(245,158,11,26); border: 1px solid rgba(245,158,11,51);"
                                       " border-radius: 12px; }"));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  auto* glyph = new QLabel(banner);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("build"), kMaintenanceAmber, 20));
  row->addWidget(glyph);
  auto* label = new ui::ElidedLabel(QStringLiteral("Total Maintenance Cost"), banner);
  label->setObjectName(QStringLiteral("maintenanceTotalLabel"));
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600; border: none;").arg(ui::hex(colours::amber700)));
  // The stretch gives the label all spare width, which pushes the figure to the right edge.
  row->addWidget(label, 1);
  // Stays empty until showSummary() has records to add up.
  total_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 16px; font-weight: 700; border: none;").arg(ui::hex(colours::grey900)), banner);
  total_->setObjectName(QStringLiteral("maintenanceTotal"));
  total_->setAccessibleDescription(QStringLiteral("Total Maintenance Cost"));
  row->addWidget(total_);
  header()->addWidget(banner);

  // Cards with notes are taller: the rows are laid out a batch at a time, so that a long history
  // never holds the window.
  ui::RecordListView* list = addList({.name = QStringLiteral("maintenanceList"),
                                      .accessibleName = QStringLiteral("Maintenance Logs"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            // The same text that the delegate paints, so what is
                                            // said of a row matches what it shows.
                                            return inventory_logic::maintenanceCardSaid(
                                                inventory_logic::maintenanceCardText(set, record));
                                          },
                                      .delegate = new LogCardDelegate(),
                                      .layout = Layout::VaryingColumn});
  list->setRowActions(
      [this](int row) {
        const QString record = inventory_logic::maintenanceRecordName(
            inventory_logic::maintenanceCardText(*listModel()->records(), listModel()->recordAt(row)));
        // Edit comes first and Delete second, matching the action values 0 and 1 and the index
        // that buttonRect() uses to place them.
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("edit"), colours::blue500, QStringLiteral("Edit ") + record,
             QStringLiteral("Edit")},
            {kDeleteAction, QStringLiteral("delete_outline"), colours::red500,
             QStringLiteral("Delete ") + record, QStringLiteral("Delete")}};
      },
      [this](const QRect& item, int row, int index) { return buttonRect(item, cardHeight(listModel(), row), index); });
  onRowAction([this](const Records& records, size_t record, int action) {
    if (action == kEditAction) {
      // The form gets the entry's whole record as Json, while deletion needs the id alone.
      openLogForm(records->json(record));
    } else {
      spawn(deleteLog(records->id(record, inventory_logic::LogId)), QStringLiteral("log delete"));
    }
  });
  list->setEmptyView(inventory_ui::listEmptyState(QStringLiteral("maintenanceEmpty"), QStringLiteral("construction"),
                                                  QStringLiteral("No maintenance logs yet"), colours::grey500,
                                                  QStringLiteral("Tap \"New Log\" to record one")));
  enablePullToRefresh();

  auto* newButton =
      inventory_ui::floatingButton(QStringLiteral("New Log"), QStringLiteral("add"), QStringLiteral("@primary"), this);
  newButton->setObjectName(QStringLiteral("newLogButton"));
  connect(newButton, &QPushButton::clicked, this, [this] { openLogForm(std::nullopt); });
  // Scrolled to the end, the last card stands clear of the floating buttons in the corner.
  setFloatingButton(newButton, inventory_ui::kFloatingPlace);
}

double MaintenanceLogsScreen::totalCost() const { return inventory_logic::totalCost(*records()); }

void MaintenanceLogsScreen::showSummary(const RecordSet& logs, int) {
  total_->setText(inventory_logic::rupees(inventory_logic::totalCost(logs)));
}

// Without an entry the form opens for a new one; with one it opens to edit it. The task is handed
// to spawn() because this is a plain function that cannot await it.
void MaintenanceLogsScreen::openLogForm(std::optional<Json> existing) {
  auto opening = openForm(new MaintenanceLogFormScreen(std::move(existing)));
  spawn(std::move(opening), QStringLiteral("log form"));
}

// Not a coroutine itself: it puts the question and the request together and returns the task of
// deleteRecord(), which the caller has to run.
QCoro::Task<> MaintenanceLogsScreen::deleteLog(std::optional<long long> id) {
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Log?"),
                                                    .text = QStringLiteral("This cannot be undone."),
                                                    .name = QStringLiteral("deleteLog")}),
                       .request = [id]() -> QCoro::Task<> {
                         // An entry whose id is missing does not reach the service; the throw ends
                         // the request as failed, with this text.
                         if (!id) throw AppError(QStringLiteral("Failed to delete maintenance log"));
                         auto deleting = ApiService::deleteMaintenanceLog(*id);
                         co_await deleting;
                       },
                       .failedLook = {.background = colours::materialRed500}});
}
