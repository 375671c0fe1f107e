/*
 * Shows the return dialog and hands back what was confirmed in it. Each edit of the date, the free
 * day, the manual days or the payment goes through recalculate, which gathers the inputs, has
 * return_charge compute the figures and lets redraw put them on screen. Settings decide which
 * input rows are built, so the methods test those widgets for null before using them. confirm
 * checks the typed texts, writes a JSON object into an optional shared with showReturnRentalDialog
 * and closes the route; closing any other way leaves that optional empty, which the caller
 * receives as "no return".
 */
#include "screens/rentals/return_rental_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/formats.h"
#include "core/spawn.h"
#include "core/json_read.h"
#include "platform/clock.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "widgets/money_field.h"
#include "screens/rentals/rental_parts.h"

using rental_parts::FittingScrollArea;
using rental_parts::TintBox;

namespace {

// The value is what the result carries as payment_method; the label is what the combo box shows.
struct Method {
  const char* value;
  const char* label;
};
// The first entry is the preselected one, since a combo box selects the first item added to it.
// Its value matches the "cash" that confirm sends when the method row is hidden, so keep the two
// in step.
constexpr Method kMethods[] = {{"cash", "Cash"}, {"bank", "Bank Transfer"}, {"cheque", "Cheque"}, {"other", "Other"}};

// The dialog's light Material steps: blue 50 behind its glyph and the free first day (framed in
// blue 200), grey 300 framing that row otherwise, grey 400 for the switch when off; what is
// still due on green 50 framed in green 200, a refund on red 50 framed in red 200.
const QColor kBlueTint = QColor::fromRgba(0xFFE3F2FD);
const QColor kFreeDayBorder = QColor::fromRgba(0xFF90CAF9);
const QColor kPlainDayBorder = QColor::fromRgba(0xFFE0E0E0);
const QColor kSwitchOff = QColor::fromRgba(0xFFBDBDBD);
const QColor kDueFill = QColor::fromRgba(0xFFE8F5E9);
const QColor kDueBorder = QColor::fromRgba(0xFFA5D6A7);
const QColor kRefundFill = QColor::fromRgba(0xFFFFEBEE);
const QColor kRefundBorder = QColor::fromRgba(0xFFEF9A9A);

const QString kFieldLabelStyle = QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey700));

// The tappable box that shows the return date and time.
class DateTimeBox : public QAbstractButton {
public:
  explicit DateTimeBox(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Has Qt repaint the box when the pointer enters or leaves; without it the underMouse() fill
    // in paintEvent could stay stale.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(48);
  }
  QSize sizeHint() const override { return {300, 48}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hasFocus() ? colours::materialBlue700 : colours::grey300, hasFocus() ? 2 : 1));
    p.setBrush(underMouse() ? colours::grey50 : QColor(Qt::white));
    // The inset of 1 keeps the stroke within the widget: the focus frame is 2 wide, so half of it
    // reaches 1 pixel outside the rectangle it follows.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.drawPixmap(14, (height() - 20) / 2, ui::iconPixmap(QStringLiteral("calendar"), colours::materialBlue700, 20));
    p.drawPixmap(width() - 34, (height() - 18) / 2,
                 ui::iconPixmap(QStringLiteral("edit"), colours::grey400, 18));
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(colours::grey900);
    // The text starts 12 pixels after the calendar glyph (14 + 20 + 12 = 46) and ends at width -
    // 44, which leaves 10 pixels before the edit glyph at width - 34.
    p.drawText(QRect(46, 0, width() - 90, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

// An on/off switch: a track with a round knob.
class ToggleSwitch : public QAbstractButton {
public:
  explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Needed for isChecked() to change on a click or Space and for the toggled signal that the
    // dialog listens to.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(46, 26);
  }
  QSize sizeHint() const override { return {46, 26}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In the fixed size of 46 by 26 the track is 44 by 20, and half its height as the radius makes
    // the ends round.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(hasFocus() ? QPen(colours::materialBlue700.darker(130), 1.5) : Qt::NoPen);
    p.setBrush(isChecked() ? colours::materialBlue700 : kSwitchOff);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = height() - 4;
    // The knob is 22 across, a little taller than the track, and keeps 2 pixels from either side:
    // x is 2 when off and 46 - 22 - 2 = 22 when on.
    const qreal x = isChecked() ? width() - d - 2 : 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 2, d, d));
  }
};

