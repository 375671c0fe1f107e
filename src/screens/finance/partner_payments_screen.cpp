/*
 * Lists the money paid out to partners under a summary banner, and offers a form that records a
 * new payment. The list page fetches records holding the fields the cards need, and showSummary
 * fills the labels that the constructor built. A delegate paints each card from the text made by
 * partners::paymentCardText, and the row's spoken description comes from that same text. The form
 * loads the partners into a picker, checks what was entered, sends it and closes its own route.
 * Its two coroutines watch the form through a QPointer, because it can be destroyed while a reply
 * is awaited.
 */
#include "screens/finance/partner_payments_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/finance/partners_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/spinner.h"
#include "ui/state_views.h"


namespace {

// Hands the value label back through `value`, so that the page can fill it later; the pointer is
// written without a check and must not be null. The caption is also the value's accessible
// description, because a bare number would not say what it counts.
QWidget* summaryMini(const QString& icon, const QString& label, const QString& valueName, QLabel** value, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* top = new QHBoxLayout();
  auto* glyph = new QLabel(box);
  glyph->setPixmap(ui::iconPixmap(icon, QColor(255, 255, 255, 200), 16));
  top->addWidget(glyph);
  top->addWidget(ui::plainLabel(label, QStringLiteral("color: rgba(255,255,255,200); font-size: 12px;"), box));
  top->addStretch(1);
  column->addLayout(top);
  *value = ui::plainLabel(QString(), QStringLiteral("color: white; font-size: 18px; font-weight: 700;"), box);
  (*value)->setObjectName(valueName);
  (*value)->setAccessibleDescription(label);
  column->addWidget(*value);
  return box;
}

// Fixes only the thin side, the width of a vertical line or the height of a horizontal one, and
// leaves the other to the layout.
QWidget* whiteLine(QWidget* parent, bool vertical) {
  auto* line = new QWidget(parent);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,60);"));
  if (vertical) {
    line->setFixedWidth(1);
  } else {
    line->setFixedHeight(1);
  }
  return line;
}

// One payment card: 70 pixels, 126 with its notes box, and a gap of 10 below it.
constexpr int kCardGap = 10;
// 12 above the tile, 46 for the tile and 12 below it. paint() places its parts by the same
// numbers, so a change here needs one there too.
constexpr int kCardPlain = 70;
constexpr int kNotesBox = 46;
// 70 + 46 + 10 = 126: the box starts at kCardPlain, and the last 10 pixels are the space under it.
constexpr int kCardWithNotes = kCardPlain + kNotesBox + 10;
const QColor kDarkGreen = colours::emerald600;

// Looks at the raw value, without building the card's text; null and empty both count as no notes.
// The answer must agree with the test in paint(), or the notes box would be drawn outside a row
// that was measured without it.
bool hasNotes(const RecordSet& set, size_t record) {
  const RecordSet::Value notes = set.value(record, partners::PaymentNotes);
  return !notes.isNull() && !notes.text.empty();
}

