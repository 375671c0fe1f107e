/*
 * Shows the savings entries as painted cards and adds new ones through a bottom sheet. The list
 * page fetches the records, and the delegate turns each into an entry row just before painting it.
 * The add button starts a coroutine that pushes the sheet and waits for its result; only a stored
 * entry causes a reload. Inside the sheet, the chosen type and the sending flag live in shared
 * pointers, because the handlers that use them run long after the function that built the sheet
 * has returned.
 */
#include "screens/finance/savings_account_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/finance/finance_look.h"
#include "screens/finance/savings_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/app_keys.h"
#include "ui/choice_group.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace savings {
namespace {

// A row is the card plus the gap, 76 + 10 = 86 pixels. The painter takes half the gap off the top
// and half off the bottom, so these two values must be used together in sizeHint and paint.
constexpr int kCardHeight = 76;
constexpr int kCardGap = 10;

// Paints one entry as a white card: the arrow, the amount over the date and balance, the type.
class EntryCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kCardHeight + kCardGap);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // Only a RecordListModel can give the records behind a row; with another model the row stays
    // blank.
    if (!model) return;
    // The view's row is turned into a record number by recordAt; the row itself must not be used
    // to index the records.
    const EntryRow row = entryRow(*model->records(), model->recordAt(index.row()));
    // The painter is shared with the rest of the view, so pen, brush, font and hints are put back
    // by the restore at the end. A return added between the two would have to restore as well.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(16, kCardGap / 2, -16, -kCardGap / 2);
    QPainterPath shape;
    // The half-pixel inset puts the middle of the one-pixel outline on pixel centres, which keeps
    // its straight edges sharp under antialiasing.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(shape, Qt::white);
    p->setPen(QPen(colours::grey200, 1));
    p->drawPath(shape);
    if (ui::keyboardOn(option)) ui::paintFocusRing(*p, QRectF(card), 12);

    const QColor arrowColour = row.deposit ? colours::emerald500 : colours::red500;
    const QRect badge(card.left() + 16, card.center().y() - 20, 40, 40);
    QColor tint = arrowColour;
    // The badge uses the arrow's own colour at 12 percent opacity, so the two stay matched when
    // the colour changes.
    tint.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawEllipse(badge);
    const QPixmap arrow = ui::iconPixmap(row.deposit ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_upward"),
                                         arrowColour, 22);
    // 11 is half the 22-pixel icon, which centres it in the badge.
    p->drawPixmap(badge.center().x() - 11, badge.center().y() - 11, arrow);

    const QString& type = row.typeLabel;
    QFont typeFont = ui::fontPx(12, 700);
    // The type label is measured first because the title and subtitle get what it leaves. The
    // extra 8 pixels are the space between them; an empty label takes no width at all.
    const int typeWidth = type.isEmpty() ? 0 : QFontMetrics(typeFont).horizontalAdvance(type) + 8;
    const int textLeft = badge.right() + 14;
    // In a 400-pixel row starting at 0 the card spans 16 to 383, the badge ends at 71 and the text
    // starts at 85. A type width of 58 ends the text at 309, leaving 224 pixels; longer text is
    // cut with an ellipsis.
    const int textRight = card.right() - 16 - typeWidth;
    const QRect titleRect(textLeft, card.top() + 14, textRight - textLeft, 24);
    const QRect subRect(textLeft, card.top() + 40, textRight - textLeft, 20);
    p->setFont(ui::fontPx(16, 700));
    p->setPen(colours::grey900);
    p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(row.title, Qt::ElideRight, titleRect.width()));
    p->setFont(ui::fontPx(12.5));
    p->setPen(colours::grey500);
    p->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(row.subtitle, Qt::ElideRight, subRect.width()));
    if (!type.isEmpty()) {
      p->setFont(typeFont);
      p->setPen(colours::grey700);
      // The rectangle includes the 8 spare pixels, and right alignment leaves them on the side
      // facing the title.
      p->drawText(QRect(card.right() - 16 - typeWidth, card.top(), typeWidth, card.height()),
                  Qt::AlignRight | Qt::AlignVCenter, type);
    }
    p->restore();
  }
};

}  // namespace
}  // namespace savings

