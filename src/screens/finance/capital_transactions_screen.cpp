/*
 * Shows one partner's capital transactions as painted cards under three totals, and books new ones
 * through a form. A load reads partners and transactions side by side; a worker sorts and sums the
 * rows, and only when both lists are in does the screen keep the partners and totals and hand the
 * order to the list. The partners kept from that load are what the form offers, so it makes no
 * request of its own for them. In the form, setType and setDate change a value together with the
 * widget that shows it, and save checks, sends and closes. After each wait a coroutine tests its
 * QPointer before it touches the object again.
 */
#include "screens/finance/capital_transactions_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <memory>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/finance/partners_logic.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/choice_group.h"
#include "ui/colours.h"
#include "ui/flow_layout.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/pickers.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"


namespace {

// The alpha counts from 0 to 255, as style sheets take it for a whole number: the 38 given for a
// chosen chip is about 15 per cent.
QString capitalRgba(const QColor& c, int alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// One transaction card: 62 pixels, 80 with its note line, and a gap of 10 below it.
constexpr int kCardGap = 10;
// The heights follow from the lines that paint places: without a note the date ends 31 + 17 = 48
// pixels down, leaving 14 of the 62; with one the note ends at 50 + 17 = 67, leaving 13 of the 80.
// Move a line there and these must move too.
constexpr int kCardPlain = 62;
constexpr int kCardWithNote = 80;

// A null note and an empty one both count as none. The row's height rests on this test while paint
// looks at the finished card text, so the two must agree or the note falls outside its card.
bool hasNote(const RecordSet& set, size_t record) {
  const RecordSet::Value note = set.value(record, partners::CapitalNote);
  return !note.isNull() && !note.text.empty();
}

// Paints a card from the transaction's fields, made for the rows on screen only.
class TransactionCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Reads the note field alone rather than build the whole card text, as layout asks this for rows
  // that may not be painted yet. A row is 72 pixels high, or 90 with a note; a model of another
  // kind gets 72.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    const bool note = model && hasNote(*model->records(), model->recordAt(index.row()));
    return {option.rect.width(), (note ? kCardWithNote : kCardPlain) + kCardGap};
  }
  // Places the tile from the left and the amount from the right, then gives the middle what is
  // left over. The row is turned into a record number by the model, because the list is shown in
  // another order than the records were received.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const partners::CapitalCardText t = partners::capitalCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gap comes off the bottom of the row, so a row of 90 holds a card of 80 and the cards
    // stay 10 pixels apart.
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), option.rect.height() - kCardGap);
    ui::paintCard(p, card, 12, view->keyboardOnRow(index.row()));
    const QColor colour = t.type.colour;
    // The 42 pixel tile is centred by height: 10 pixels from the top of a plain card, 19 in one
    // with a note.
    ui::paintIconTile(p, QRect(card.left() + 12, card.top() + (card.height() - 42) / 2, 42, 42), t.type.glyph, colour,
                      0.12, 20, 10);

    // At the right: sign, "Rs" and the amount in the type's colour, never pushed out of the card.
    const QFont amountFont = ui::fontPx(15, 700);
    // QRect::right() is the last pixel inside the rectangle, not the one after it, hence the + 1
    // where the amount's left edge is worked out. On a card at 0 and 360 wide, right() is 359 and
    // the amount ends at pixel 345.
    const int right = card.right() - 14;
    // The amount takes its own width and two spare pixels, but at most a third of the card. At 360
    // wide that is 120 pixels, from 226 to 345; a longer amount is elided.
    const int amountWidth = std::min(card.width() / 3, QFontMetrics(amountFont).horizontalAdvance(t.amount) + 2);
    ui::paintElided(p, QRect(right - amountWidth + 1, card.top(), amountWidth, card.height()), t.amount, amountFont,
                    colour, Qt::AlignRight);

    // In the middle: the type's chip, the date and the note.
    const int left = card.left() + 12 + 42 + 12;
    // In the same example left is 66, so the middle gets 345 - 120 - 12 - 66 = 147 pixels. On a
    // very narrow card the sum drops below zero, and the floor of 0 keeps the rectangles below
    // from a negative width.
    const int width = std::max(0, right - amountWidth - 12 - left);
    QColor chipBack = colour;
    chipBack.setAlphaF(0.12f);
    ui::paintPill(p, QRect(left, card.top() + 8, width, 20), t.type.label, ui::fontPx(11, 700), colour, chipBack);
    ui::paintElided(p, QRect(left, card.top() + 31, width, 17), t.date, ui::fontPx(12), colours::grey500);
    if (!t.note.isEmpty()) {
      ui::paintElided(p, QRect(left, card.top() + 50, width, 17), QStringLiteral("\u2022 ") + t.note, ui::fontPx(12),
                      colours::grey400);
    }
    p.restore();
  }
};

}  // namespace