// Paints a card from the payment's fields, made for the rows on screen only.
class PaymentCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The height depends on the record alone: 70 + 10 = 80 without notes, 126 + 10 = 136 with them.
  // An index from another kind of model gets the plain height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    const bool notes = model && hasNotes(*model->records(), model->recordAt(index.row()));
    return {option.rect.width(), (notes ? kCardWithNotes : kCardPlain) + kCardGap};
  }
  // Works from the two edges inwards: the tile at the left, the amount column measured at the
  // right, then the name and date in what remains. Nothing is drawn when the view or the model is
  // of another kind, and that return stands before save(), so save() and restore() stay paired.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const partners::PaymentCardText t = partners::paymentCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gap belongs to the row but not to the card: a row of 80 gives a card of 70, and the
    // strip below separates it from the next one.
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), option.rect.height() - kCardGap);
    ui::paintCard(p, card, 14, view->keyboardOnRow(index.row()));

    // The initial on a green tile.
    const QRect tile(card.left() + 14, card.top() + 12, 46, 46);
    // The gradient's points are in the painter's coordinates, not the tile's, so it is made anew
    // for each card from that tile's corners.
    QLinearGradient green(tile.topLeft(), tile.bottomRight());
    green.setColorAt(0, colours::emerald500);
    green.setColorAt(1, kDarkGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawRoundedRect(QRectF(tile), 12, 12);
    p.setFont(ui::fontPx(18, 700));
    // Text is drawn with the pen, and the NoPen set for the tile would leave the initial
    // invisible.
    p.setPen(Qt::white);
    p.drawText(tile, Qt::AlignCenter, t.initial);

    // At the right: the amount over the PAID badge.
    const QFont amountFont = ui::fontPx(15, 700);
    const QFont badgeFont = ui::fontPx(10, 700);
    // QRect::right() is the last column inside the rectangle, not the one after it. That is why a
    // left edge worked out from `right` adds 1: with `right` 345 and a width of 90 the column
    // starts at 256 and ends at 345.
    const int right = card.right() - 14;
    // Takes the wider of the amount and the badge, but at most a third of the card. On a card of
    // 360 the limit is 120, and a longer amount is elided so that the name keeps its room.
    const int amountWidth =
        std::min(card.width() / 3, std::max(QFontMetrics(amountFont).horizontalAdvance(t.amount) + 2,
                                            QFontMetrics(badgeFont).horizontalAdvance(QStringLiteral("PAID")) + 16));
    ui::paintElided(p, QRect(right - amountWidth + 1, card.top() + 12, amountWidth, 22), t.amount, amountFont,
                    kDarkGreen, Qt::AlignRight);
    ui::paintPill(p, QRect(right - amountWidth + 1, card.top() + 38, amountWidth, 18), QStringLiteral("PAID"),
                  badgeFont, kDarkGreen, colours::emerald100, 8, 6, Qt::AlignRight);

    // In the middle: the name, and the date as received.
    const int left = tile.right() + 1 + 12;
    // For a card of 360 at x = 0 with an amount column of 90: `right` is 345, `left` is 72, and
    // 345 - 90 - 12 - 72 leaves 171. The clamp keeps a very narrow window from giving a negative
    // width.
    const int width = std::max(0, right - amountWidth - 12 - left);
    ui::paintElided(p, QRect(left, card.top() + 13, width, 20), t.name, ui::fontPx(15, 700), colours::grey900);
    ui::paintGlyph(p, QPoint(left, card.top() + 40), QStringLiteral("calendar"), colours::grey400, 13);
    // The 17 pixels are the glyph's 13 and a space of 4; the width loses the same 17, so the date
    // still ends where the name does.
    ui::paintElided(p, QRect(left + 17, card.top() + 38, std::max(0, width - 17), 17), t.date, ui::fontPx(12),
                    colours::grey500);

    // The notes, at most two lines, in a light box under the row.
    if (!t.notes.isEmpty()) {
      // The box begins where a card without notes would end, in the space that sizeHint adds for
      // it.
      const QRect box(card.left() + 14, card.top() + kCardPlain, card.width() - 28, kNotesBox);
      p.setPen(Qt::NoPen);
      p.setBrush(colours::grey50);
      p.drawRoundedRect(QRectF(box), 8, 8);
      ui::paintGlyph(p, QPoint(box.left() + 10, box.top() + 9), QStringLiteral("description"), colours::grey400, 14);
      // The left inset is the glyph's offset of 10, its size of 14 and a space of 8. The 8 above
      // and below leave 46 - 16 = 30 pixels for the two lines.
      ui::paintWrapped(p, box.adjusted(10 + 14 + 8, 8, -10, -8), t.notes, ui::fontPx(12), colours::grey500, 2);
    }
    // Comes last, so that whatever the view paints for the row's actions lies over the finished
    // card.
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

}  // namespace