SavingsAccountScreen::SavingsAccountScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("SavingsAccountScreen"),
                    .title = QStringLiteral("Savings Account"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("savingsLoading"),
                             .failureName = QStringLiteral("savingsMessage"),
                             .failure = Failure::PlainText,
                             .failureText = FailureText::ErrorPrefix,
                             .emptyText = QStringLiteral("No savings entries")}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchSavingsAccount(savings::entryFields()); }, QStringLiteral("savings load"));
  // Must come after setFetch, which supplies the request that loading sends.
  startLoading();

  // The spoken description and the painted card both start from entryRow, so a change to the row's
  // texts reaches both.
  addList({.name = QStringLiteral("savingsList"),
           .accessibleName = QStringLiteral("Savings entries"),
           .describe = [](const RecordSet& set,
                          size_t record) { return savings::entrySaid(savings::entryRow(set, record)); },
           .delegate = new savings::EntryCardDelegate()});
  // Room above the first card.
  listView()->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-top: 8px; }"));

  QPushButton* add = finance_look::floatingAddButton(this, QStringLiteral("Add savings entry"));
  add->setObjectName(QStringLiteral("savingsAdd"));
  connect(add, &QPushButton::clicked, this, [this] { spawn(showAddEntrySheet(), QStringLiteral("savings sheet")); });
  setFloatingButton(add);
}

// Lets a caller wait until the load has finished, where the constructor only starts one.
QCoro::Task<> SavingsAccountScreen::loadEntries() {
  auto loading = load();
  co_await loading;
}

QCoro::Task<> SavingsAccountScreen::showAddEntrySheet() {
  // A second press while a sheet is up ends here, so sheets cannot pile up.
  if (sheetOpen_) co_return;
  QPointer<SavingsAccountScreen> self(this);
  sheetOpen_ = true;
  auto showing = showSavingsEntrySheet(this);
  const bool stored = co_await showing;
  // The screen may be destroyed while the sheet is open. The pointer is then null, and touching
  // sheetOpen_ or calling load would use a dead object.
  if (!self) co_return;
  sheetOpen_ = false;
  // A cancelled sheet changed nothing, so the list is kept without another request.
  if (stored) {
    auto reloading = load();
    co_await reloading;
  }
}

// --- The add-entry sheet ---------------------------------------------------------------------

namespace {

// A scroll area as tall as its content wants, so the sheet opens at its full height and only
// scrolls when the page area is shorter.
class SavingsSheetScroll : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  // Adds the frame's width twice, for the top and bottom edges. Without a content widget the
  // ordinary hint is used.
  QSize sizeHint() const override {
    return widget() ? widget()->sizeHint() + QSize(0, 2 * frameWidth()) : QScrollArea::sizeHint();
  }
};

// What one type choice needs: `value` is what goes into the draft, `label` is what the user reads,
// and `name` is the button's object name.
struct SavingsTypeTile {
  QString value;
  QString label;
  QColor colour;
  QString icon;
  QString name;
};

// The sheet creates its buttons in this order and later styles button i from entry i.
const SavingsTypeTile kSavingsTiles[] = {
    {savings::kDeposit, QStringLiteral("Deposit"), colours::emerald500, QStringLiteral("arrow_downward"),
     QStringLiteral("savingsTypeDeposit")},
    {savings::kWithdrawal, QStringLiteral("Withdraw"), colours::red500, QStringLiteral("arrow_upward"),
     QStringLiteral("savingsTypeWithdrawal")},
    {savings::kPurchase, QStringLiteral("Purchase"), colours::amber500, QStringLiteral("shopping_cart"),
     QStringLiteral("savingsTypePurchase")},
};