// A label and value line of the summary box.
QLabel* summaryRow(QVBoxLayout* layout, QWidget* parent, const QString& label, const char* valueName,
                   QLabel** labelOut = nullptr) {
  auto* row = new QHBoxLayout();
  auto* l = ui::plainLabel(label, QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(ui::hex(colours::grey600)), parent);
  auto* v = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px; font-weight: 600; "
                                                     "background: transparent;").arg(ui::hex(colours::grey900)),
                           parent);
  v->setObjectName(QString::fromLatin1(valueName));
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(l);
  row->addStretch();
  row->addWidget(v);
  layout->addLayout(row);
  // Handed out just for a caption that changes later; the other rows leave labelOut null.
  if (labelOut) *labelOut = l;
  return v;
}

}  // namespace

// Converts to local time first, so that the day and hour shown are the ones autoDays counts with.
// The day has no leading zero, while the time is on the 24-hour clock with two digits each, as in
// 09:05.
QString ReturnRentalDialog::fmtDateTime(const QDateTime& at) {
  const QDateTime local = at.toLocalTime();
  return QString::number(local.date().day()) + u' ' + formats::monthAbbrev(local.date().month()) + u' ' +
         QString::number(local.date().year()) + QStringLiteral("  ") + local.time().toString(QStringLiteral("HH:mm"));
}

// Drops the sign, so -200 and 200 read alike. For the amount due, redraw tells a refund apart by
// colour and by the caption of the payment field.
QString ReturnRentalDialog::fmt(double amount) { return formats::fmt(std::fabs(amount)); }