CapitalTransactionsScreen::CapitalTransactionsScreen(long long partnerId, const QString& partnerName, QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("CapitalTransactionsScreen"),
                    .title = QStringLiteral("Capital \u2022 ") + partnerName,
                    .bar = Bar::Back,
                    .body = {.loadingName = QStringLiteral("capitalLoading"),
                             .failureName = QStringLiteral("capitalError"),
                             .contentName = QStringLiteral("capitalContent"),
                             .failure = Failure::Retry,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 10},
                    .room = Room::WithSupportButton},
                   parent),
      partnerId_(partnerId),
      partnerName_(partnerName) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([this] { return fetchLedger(); }, QStringLiteral("[CAPITAL] load"));
  // The three figure labels are still null here and showSummary writes to them without a test, so
  // nothing between this call and their making may run an event loop.
  startLoading();

  auto* summary = new QHBoxLayout();
  summary->setSpacing(10);
  // The address of the label pointer goes in so that the card can hand back the label it makes,
  // which showSummary fills later. The equal stretch of 1 shares the row evenly among the three
  // cards.
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Investments"), colours::emerald500,
                                                     QStringLiteral("trending_up"), QStringLiteral("sumInvestments"),
                                                     &investmentsText_, content()), 1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Withdrawals"), colours::red500,
                                                     QStringLiteral("arrow_downward"), QStringLiteral("sumWithdrawals"),
                                                     &withdrawalsText_, content()), 1);
  summary->addWidget(purchasing_ui::tintedFigureCard(QStringLiteral("Net Capital"), colours::indigo600,
                                                     QStringLiteral("wallet"), QStringLiteral("sumNet"), &netText_,
                                                     content()), 1);
  header()->addLayout(summary);

  // The last card scrolls clear of "New Transaction" and of the support chat button's place above
  // it (the room for both, as on every page with a button of its own).
  ui::RecordListView* list =
      addList({.name = QStringLiteral("capitalList"),
               .accessibleName = QStringLiteral("Capital transactions"),
               .describe = [](const RecordSet& set,
                              size_t record) { return partners::capitalCardSaid(partners::capitalCardText(set, record)); },
               .delegate = new TransactionCardDelegate(),
               // Cards with a note are taller: the rows are laid out a batch at a time, so that a
               // long ledger never holds the window.
               .layout = Layout::VaryingColumn});
  // The hint quotes the caption of the floating button made below; change one and the other has to
  // follow.
  auto* empty = new ui::EmptyView(QStringLiteral("savings"), QStringLiteral("No capital transactions yet"),
                                  QStringLiteral("Tap \"New Transaction\" to record one"));
  empty->setObjectName(QStringLiteral("capitalEmpty"));
  list->setEmptyView(empty);
  enablePullToRefresh();

  auto* newButton = ui::makeButton(QStringLiteral("New Transaction"), ui::ButtonVariant::Raised, this);
  newButton->setObjectName(QStringLiteral("newTransactionButton"));
  newButton->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  ui::setThemedStyleSheet(newButton, QStringLiteral("QPushButton { background: @primary; color: white; font-weight: 700; border-radius: 16px; }"));
  // A slot cannot wait for a coroutine, so the form's task is handed to spawn with a tag that
  // tells it from the load.
  connect(newButton, &QPushButton::clicked, this, [this] { spawn(openAddForm(), QStringLiteral("[CAPITAL] form")); });
  setFloatingButton(newButton);
}

// The ledger's order and totals, worked out on the worker that decodes the transactions. (Not in
// the anonymous namespace: the frame of fetchLedger holds one.)
struct CapitalLedgerFigures {
  // Record numbers in the order of display. They index the very rows they were worked out from and
  // mean nothing for another load.
  std::vector<size_t> order;
  partners::CapitalSums sums;
};