// One tile of the type choice: tinted and framed in its colour when chosen, grey otherwise.
void styleSavingsTile(QToolButton* tile, const SavingsTypeTile& t, bool selected) {
  QColor tint = t.colour;
  tint.setAlphaF(0.10);
  const QColor fg = selected ? t.colour : colours::grey400;
  tile->setIcon(ui::icon(t.icon, fg, 22));
  // The whole style sheet is replaced each time, so nothing of the former state lingers. The tint
  // is written with its alpha included, since the plain colour name would drop it and give a solid
  // background.
  tile->setStyleSheet(
      selected ? QStringLiteral("QToolButton { background: %1; border: 1.5px solid %2; border-radius: 12px; color: %2;"
                                " font-weight: 700; font-size: 13px; padding: 10px; }"
                                "QToolButton:focus { border: 2px solid %3; }")
                     .arg(tint.name(QColor::HexArgb), t.colour.name(), ui::hex(colours::grey900))
               : QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 12px;"
                                " color: %3; font-weight: 600; font-size: 13px; padding: 10px; }"
                                "QToolButton:focus { border: 2px solid %4; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200), ui::hex(colours::grey400), ui::hex(colours::grey900)));
}

// Puts a frameless field in a rounded box, after an optional icon and prefix. The style is bound
// to the box's object name, so the border and background do not spread to the labels and field
// inside.
QWidget* boxedField(QWidget* field, QWidget* parent, const QString& prefix = {}, const QString& glyph = {}) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("savingsFieldBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#savingsFieldBox { background: %1; border: 1px solid %2; border-radius: 12px; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 6, 14, 6);
  row->setSpacing(8);
  if (!glyph.isEmpty()) {
    auto* icon = new QLabel(box);
    icon->setPixmap(ui::iconPixmap(glyph, colours::grey500, 18));
    row->addWidget(icon);
  }
  if (!prefix.isEmpty()) {
    row->addWidget(ui::plainLabel(prefix, QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey500)), box));
  }
  // Adding the field to this layout makes the box its parent, whatever parent it was created with.
  // It takes all the width the icon and prefix leave.
  row->addWidget(field, 1);
  return box;
}

}  // namespace