PartnerPaymentsScreen::PartnerPaymentsScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("PartnerPaymentsScreen"),
                    .title = QStringLiteral("Partner Payments"),
                    .bar = Bar::Title,
                    .body = {.loadingName = QStringLiteral("paymentsLoading"),
                             .failureName = QStringLiteral("paymentsError"),
                             .contentName = QStringLiteral("paymentsContent"),
                             .failure = Failure::Retry,
                             .failureText = FailureText::ErrorPrefix,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 12}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchPartnerPayments(partners::paymentFields()); }, QStringLiteral("[PAYMENTS] load"));
  // The fetch must be set before this call. showSummary uses header_ and the labels without a null
  // check, so everything built below has to exist by the time a reply is handled.
  startLoading();

  // The header and the heading, shown while there are payments.
  header_ = new QWidget(content());
  // The banner and the heading row share this one parent, so showSummary hides or shows both with
  // a single call.
  auto* listColumn = new QVBoxLayout(header_);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(12);
  auto* banner = new QWidget(header_);
  banner->setObjectName(QStringLiteral("paymentsHeader"));
  banner->setAttribute(Qt::WA_StyledBackground);
  // The selector keeps the gradient on the banner itself; a style without one would also apply to
  // the labels inside. It must match the object name set above.
  banner->setStyleSheet(QStringLiteral("#paymentsHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                       " stop:0 %1, stop:1 %2); border-radius: 16px; }").arg(ui::hex(colours::emerald500), ui::hex(colours::emerald600)));
  auto* h = new QVBoxLayout(banner);
  h->setContentsMargins(20, 18, 20, 18);
  h->setSpacing(10);
  auto* top = new QHBoxLayout();
  auto* icon = new QLabel(banner);
  icon->setPixmap(ui::iconPixmap(QStringLiteral("payments"), Qt::white, 24));
  top->addWidget(icon);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  titles->addWidget(ui::plainLabel(QStringLiteral("TOTAL PAID OUT"), QStringLiteral("color: white; font-size: 12px; font-weight: 700;"), banner));
  titles->addWidget(ui::plainLabel(QStringLiteral("To All Partners"), QStringLiteral("color: rgba(255,255,255,200); font-size: 11px;"), banner));
  top->addLayout(titles, 1);
  h->addLayout(top);
  total_ = new ui::ElidedLabel(QString(), banner);
  total_->setObjectName(QStringLiteral("paymentsTotal"));
  total_->setStyleSheet(QStringLiteral("color: white; font-size: 30px; font-weight: 800;"));
  h->addWidget(total_);
  h->addWidget(whiteLine(banner, false));
  auto* minis = new QHBoxLayout();
  minis->setSpacing(16);
  // summaryMini sets entries_ and partners_ through the pointers passed here. The equal stretch of
  // the two columns keeps the line between them near the middle.
  minis->addWidget(summaryMini(QStringLiteral("receipt"), QStringLiteral("Entries"), QStringLiteral("paymentsEntries"), &entries_, banner), 1);
  minis->addWidget(whiteLine(banner, true));
  minis->addWidget(summaryMini(QStringLiteral("groups"), QStringLiteral("Partners"), QStringLiteral("paymentsPartners"), &partners_, banner), 1);
  h->addLayout(minis);
  listColumn->addWidget(banner);
  auto* headingRow = new QHBoxLayout();
  auto* historyIcon = new QLabel(header_);
  historyIcon->setPixmap(ui::iconPixmap(QStringLiteral("schedule"), QColor(0x37, 0x41, 0x51), 18));
  headingRow->addWidget(historyIcon);
  headingRow->addWidget(ui::plainLabel(QStringLiteral("Payment History"), QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(ui::hex(colours::grey900)), header_), 1);
  heading_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::grey500)), header_);
  heading_->setObjectName(QStringLiteral("paymentsHeading"));
  headingRow->addWidget(heading_);
  listColumn->addLayout(headingRow);
  header()->addWidget(header_);

  // `describe` and the delegate both start from paymentCardText, so what is said for a row and
  // what is painted in it cannot drift apart.
  ui::RecordListView* list = addList({.name = QStringLiteral("paymentsList"),
                                      .accessibleName = QStringLiteral("Payment History"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            return partners::paymentCardSaid(partners::paymentCardText(set, record));
                                          },
                                      .delegate = new PaymentCardDelegate(),
                                      // Cards with notes are taller: the rows are laid out a batch
                                      // at a time, so that a long history never holds the window.
                                      .layout = Layout::VaryingColumn});

  // Empty state: 60 pixels below the top, a white box.
  ui::EmptyCardLook empty;
  empty.card = QStringLiteral("paymentsEmpty");
  empty.glyph = QStringLiteral("payments");
  empty.glyphColour = QColor(0xD1, 0xD5, 0xDB);
  empty.glyphSize = 64;
  empty.title = QStringLiteral("No payments yet");
  empty.message = QStringLiteral("Tap \"New Payment\" to record your first payment");
  empty.radius = 16;
  // 44 here and the page's own top margin of 16 make the 60; the header takes no room then, as it
  // is hidden when there are no payments.
  empty.around = QMargins(0, 44, 0, 0);
  list->setEmptyView(ui::emptyCardAtTop(empty));
  enablePullToRefresh();

  auto* newButton = ui::makeButton(QStringLiteral("New Payment"), ui::ButtonVariant::Raised, this);
  newButton->setObjectName(QStringLiteral("newPaymentButton"));
  newButton->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  newButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; border-radius: 16px; }").arg(ui::hex(colours::emerald500)));
  // The form closes without a result: the payments are read again however it closes.
  connect(newButton, &QPushButton::clicked, this, [this] {
    auto opening = openPage(new PartnerPaymentFormScreen());
    // The click handler is not a coroutine and cannot await the page, so the task is handed to
    // spawn.
    spawn(std::move(opening), QStringLiteral("[PAYMENTS] form"));
  });
  // The cards stop above "New Payment" and the support button over it.
  setFloatingButton(newButton);
}