// The worker writes the figures into a shared block and this coroutine reads them only after it
// has awaited that request, so the block needs no lock. Shared ownership keeps it alive for the
// callback even if this frame is gone first.
QCoro::Task<Records> CapitalTransactionsScreen::fetchLedger() {
  QPointer<CapitalTransactionsScreen> self(this);
  // Both lists are asked for at once; a failure of either ends the load (the partners' first).
  // The order and the totals are worked out on the worker that decodes the transactions.
  auto ledger = std::make_shared<CapitalLedgerFigures>();
  // A QCoro task starts when it is called, so both requests are under way before the first wait.
  // Awaiting this one in the same statement would hold the second back until the partners had
  // come.
  auto fetchingPartners = ApiService::fetchPartners(partners::partnerFields());
  // The callback runs off the main thread and captures only the shared block. It must not reach
  // for the screen, which may be closed by then and whose members belong to the main thread.
  auto loading = ApiService::fetchCapitalTransactions(partnerId_, partners::capitalFields(), [ledger](const RecordSet& rows) {
    ledger->order = partners::newestFirst(rows);
    ledger->sums = partners::capitalSums(rows);
  });
  Records partners = co_await fetchingPartners;
  // The screen went away during the wait. The transactions have not been awaited yet, so an empty
  // set is returned in their place.
  if (!self) co_return record_set::none();
  Records rows = co_await loading;
  if (!self) co_return rows;
  // The members change only once both lists are in, so a failed reload leaves the earlier partners
  // and totals as they were.
  partners_ = std::move(partners);
  sums_ = ledger->sums;
  // The order is moved out because nothing reads the block after this. It goes to the list
  // together with the rows it numbers, and the totals are stored by then.
  showInOrder(rows, std::move(ledger->order));
  co_return rows;
}

// Both arguments go unused: the totals were summed with the load and wait in sums_, so no rows are
// walked here on the main thread.
void CapitalTransactionsScreen::showSummary(const RecordSet&, int) {
  investmentsText_->setText(QStringLiteral("Rs ") + formats::fmt(sums_.investments));
  withdrawalsText_->setText(QStringLiteral("Rs ") + formats::fmt(sums_.withdrawals));
  netText_->setText(QStringLiteral("Rs ") + formats::fmt(sums_.net()));
}

// Uses the partners of the last load that succeeded. Until one has, the list is the set from
// record_set::none(), and the user gets the message instead of a form with nothing to choose.
QCoro::Task<> CapitalTransactionsScreen::openAddForm() {
  if (partners_->empty()) {
    ui::notify(ui::Notice::Error, QStringLiteral("No partners available"));
    co_return;
  }
  auto opening = openForm(new CapitalTransactionFormScreen(partners_, partnerId_));
  co_await opening;
}

// ---------------------------------------------------------------------------------------------

namespace {

QWidget* capitalSection(const QString& title, QWidget* content) {
  return ui::formSectionCard(title, {content});
}

}  // namespace