// The entry sheet, built by a plain function so that the coroutine below, which shows it, holds
// nothing of the building; `amountField` is where the amount field is written.
static std::unique_ptr<ui::SheetRoute> savingsEntryRoute(QLineEdit** amountField) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("savingsEntrySheet"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new SavingsSheetScroll(sheet);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* panel = new QWidget(scroll);
  panel->setObjectName(QStringLiteral("savingsSheetPanel"));
  // Bound to the panel's name so that the white background is not inherited by the fields and
  // buttons on it.
  panel->setStyleSheet(QStringLiteral("#savingsSheetPanel { background: white; }"));
  scroll->setWidget(panel);
  outer->addWidget(scroll);

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(28, 12, 28, 24);
  column->setSpacing(8);

  auto* handle = new QWidget(panel);
  handle->setFixedSize(40, 4);
  handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(ui::hex(colours::grey300)));
  column->addWidget(handle, 0, Qt::AlignHCenter);
  column->addSpacing(10);

  auto* header = new QHBoxLayout();
  header->setSpacing(14);
  header->addWidget(ui::gradientIconTile(QStringLiteral("savings"), 48, panel));
  auto* headings = new QVBoxLayout();
  headings->setSpacing(2);
  headings->addWidget(ui::plainLabel(QStringLiteral("Add Savings Entry"),
                                     QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(ui::hex(colours::grey900)), panel));
  headings->addWidget(ui::plainLabel(QStringLiteral("Record a new transaction"),
                                     QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey500)), panel));
  header->addLayout(headings, 1);
  column->addLayout(header);
  column->addSpacing(14);

  // Shared by the tile and save handlers, which outlive this function; a plain local captured by
  // reference would dangle. Deposit is the starting choice.
  auto type = std::make_shared<QString>(savings::kDeposit);
  column->addWidget(finance_look::fieldCaption(QStringLiteral("TRANSACTION TYPE"), panel));
  auto* tiles = new QHBoxLayout();
  tiles->setSpacing(10);
  QList<QToolButton*> tileButtons;
  auto* types = new ui::ChoiceGroup(panel);
  for (const SavingsTypeTile& t : kSavingsTiles) {
    auto* tile = new QToolButton(panel);
    tile->setObjectName(t.name);
    tile->setText(t.label);
    tile->setAccessibleName(t.label);
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tile->setIconSize(QSize(22, 22));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    types->add(tile, t.value);
    tiles->addWidget(tile, 1);
    tileButtons << tile;
  }
  // Brings the choice group and the look of the tiles in line with the current type. The buttons
  // were collected in the loop over kSavingsTiles, so equal indexes mean the same type.
  const auto refreshTiles = [tileButtons, type, types] {
    types->select(*type);
    for (int i = 0; i < tileButtons.size(); ++i) {
      styleSavingsTile(tileButtons[i], kSavingsTiles[i], kSavingsTiles[i].value == *type);
    }
  };
  // The new value has to be stored before the refresh, which reads it to decide which tile is
  // coloured.
  QObject::connect(types, &ui::ChoiceGroup::chosen, sheet, [type, refreshTiles](const QString& value) {
    *type = value;
    refreshTiles();
  });
  // Without this first call the tiles would have no icon or style until one was chosen.
  refreshTiles();
  column->addLayout(tiles);
  column->addSpacing(10);

  column->addWidget(finance_look::fieldCaption(QStringLiteral("AMOUNT"), panel));
  auto* amount = new QLineEdit(panel);
  amount->setObjectName(QStringLiteral("savingsAmount"));
  amount->setAccessibleName(QStringLiteral("Amount"));
  amount->setPlaceholderText(QStringLiteral("0"));
  amount->setFrame(false);
  amount->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 22px; font-weight: 700; color: %1; }").arg(ui::hex(colours::grey900)));
  column->addWidget(boxedField(amount, panel, QStringLiteral("Rs ")));
  column->addSpacing(6);

  column->addWidget(finance_look::fieldCaption(QStringLiteral("DATE"), panel));
  auto* date = new QLineEdit(panel);
  date->setObjectName(QStringLiteral("savingsDate"));
  date->setAccessibleName(QStringLiteral("Date"));
  date->setFrame(false);
  date->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 15px; color: %1; padding: 4px 0; }").arg(ui::hex(colours::grey900)));
  // Today's date is only a preset taken from the app's clock; the field stays editable and its
  // text is checked on saving.
  date->setText(savings::presetDate(Clock::instance().now().date()));
  column->addWidget(boxedField(date, panel, {}, QStringLiteral("calendar")));
  column->addSpacing(6);

  column->addWidget(finance_look::fieldCaption(QStringLiteral("NOTE (OPTIONAL)"), panel));
  auto* note = new QPlainTextEdit(panel);
  note->setObjectName(QStringLiteral("savingsNote"));
  note->setAccessibleName(QStringLiteral("Note"));
  note->setPlaceholderText(QStringLiteral("Add a note..."));
  // By default Tab types a tab character in this widget, which would hold keyboard users in the
  // note.
  note->setTabChangesFocus(true);
  note->setFrameShape(QFrame::NoFrame);
  note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; font-size: 14px; color: %1; }").arg(ui::hex(colours::grey900)));
  // Room for two lines of text and 14 pixels of margin: a line spacing of 17 gives 48.
  note->setFixedHeight(note->fontMetrics().lineSpacing() * 2 + 14);
  column->addWidget(boxedField(note, panel));

  auto* error = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::red600)), panel);
  error->setObjectName(QStringLiteral("savingsSheetError"));
  error->setWordWrap(true);
  // A hidden label takes no room in the column; a failed check fills and shows it.
  error->hide();
  column->addWidget(error);
  column->addSpacing(12);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, panel);
  cancel->setObjectName(QStringLiteral("savingsCancel"));
  cancel->setMinimumHeight(48);
  buttons->addWidget(cancel, 1);
  auto* save = ui::makeButton(QStringLiteral("Save Entry"), ui::ButtonVariant::Raised, panel);
  save->setObjectName(QStringLiteral("savingsSave"));
  save->setMinimumHeight(48);
  save->setIcon(ui::icon(QStringLiteral("check"), Qt::white, 18));
  ui::setThemedStyleSheet(save, QStringLiteral("QPushButton { background-color: @primary; color: white; border-radius: 12px; font-weight: 700; }"
                                     "QPushButton:disabled { background-color: @primaryLight; }"));
  buttons->addWidget(save, 2);
  column->addLayout(buttons);
  column->addStretch(1);

  // The sending state: while a save is on its way nothing closes the sheet and Save is off.
  auto sending = std::make_shared<bool>(false);
  ui::setFormKeys(sheet, save, cancel);
  QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet, sending] {
    if (!*sending) ui::closeCurrentRoute(sheet);
  });
  // Copies the widget pointers and the shared pointers, so the handler works on the same type and
  // sending flag as the rest of the sheet. It runs in three steps: check the fields, lock the
  // sheet, send.
  QObject::connect(save, &QPushButton::clicked, sheet, [=] {
    if (*sending) return;
    savings::Draft draft;
    draft.date = date->text();
    draft.type = *type;
    draft.amount = amount->text();
    draft.note = note->toPlainText();
    auto checked = savings::checkDraft(draft);
    // A string in the result is the message to show. The sheet stays open with its texts, and
    // nothing is sent.
    if (const QString* message = std::get_if<QString>(&checked)) {
      error->setText(*message);
      error->show();
      return;
    }
    error->hide();
    const savings::Entry entry = std::get<savings::Entry>(checked);
    *sending = true;
    // The flag set just above stops repeated saves and closing, and the disabled buttons show that
    // to the user.
    save->setEnabled(false);
    cancel->setEnabled(false);
    save->setText(QStringLiteral("Saving..."));
    ui::ButtonSpinner::of(save)->setBusy(true);
    QPointer<QWidget> guard(sheet);
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the end of
    // this statement, while the request is still running.
    spawn([](savings::Entry e, QPointer<QWidget> guard, std::shared_ptr<bool> sending, QPushButton* save,
             QPushButton* cancel) -> QCoro::Task<> {
      try {
        auto saving = ApiService::storeSavingsAccount(e.date, e.type, e.amount, e.note);
        co_await saving;
        // The buttons are children of the sheet, so this one test covers them too. If the sheet is
        // gone, there is no route left to close.
        if (!guard) co_return;
        // The true given here becomes the result that showSavingsEntrySheet waits for, and in turn
        // makes the screen reload.
        ui::Navigator::closeRouteOf(guard, true);
      } catch (const std::exception& failure) {
        // Comes before the guard test, so that a failed save is reported even when the sheet no
        // longer exists.
        ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(failure));
        if (!guard) co_return;
        *sending = false;
        // Undoes the locking step by step. The typed texts were never cleared, so the user can
        // press Save again.
        save->setEnabled(true);
        cancel->setEnabled(true);
        save->setText(QStringLiteral("Save Entry"));
        ui::ButtonSpinner::of(save)->setBusy(false);
      }
    }(entry, guard, sending, save, cancel),
          QStringLiteral("savings save"));
  });
  // Enter in the amount or date acts as a press of Save, and click does nothing while that button
  // is disabled. The note is left out because Enter starts a new line there.
  QObject::connect(amount, &QLineEdit::returnPressed, save, &QPushButton::click);
  QObject::connect(date, &QLineEdit::returnPressed, save, &QPushButton::click);

  auto route = std::make_unique<ui::SheetRoute>(sheet, ui::SheetOptions{.maxWidth = 640, .topRadius = 24});
  route->setName(QStringLiteral("savings_entry_sheet"));
  // The flag is read each time the route is asked, so leaving is refused while a save runs and
  // allowed again after a failure.
  route->setCanPop([sending] { return !*sending; });
  *amountField = amount;
  return route;
}

// Completes with true only when the sheet closed with a confirmed result. Without a navigator for
// `context` no sheet is shown, and the answer is false, just as after a cancel.
QCoro::Task<bool> showSavingsEntrySheet(QWidget* context) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return false;
  QLineEdit* amount = nullptr;
  auto showing = nav->push(savingsEntryRoute(&amount));
  // The route is fully built before push is called, so `amount` is set by now. Focus is given
  // before the wait, which lasts until the sheet closes.
  amount->setFocus();
  const QVariant result = co_await showing;
  co_return ui::isConfirmed(result);
}