// Works out all the figures afresh from the records it is given; the second argument is not used.
// Payments of 500, 250 and 250 to two partners give a total of 1000, 3 entries and 2 partners. The
// texts are set even when there are no rows and the header is hidden, so no old figure is left in
// it.
void PartnerPaymentsScreen::showSummary(const RecordSet& rows, int) {
  const size_t n = rows.size();
  header_->setVisible(n > 0);
  total_->setText(QStringLiteral("Rs ") + formats::fmt(partners::totalPaid(rows)));
  entries_->setText(QString::number(n));
  partners_->setText(QString::number(partners::partnerCount(rows)));
  heading_->setText(QString::number(n) + QStringLiteral(" entries"));
}

// ---------------------------------------------------------------------------------------------

PartnerPaymentFormScreen::PartnerPaymentFormScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PartnerPaymentFormScreen"));
  // A subclass of QWidget does not paint a style sheet background by itself; this attribute makes
  // it do so.
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("New Partner Payment"), true, this));
  // Page 0 is the loading view and page 1 the scrolling form. loadPartners switches between them
  // by number, so the two addWidget calls on this stack must keep their order.
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("paymentFormLoading"));
  body_->addWidget(loading);
  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* box = new QWidget(outer);
  box->setMaximumWidth(700);
  centre->addWidget(box, 1);
  auto* form = new QVBoxLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(10);
  // Ties a caption to its field: the buddy link and the accessible name let a screen reader
  // announce the field by its caption. It only makes the label; the caller adds the label and then
  // the field to the form.
  auto labelled = [box](const QString& caption, QWidget* field) {
    auto* l = ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(ui::hex(colours::grey500)), box);
    l->setBuddy(field);
    field->setAccessibleName(caption);
    return l;
  };
  partner_ = new QComboBox(box);
  partner_->setObjectName(QStringLiteral("paymentPartnerPicker"));
  partner_->setPlaceholderText(QStringLiteral("Partner"));
  // The list drops below the field (above it where the window has no room below), never over
  // the field or the page's bar, and shows whole rows: up to ten, then it scrolls.
  partner_->setItemDelegate(new QStyledItemDelegate(partner_));
  // Qt ignores this limit while the style shows the list as a menu-like popup, which
  // `combobox-popup: 0` below turns off. The ::item rules in the same style sheet rely on the
  // QStyledItemDelegate set above.
  partner_->setMaxVisibleItems(10);
  partner_->setStyleSheet(QStringLiteral(
      "QComboBox { combobox-popup: 0; }"
      "QComboBox QAbstractItemView { background: white; border: 1px solid %1; outline: none; padding: 0; }"
      "QComboBox QAbstractItemView::item { min-height: 34px; padding-left: 12px; color: %2; background: white; }"
      "QComboBox QAbstractItemView::item:selected { background: %3; }").arg(ui::hex(colours::grey300), ui::hex(colours::grey900), ui::hex(colours::indigo50)));
  form->addWidget(labelled(QStringLiteral("Partner"), partner_));
  form->addWidget(partner_);
  amount_ = new QLineEdit(box);
  amount_->setObjectName(QStringLiteral("paymentAmountField"));
  // Only a hint to on-screen keyboards: other text can still be typed or pasted, so save() has to
  // parse the amount itself.
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amount_->setMinimumHeight(40);
  form->addWidget(labelled(QStringLiteral("Amount"), amount_));
  form->addWidget(amount_);
  notes_ = new QLineEdit(box);
  notes_->setObjectName(QStringLiteral("paymentNotesField"));
  notes_->setMinimumHeight(40);
  form->addWidget(labelled(QStringLiteral("Notes"), notes_));
  form->addWidget(notes_);
  form->addSpacing(10);
  save_ = ui::makeButton(QStringLiteral("Save"), ui::ButtonVariant::Raised, box);
  save_->setObjectName(QStringLiteral("savePaymentButton"));
  save_->setMinimumHeight(46);
  // A layout on the button itself keeps the spinner centred at whatever width the button gets;
  // setSaving clears the caption while it turns.
  auto* spinRow = new QHBoxLayout(save_);
  spinRow->setContentsMargins(0, 0, 0, 0);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  spinRow->addWidget(spinner_, 0, Qt::AlignCenter);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[PAYMENT FORM] save")); });
  ui::setFormKeys(this, save_);
  form->addWidget(save_);
  form->addStretch(1);
  scroll->setWidget(outer);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  // Must stay last: the coroutine runs up to its first wait within this call, and by then it has
  // already used body_ and its loading page.
  spawn(loadPartners(), QStringLiteral("[PAYMENT FORM] load"));
}