// Builds the widgets from top to bottom and connects each input after its starting value is set.
// That order matters: the handlers call recalculate, and redraw then uses the summary and due
// labels without null checks, so no handler may run before those labels exist.
ReturnRentalDialog::ReturnRentalDialog(Json rental, std::shared_ptr<std::optional<Json>> result, QWidget* parent)
    : QWidget(parent), rental_(std::move(rental)), result_(std::move(result)) {
  setObjectName(QStringLiteral("returnRentalDialog"));
  // Taken once, when the dialog opens. It doesn't move on while the dialog stays open, and it is
  // the time sent if no other is picked.
  returnAt_ = Clock::instance().now();
  // Read even when the switch is hidden by the settings: the rental's own flag then still takes
  // its day off the bill.
  firstDayFree_ = json_read::isTrue(rental_, "is_first_day_free");
  figures_ = return_charge::initialFigures(rental_);
  const SettingsCache& settings = SettingsCache::instance();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Header.
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 18, 12, 12);
  headerRow->setSpacing(12);
  headerRow->addWidget(rental_parts::glyphTile(QStringLiteral("assignment_return"), colours::materialBlue700,
                                               kBlueTint, 44, 24, header));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Return Rental"),
                               QStringLiteral("color: %1; font-size: 19px; font-weight: 700;").arg(ui::hex(colours::grey900)), header);
  title->setObjectName(QStringLiteral("returnTitle"));
  auto* number = ui::plainLabel(json_read::textOf(rental_, "rental_number"),
                                QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), header);
  number->setObjectName(QStringLiteral("returnRentalNumber"));
  titles->addWidget(title);
  titles->addWidget(number);
  headerRow->addLayout(titles, 1);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("returnClose"));
  close->setIcon(ui::icon(QStringLiteral("close"), colours::grey500, 20));
  close->setIconSize(QSize(20, 20));
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setText(QStringLiteral("Close"));
  close->setCursor(Qt::PointingHandCursor);
  // Closes without touching result_, so the caller gets an empty optional, as with Cancel.
  connect(close, &QToolButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  headerRow->addWidget(close, 0, Qt::AlignTop);
  outer->addWidget(header);

  // The inputs and figures, scrolling when they do not fit.
  auto* scroll = new FittingScrollArea(this);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("returnBody"));
  // Scoped to the object name so that the white background doesn't cascade to the labels and boxes
  // inside the body.
  body->setStyleSheet(QStringLiteral("#returnBody { background: white; }"));
  scroll->setWidget(body);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
  // The stretch gives the scroll area the height left over, so the header and footer stay in view
  // while the body scrolls.
  outer->addWidget(scroll, 1);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(20, 4, 20, 8);
  layout->setSpacing(0);

  if (settings.isReturnFieldVisible(QStringLiteral("return_datetime"))) {
    layout->addWidget(ui::plainLabel(QStringLiteral("Return Date & Time"), kFieldLabelStyle, body));
    layout->addSpacing(6);
    dateBox_ = new DateTimeBox(body);
    dateBox_->setObjectName(QStringLiteral("returnDateBox"));
    // The button's text is the date itself, so the description is what tells assistive technology
    // which field this is.
    dateBox_->setAccessibleDescription(QStringLiteral("Return Date & Time"));
    // A click handler can't await the pickers, so the coroutine is handed to spawn and runs on
    // after the handler returns.
    connect(dateBox_, &QAbstractButton::clicked, this,
            [this] { spawn(pickDateTime(), QStringLiteral("return date picker")); });
    layout->addWidget(dateBox_);
    layout->addSpacing(14);
  }

  // This row follows the rental form's setting, unlike the other optional rows, which follow the
  // return form's settings.
  if (settings.isRentalFormFieldVisible(QStringLiteral("is_first_day_free"))) {
    // The colours given here are placeholders; redraw sets the real ones from firstDayFree_ before
    // the constructor ends.
    auto* row = new TintBox(Qt::white, Qt::transparent, 12, body);
    firstDayRow_ = row;
    row->setObjectName(QStringLiteral("firstDayFreeRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 10, 12, 10);
    rowLayout->setSpacing(12);
    auto* gift = new QLabel(row);
    // redraw finds the icon by this name to recolour it, so renaming it here alone would leave the
    // icon blank.
    gift->setObjectName(QStringLiteral("firstDayFreeIcon"));
    gift->setFixedSize(22, 22);
    rowLayout->addWidget(gift);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(ui::plainLabel(QStringLiteral("First Day Free"),
                                    QStringLiteral("color: %1; font-size: 14px; font-weight: 600; "
                                                   "background: transparent;").arg(ui::hex(colours::grey900)),
                                    row));
    firstDaySubtitle_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(ui::hex(colours::grey500)), row);
    firstDaySubtitle_->setObjectName(QStringLiteral("firstDayFreeSubtitle"));
    texts->addWidget(firstDaySubtitle_);
    rowLayout->addLayout(texts, 1);
    firstDaySwitch_ = new ToggleSwitch(row);
    firstDaySwitch_->setObjectName(QStringLiteral("firstDayFreeSwitch"));
    firstDaySwitch_->setText(QStringLiteral("First Day Free"));
    firstDaySwitch_->setAccessibleName(QStringLiteral("First Day Free"));
    // Set before the connection below, so that a rental with a free first day doesn't start a
    // recalculation in a half-built dialog.
    firstDaySwitch_->setChecked(firstDayFree_);
    connect(firstDaySwitch_, &QAbstractButton::toggled, this, [this](bool on) {
      firstDayFree_ = on;
      recalculate();
    });
    rowLayout->addWidget(firstDaySwitch_);
    layout->addWidget(row);
    layout->addSpacing(14);
  }

  if (settings.isReturnFieldVisible(QStringLiteral("manual_billing_days"))) {
    layout->addWidget(ui::plainLabel(QStringLiteral("Manual Billing Days (optional)"), kFieldLabelStyle, body));
    layout->addSpacing(6);
    manualDays_ = new QLineEdit(body);
    manualDays_->setObjectName(QStringLiteral("manualDaysField"));
    manualDays_->setAccessibleName(QStringLiteral("Manual Billing Days (optional)"));
    manualDays_->setPlaceholderText(QStringLiteral("0 = auto (auto days)"));
    // Admits digits or nothing, which keeps out signs and decimal points. It doesn't limit the
    // length, so a number too large for a count can still be typed; confirm refuses that one.
    manualDays_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), manualDays_));
    manualDays_->setInputMethodHints(Qt::ImhDigitsOnly);
    // Set before textChanged is connected: the handler uses manualDaysError_, which is created
    // further down.
    manualDays_->setText(QStringLiteral("0"));
    connect(manualDays_, &QLineEdit::textChanged, this, [this] {
      manualDaysError_->hide();
      recalculate();
    });
    layout->addWidget(manualDays_);
    manualDaysError_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::materialRed700)), body);
    manualDaysError_->setObjectName(QStringLiteral("manualDaysError"));
    manualDaysError_->setWordWrap(true);
    manualDaysError_->hide();
    layout->addSpacing(4);
    layout->addWidget(manualDaysError_);
    layout->addSpacing(10);
  }

  // Summary.
  auto* summary = new TintBox(colours::materialGrey100, Qt::transparent, 12, body);
  summary->setObjectName(QStringLiteral("returnSummary"));
  auto* summaryLayout = new QVBoxLayout(summary);
  summaryLayout->setContentsMargins(14, 12, 14, 12);
  summaryLayout->setSpacing(8);
  // The summary rows and the due box are built whatever the settings say, which is why redraw uses
  // them unconditionally.
  billingDays_ = summaryRow(summaryLayout, summary, QStringLiteral("Billing Days"), "billingDaysValue");
  total_ = summaryRow(summaryLayout, summary, QStringLiteral("Total Amount"), "totalAmountValue");
  // This caption is kept because redraw switches it between "Advance Paid" and "Advance +
  // Payments".
  paid_ = summaryRow(summaryLayout, summary, QStringLiteral("Advance Paid"), "paidValue", &paidLabel_);
  paidLabel_->setObjectName(QStringLiteral("paidLabel"));
  paid_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600; background: transparent;").arg(ui::hex(colours::materialGreen700)));
  layout->addWidget(summary);
  layout->addSpacing(12);

  // Current due.
  auto* dueBox = new TintBox(kDueFill, kDueBorder, 12, body);
  dueBox_ = dueBox;
  dueBox->setObjectName(QStringLiteral("currentDueBox"));
  auto* dueLayout = new QHBoxLayout(dueBox);
  dueLayout->setContentsMargins(14, 12, 14, 12);
  dueLayout->addWidget(ui::plainLabel(QStringLiteral("Current Due"),
                                      QStringLiteral("color: %1; font-size: 14px; font-weight: 600; "
                                                     "background: transparent;").arg(ui::hex(colours::grey700)),
                                      dueBox));
  dueLayout->addStretch();
  // Starts without text or style; redraw supplies both, since the colour depends on the sign of
  // the amount.
  due_ = ui::plainLabel(QString(), QString(), dueBox);
  due_->setObjectName(QStringLiteral("currentDueValue"));
  dueLayout->addWidget(due_);
  layout->addWidget(dueBox);
  layout->addSpacing(14);

  if (settings.isReturnFieldVisible(QStringLiteral("payment_received"))) {
    paymentLabel_ = ui::plainLabel(QStringLiteral("Payment Received"), kFieldLabelStyle, body);
    paymentLabel_->setObjectName(QStringLiteral("paymentLabel"));
    layout->addWidget(paymentLabel_);
    layout->addSpacing(6);
    payment_ = new MoneyField(QStringLiteral("Rs "), body);
    payment_->setObjectName(QStringLiteral("paymentField"));
    // As with the manual days, the text is set before the connection, because the handler needs
    // paymentError_ to exist.
    payment_->setText(QStringLiteral("0"));
    connect(payment_, &QLineEdit::textChanged, this, [this] {
      paymentError_->hide();
      recalculate();
    });
    layout->addWidget(payment_);
    paymentError_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::materialRed700)), body);
    paymentError_->setObjectName(QStringLiteral("paymentError"));
    paymentError_->setWordWrap(true);
    paymentError_->hide();
    layout->addSpacing(4);
    layout->addWidget(paymentError_);
    layout->addSpacing(10);
  }

  if (settings.isReturnFieldVisible(QStringLiteral("payment_method"))) {
    layout->addWidget(ui::plainLabel(QStringLiteral("Payment Method"), kFieldLabelStyle, body));
    layout->addSpacing(6);
    method_ = new QComboBox(body);
    method_->setObjectName(QStringLiteral("returnMethodField"));
    method_->setAccessibleName(QStringLiteral("Payment Method"));
    // The value travels as the item's data, so confirm reads it from there and the labels can be
    // reworded without changing what is sent.
    for (const Method& m : kMethods) method_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.value));
    layout->addWidget(method_);
    layout->addSpacing(8);
  }
  layout->addStretch();

  // Footer.
  auto* footer = new QWidget(this);
  auto* buttons = new QHBoxLayout(footer);
  buttons->setContentsMargins(20, 12, 20, 18);
  buttons->setSpacing(12);
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, footer);
  cancel->setObjectName(QStringLiteral("returnCancel"));
  connect(cancel, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  auto* confirmButton = ui::makeButton(QStringLiteral("Confirm Return"), ui::ButtonVariant::Raised, footer);
  confirmButton->setObjectName(QStringLiteral("returnConfirm"));
  confirmButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }"
                                              "QPushButton:hover { background-color: %2; }").arg(ui::hex(colours::materialBlue700), ui::hex(colours::materialBlue800)));
  connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
  ui::setFormKeys(this, confirmButton, cancel);
  buttons->addWidget(cancel, 1);
  buttons->addWidget(confirmButton, 2);
  outer->addWidget(footer);

  // Fills the labels with the initial figures: 1 day, nothing charged or paid, and the rental's
  // own current_due.
  redraw();
  // The first count follows the first frame, while the dialog is still open.
  QTimer::singleShot(0, this, [this] { recalculate(); });
}