// Builds the widgets from top to bottom and fills in the type and the date at the very end, when
// the widgets that show them exist.
CapitalTransactionFormScreen::CapitalTransactionFormScreen(Records partners, long long partnerId, QWidget* parent)
    : QWidget(parent), partners_(std::move(partners)) {
  setObjectName(QStringLiteral("CapitalTransactionFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  // Only stored here, since the button that shows it is not made yet; the setDate call at the end
  // puts it on screen.
  date_ = Clock::instance().now().date();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("New Capital Transaction"), true, this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  outer->setObjectName(QStringLiteral("capitalFormContent"));
  outer->setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(outer, "listPage");
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* box = new QWidget(outer);
  // Caps the width on large windows: with the margins of 16 at each side, the form stops growing
  // once the content is 932 pixels wide.
  box->setMaximumWidth(900);
  centre->addWidget(box, 1);
  auto* form = new QVBoxLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(12);

  // Partner: the ledger's partner chosen at first; when the list lacks it, none is, and Save
  // asks for one rather than book the money for another partner.
  partner_ = new QComboBox();
  partner_->setObjectName(QStringLiteral("capitalPartnerPicker"));
  partner_->setAccessibleName(QStringLiteral("Partner"));
  partner_->setPlaceholderText(QStringLiteral("Choose a partner"));
  // The id travels as the item's data and save reads it from there, so two partners of the same
  // name are still told apart.
  for (size_t p = 0; p < partners_->size(); ++p) {
    partner_->addItem(ui::icon(QStringLiteral("person"), QColor(0x6B, 0x72, 0x80), 16),
                      partners::partnerShownName(*partners_, p), partners::partnerIdData(*partners_, p));
  }
  // findData answers -1 for an id that is not in the list, and index -1 selects nothing and lets
  // the placeholder show. save stops at that same negative index.
  partner_->setCurrentIndex(partner_->findData(QVariant::fromValue<qlonglong>(partnerId)));
  form->addWidget(capitalSection(QStringLiteral("Partner"), partner_));

  // Type chips.
  auto* chipsBox = new QWidget();
  auto* flow = new ui::FlowLayout(chipsBox, 0, 8, 8);
  types_ = new ui::ChoiceGroup(chipsBox);
  for (const partners::CapitalType& t : partners::capitalTypes()) {
    auto* chip = new QPushButton(ui::icon(t.glyph, t.colour, 16), t.label, chipsBox);
    chip->setObjectName(QStringLiteral("chip_") + t.key);
    chip->setCursor(Qt::PointingHandCursor);
    // %1 is the light tint and %2 the full colour of a chosen chip, %3 and %4 the greys of the
    // others; @primary is no arg place and is left for the theme. The unchosen chip has a
    // transparent border of the same 1.5 pixels, so it does not change size when chosen. The focus
    // rule stands last so that it wins over the checked one.
    ui::setThemedStyleSheet(chip, QStringLiteral("QPushButton { background: %3; border: 1.5px solid transparent; border-radius: 10px;"
                                       " padding: 8px 12px; color: %4; font-weight: 500; }"
                                       "QPushButton:checked { background: %1; border: 1.5px solid %2; color: %2;"
                                       " font-weight: 700; }"
                                       "QPushButton:focus { border: 1.5px solid @primary; }")
                            .arg(capitalRgba(t.colour, 38), t.colour.name(), ui::hex(colours::materialGrey100),
                                 ui::hex(colours::grey500)));
    QFont bold = chip->font();
    bold.setBold(true);
    // Measured in bold because the chosen chip turns bold: 16 for the icon, 24 for the padding of
    // 12 at each side and 16 to spare. A label 100 pixels wide gives a minimum of 156, so the
    // chips do not shift as the choice moves.
    chip->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(t.label) + 16 + 24 + 16);  // the chosen chip's bold label fits
    types_->add(chip, t.key);
    flow->addWidget(chip);
  }
  // A tap ends in the same setType that code calls, so that the stored key, the chosen chip and
  // the sign change together.
  connect(types_, &ui::ChoiceGroup::chosen, this, &CapitalTransactionFormScreen::setType);
  form->addWidget(capitalSection(QStringLiteral("Transaction Type"), chipsBox));

  // Amount.
  auto* amountBox = new QWidget();
  auto* amountRow = new QHBoxLayout(amountBox);
  amountRow->setContentsMargins(0, 0, 0, 0);
  sign_ = ui::plainLabel(QString(), QString(), amountBox);
  sign_->setObjectName(QStringLiteral("capitalSignText"));
  amountRow->addWidget(sign_);
  amount_ = new QLineEdit(amountBox);
  amount_->setObjectName(QStringLiteral("capitalAmountField"));
  amount_->setAccessibleName(QStringLiteral("Amount (Rs)"));
  amount_->setPlaceholderText(QStringLiteral("0"));
  // The hint only picks the keyboard on a touch screen and does not stop other characters; save
  // has the text read and refused if need be.
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amount_->setMinimumHeight(48);
  amount_->setStyleSheet(QStringLiteral("QLineEdit { font-size: 22px; font-weight: 800; }"));
  amountRow->addWidget(amount_, 1);
  form->addWidget(capitalSection(QStringLiteral("Amount (Rs)"), amountBox));

  // Date.
  dateField_ = ui::makeButton(QString(), ui::ButtonVariant::Outlined);
  dateField_->setObjectName(QStringLiteral("capitalDateField"));
  dateField_->setAccessibleName(QStringLiteral("Transaction Date"));
  dateField_->setIcon(ui::icon(QStringLiteral("calendar"), QColor(0x4F, 0x46, 0xE5), 18));
  connect(dateField_, &QPushButton::clicked, this, [this] { spawn(pickDate(), QStringLiteral("[CAPITAL FORM] date")); });
  form->addWidget(capitalSection(QStringLiteral("Transaction Date"), dateField_));

  // Note.
  note_ = new QPlainTextEdit();
  note_->setObjectName(QStringLiteral("capitalNoteField"));
  note_->setAccessibleName(QStringLiteral("Note (optional)"));
  note_->setPlaceholderText(QStringLiteral("Add remarks, reference number..."));
  // Tab would otherwise be typed into the note, and the keyboard could not leave it for the Save
  // button.
  note_->setTabChangesFocus(true);
  note_->setFixedHeight(82);
  form->addWidget(capitalSection(QStringLiteral("Note (optional)"), note_));

  save_ = ui::makeButton(QStringLiteral("Save Transaction"), ui::ButtonVariant::Raised, box);
  save_->setObjectName(QStringLiteral("saveTransactionButton"));
  save_->setFixedHeight(50);
  ui::setThemedStyleSheet(save_, QStringLiteral("QPushButton { background: @primary; color: white; }"));
  // A layout inside the button keeps the spinner in its middle, where the caption is; setSaving
  // empties the caption while the spinner turns.
  auto* spinRow = new QHBoxLayout(save_);
  spinRow->setContentsMargins(0, 0, 0, 0);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  spinRow->addWidget(spinner_, 0, Qt::AlignCenter);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[CAPITAL FORM] save")); });
  ui::setFormKeys(this, save_);
  form->addSpacing(8);
  form->addWidget(save_);
  form->addStretch(1);
  scroll->setWidget(outer);
  column->addWidget(scroll, 1);
  // These come last because they use the chips, the sign label and the date button, which are null
  // until made above.
  setType(type_);
  setDate(date_);
}

// An empty sign marks a key that names no known type; the sign label then borrows the sign and
// colour of the first type, so it is not left blank. The key itself is kept as given and is what
// save sends.
void CapitalTransactionFormScreen::setType(const QString& key) {
  type_ = key;
  const partners::CapitalType t = partners::capitalType(key).sign.isEmpty() ? partners::capitalTypes().front() : partners::capitalType(key);
  types_->select(key);
  sign_->setText(t.sign + QStringLiteral(" Rs "));
  sign_->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(t.colour.name()));
}