// Fills the picker from the server. When the fetch fails, a notice is shown and the form opens all
// the same, with the picker empty on a first load, and save() then stops at the missing choice.
// partnersLoaded is emitted in both cases, so it means that loading has finished, not that it
// succeeded.
QCoro::Task<> PartnerPaymentFormScreen::loadPartners() {
  // Becomes null when the form is destroyed. It is checked after the wait, on the success path and
  // in the catch block, before a member is touched.
  QPointer<PartnerPaymentFormScreen> self(this);
  loading_ = true;
  body_->setCurrentIndex(0);
  try {
    auto loading = ApiService::fetchPartners(partners::partnerFields());
    const Records rows = co_await loading;
    if (!self) co_return;
    partner_->clear();
    for (size_t p = 0; p < rows->size(); ++p) {
      // The id travels with the item as its data. A partner without one is still listed, with an
      // invalid QVariant, and save() turns that choice down.
      partner_->addItem(rows->text(p, partners::PartnerName), partners::partnerIdData(*rows, p));
    }
    // A combo box selects the first item added to it. Going back to -1 shows the placeholder and
    // makes the user choose, so a payment cannot go to the first partner by default.
    partner_->setCurrentIndex(-1);
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Plain, QStringLiteral("Error: ") + userText(e));
  }
  loading_ = false;
  body_->setCurrentIndex(1);
  Q_EMIT partnersLoaded();
}

// Changes the flag and the button's look together, so that they cannot disagree. The flag is
// needed besides the disabled button because save() is public and can be called without a click.
void PartnerPaymentFormScreen::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : QStringLiteral("Save"));
  spinner_->setVisible(saving);
}

// Checks the choice and the amount field, then the amount's value, then the partner's id; the
// first failure shows its notice and nothing is sent. After a success the form closes while still
// marked as saving, so the payment cannot be sent again. After an error the button comes back and
// the entries stay for another try.
QCoro::Task<> PartnerPaymentFormScreen::save() {
  if (saving_) co_return;
  if (partner_->currentIndex() < 0 || amount_->text().isEmpty()) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Please select partner and enter amount"));
    co_return;
  }
  const auto readAmount = partners::readPaymentAmount(amount_->text());
  // The variant holds a message when the text was refused: "0" gives "Enter an amount above 0".
  // Past this return it can only hold the number, so std::get below does not throw.
  if (const QString* message = std::get_if<QString>(&readAmount)) {
    ui::notify(ui::Notice::Plain, *message);
    co_return;
  }
  const double amount = std::get<double>(readAmount);
  // A partner listed without an id is never paid as partner 0.
  const QVariant partnerId = partner_->currentData();
  // toLongLong() would turn an invalid QVariant into 0, so validity has to be tested before the
  // conversion.
  if (!partnerId.isValid()) {
    ui::notify(ui::Notice::Plain, QStringLiteral("This partner has no id: choose another"));
    co_return;
  }
  QPointer<PartnerPaymentFormScreen> self(this);
  // Nothing is awaited between the test of saving_ at the top and this line, so two calls cannot
  // both get through.
  setSaving(true);
  try {
    auto saving = ApiService::createPartnerPayment(partnerId.toLongLong(), amount, notes_->text());
    co_await saving;
    // By now the server has accepted the payment; if the form is gone, only the notice and the
    // closing are left out.
    if (!self) co_return;
    ui::notify(ui::Notice::Plain, QStringLiteral("Payment recorded"));
    ui::closeCurrentRoute(this);
  } catch (const std::exception& e) {
    if (!self) co_return;
    setSaving(false);
    ui::notify(ui::Notice::Plain, QStringLiteral("Error: ") + userText(e));
  }
}