// Gathers the current state afresh at each call. A hidden field reads as "0": for the days that
// means the automatic count, for the payment that nothing is taken. The cutoff comes from the
// settings cache each time, so a change there counts from the next recalculation.
return_charge::Inputs ReturnRentalDialog::inputs() const {
  return_charge::Inputs in;
  in.manualDaysText = manualDays_ ? manualDays_->text() : QStringLiteral("0");
  in.paymentText = payment_ ? payment_->text() : QStringLiteral("0");
  in.firstDayFree = firstDayFree_;
  in.returnAt = returnAt_;
  in.cutoffTime = SettingsCache::instance().cutoffTime();
  return in;
}

void ReturnRentalDialog::recalculate() {
  // The old figures go in as well because a rental without lines keeps its earlier totalPaid.
  figures_ = return_charge::recalculate(rental_, inputs(), figures_);
  redraw();
}

void ReturnRentalDialog::setReturnDateTime(const QDateTime& at) {
  returnAt_ = at;
  recalculate();
}

// Writes the members to the widgets and computes no charge itself. It can be repeated freely, as
// it sets no input's value and so can't set off another recalculation.
void ReturnRentalDialog::redraw() {
  if (dateBox_) {
    dateBox_->setText(fmtDateTime(returnAt_));
    dateBox_->update();
  }
  if (firstDayRow_) {
    // The cast holds because the constructor stores nothing but a TintBox in firstDayRow_; the
    // same goes for dueBox_ below.
    auto* row = static_cast<TintBox*>(firstDayRow_);
    if (firstDayFree_) {
      row->setColours(kBlueTint, kFreeDayBorder);
    } else {
      row->setColours(colours::materialGrey100, kPlainDayBorder);
    }
    firstDaySubtitle_->setText(firstDayFree_ ? QStringLiteral("1 day will be deducted from billing")
                                             : QStringLiteral("Toggle to skip 1 day of billing"));
    if (auto* icon = firstDayRow_->findChild<QLabel*>(QStringLiteral("firstDayFreeIcon"))) {
      icon->setPixmap(ui::iconPixmap(QStringLiteral("card_giftcard"),
                                     firstDayFree_ ? colours::materialBlue700 : colours::materialGrey500, 22));
    }
  }
  billingDays_->setText(QString::number(figures_.billingDays));
  total_->setText(QStringLiteral("Rs ") + fmt(figures_.totalAmount));
  // The margin of 0.01 absorbs floating-point noise. With an advance of 1000, a paid total of 1000
  // keeps "Advance Paid" and 1500 gives "Advance + Payments"; when the paid total falls back on
  // the advance, the difference is 0.
  paidLabel_->setText(figures_.totalPaid - return_charge::advance(rental_) > 0.01 ? QStringLiteral("Advance + Payments")
                                                                                  : QStringLiteral("Advance Paid"));
  paid_->setText(QStringLiteral("Rs ") + fmt(figures_.totalPaid));
  // Exactly 0 counts as due, not as a refund, so a settled rental is shown in green.
  const bool refund = figures_.currentDue < 0;
  static_cast<TintBox*>(dueBox_)->setColours(refund ? kRefundFill : kDueFill, refund ? kRefundBorder : kDueBorder);
  due_->setText(QStringLiteral("Rs ") + fmt(figures_.currentDue));
  due_->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700; background: transparent;")
                          .arg((refund ? colours::materialRed700 : colours::materialGreen700).name()));
  // The label and the field are created together, so this one test covers payment_ too.
  if (paymentLabel_) {
    paymentLabel_->setText(refund ? QStringLiteral("Refund Amount") : QStringLiteral("Payment Received"));
    // The accessible name follows the caption, so a screen reader also hears whether the amount is
    // a payment or a refund.
    payment_->setAccessibleName(paymentLabel_->text());
  }
  // The figures' widths change with their texts: lay the boxes out now, not a frame later.
  for (QWidget* box : {billingDays_->parentWidget(), dueBox_}) {
    if (box->layout()) box->layout()->activate();
  }
}