// The button shows the date for reading, while save formats date_ anew for the service; the
// button's text is not read back.
void CapitalTransactionFormScreen::setDate(const QDate& date) {
  date_ = date;
  dateField_->setText(formats::dayMonthYear(date));
}

QCoro::Task<> CapitalTransactionFormScreen::pickDate() {
  QPointer<CapitalTransactionFormScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  ui::DatePickerOptions range;
  range.initial = date_;
  range.first = QDate(2000, 1, 1);
  range.last = QDate(2100, 1, 1);
  auto picking = ui::showDatePicker(*nav, std::move(range));
  const auto day = co_await picking;
  // Either the form was closed while the picker was open, or the picker was left without a day; in
  // both cases the date stays as it was.
  if (!self || !day) co_return;
  setDate(*day);
}

// Switches the flag, the button, its caption and the spinner together so that they cannot
// disagree. The flag is needed beside the disabled button because save is public and can be called
// without a press.
void CapitalTransactionFormScreen::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : QStringLiteral("Save Transaction"));
  spinner_->setVisible(saving);
}

// The checks run before anything is marked as busy, so a refused entry leaves the form ready for
// another try. After a success the busy state is kept until the form closes, and a second press
// meanwhile cannot book the money twice.
QCoro::Task<> CapitalTransactionFormScreen::save() {
  if (saving_) co_return;
  // The answer holds either a message to show or the amount; once the message is ruled out, the
  // amount can be taken.
  const auto readAmount = partners::readCapitalAmount(amount_->text());
  if (const QString* message = std::get_if<QString>(&readAmount)) {
    ui::notify(ui::Notice::Error, *message);
    co_return;
  }
  const double amount = std::get<double>(readAmount);
  if (partner_->count() == 0) {
    ui::notify(ui::Notice::Error, QStringLiteral("No partners available"));
    co_return;
  }
  if (partner_->currentIndex() < 0) {
    ui::notify(ui::Notice::Error, QStringLiteral("Choose a partner"));
    co_return;
  }
  // A partner listed without an id is never booked as partner 0.
  if (!partner_->currentData().isValid()) {
    ui::notify(ui::Notice::Error, QStringLiteral("This partner has no id: choose another"));
    co_return;
  }
  QPointer<CapitalTransactionFormScreen> self(this);
  // Set before the wait below: control returns to the event loop there, and a second call must
  // already find the flag.
  setSaving(true);
  try {
    // toLongLong turns data without a value into 0, which is why such a partner is turned away
    // above.
    const long long partnerId = partner_->currentData().toLongLong();
    // A note of spaces alone is sent as no note rather than as an empty text; "  ref 12 " goes out
    // as "ref 12".
    std::optional<QString> note;
    if (const QString text = note_->toPlainText().trimmed(); !text.isEmpty()) note = text;
    auto saving = ApiService::storeCapitalTransaction(partnerId, type_, amount, formats::isoDate(date_),
                                                      std::move(note));
    co_await saving;
    // The form can be closed while the request runs. The transaction is then stored all the same,
    // but no notice is shown and there is no route left to close.
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Transaction saved"));
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    // Makes the form usable again with all entries in place, so that the user can retry without
    // typing them anew.
    setSaving(false);
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
  }
}