// Asks for the day, then for the time, and applies both together at the end. Cancelling either
// picker leaves returnAt_ as it was, even if a new day had already been chosen.
QCoro::Task<> ReturnRentalDialog::pickDateTime() {
  // The dialog can be destroyed while a picker is open. After each co_await, self must be tested
  // before any member is touched.
  QPointer<ReturnRentalDialog> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  ui::DatePickerOptions dateOptions;
  dateOptions.initial = returnAt_.date();
  dateOptions.first = QDate(2020, 1, 1);
  dateOptions.last = QDate(2100, 1, 1);
  auto pickingDate = ui::showDatePicker(*nav, dateOptions);
  const std::optional<QDate> day = co_await pickingDate;
  if (!self || !day) co_return;
  ui::TimePickerOptions timeOptions;
  timeOptions.initial = QTime(returnAt_.time().hour(), returnAt_.time().minute());
  auto pickingTime = ui::showTimePicker(*nav, timeOptions);
  const std::optional<QTime> time = co_await pickingTime;
  if (!self || !time) co_return;
  // Seconds are set to 0 and the value is in local time. A pick of 18:00 is therefore exactly
  // 18:00, which counts as reaching a cutoff of 18:00.
  setReturnDateTime(QDateTime(*day, QTime(time->hour(), time->minute(), 0)));
}

// Checks the payment first and the manual days second, stopping at the first refusal with its
// message shown and the field focused. The shared result is written after both have passed, so a
// refused attempt leaves it empty and the dialog open.
void ReturnRentalDialog::confirm() {
  // Without a payment field the text is empty, which readPayment accepts. The refusal branch,
  // which uses payment_ and paymentError_, is thus reached just when both exist.
  const QString paymentText = payment_ ? payment_->text() : QString();
  const std::variant<double, QString> payment = return_charge::readPayment(paymentText);
  if (const QString* refusal = std::get_if<QString>(&payment)) {
    paymentError_->setText(*refusal);
    paymentError_->show();
    payment_->setFocus();
    return;
  }
  const double paymentReceived = std::get<double>(payment);
  if (manualDays_) {
    // Days beyond what a count holds are refused, never read as "auto" or sent as typed.
    if (const auto refusal = return_charge::manualDaysProblem(manualDays_->text())) {
      manualDaysError_->setText(*refusal);
      manualDaysError_->show();
      manualDays_->setFocus();
      return;
    }
  }
  Json result = Json::object();
  result["return_datetime"] = formats::localIsoString(returnAt_).toStdString();
  // With the first day free and 0 typed, the shown days are sent, already reduced: 3 automatic
  // days go out as 2. Without the free day, a typed 0 goes out as 0.
  result["manual_billing_days"] = return_charge::manualBillingDaysToSend(
      manualDays_ ? manualDays_->text() : QStringLiteral("0"), firstDayFree_, figures_.billingDays);
  result["payment_received"] = paymentReceived;
  result["payment_method"] = (method_ ? method_->currentData().toString() : QStringLiteral("cash")).toStdString();
  *result_ = std::move(result);
  // Comes after the result is stored, because the coroutine waiting on the route reads the result
  // once the route has closed.
  ui::closeDialogConfirmed(this);
}

// Pushes the dialog as a route and waits for it to close. The answer is empty when the dialog was
// dismissed and also when no navigator is found, so a caller can't tell the two apart.
QCoro::Task<std::optional<Json>> showReturnRentalDialog(QWidget* context, Json rental) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return std::nullopt;
  // Shared between this coroutine and the dialog, so the answer can still be read here if the
  // dialog is already gone when the wait ends.
  auto result = std::make_shared<std::optional<Json>>();
  auto* dialog = new ReturnRentalDialog(std::move(rental), result);
  // Caps the height at 720; content that needs more scrolls in the body.
  dialog->setMaximumHeight(720);
  ui::DialogOptions options;
  options.maxWidth = 480;
  options.radius = 20;
  options.barrierColor = QColor(0, 0, 0, 138);  // black at 54 %
  auto route = std::make_unique<ui::DialogRoute>(dialog, options);
  route->setName(QStringLiteral("return_rental_dialog"));
  auto showing = nav->push(std::move(route));
  co_await showing;
  std::optional<Json> out = *result;
  co_return out;
}
