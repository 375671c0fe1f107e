/*
 * Shows one rental as a page of cards and runs the actions on it. The constructor builds the fixed
 * parts once, then either draws the rental it was given and refreshes it, or loads one by its id.
 * What shows follows from rental_, loading_ and error_: code that changes them calls redraw(),
 * which picks one of four stack pages and builds the cards anew. The button handlers are
 * coroutines that leave the requests for returning, paying, deleting and sharing to
 * rental_actions; a return or deletion closes the page, a payment or confirmed edit refreshes it.
 * The page can be destroyed during a wait, so members are touched afterwards only once a QPointer
 * has been checked.
 */
#include "screens/rentals/rental_detail_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/rentals/rental_actions.h"
#include "screens/rentals/return_rental_dialog.h"
#include "services/api_service.h"
#include "ui/app_keys.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "widgets/delete_confirm_sheet.h"
#include "screens/rentals/rental_parts.h"
#include "widgets/pin_helper.h"

using json_read::member;
using json_read::textOf;

namespace rental_detail {

// Writes a server date for the timeline: day, short month, year, two blanks and the 12-hour time.
// An empty text becomes "-", so a row is never left without a value.
QString fmtDate(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("-");
  const auto at = formats::parseIso(text);
  if (!at) {
    // Text that does not parse as ISO is shown up to its first blank, or whole if it has none:
    // "tomorrow noon" gives "tomorrow".
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
  }
  // A date without a time of day is shown as the server wrote it.
  if (!text.contains(u'T') && !text.trimmed().contains(u' ')) return text;
  // The change to local time can move the day as well: 22:00 UTC on 5 March is 03:00 on 6 March at
  // UTC+5. This is why the day is taken from `local` and not from the text.
  const QDateTime local = at->toLocalTime();
  return QString::number(local.date().day()) + u' ' + formats::monthAbbrev(local.date().month()) + u' ' +
         QString::number(local.date().year()) + QStringLiteral("  ") + formats::time12(local.time());
}

// Drops the sign, so a caller must tell the direction by other means: a balance of -250 is written
// like 250, under the heading "You'll Give".
QString fmt(double amount) { return formats::fmt(std::fabs(amount)); }

QString fmt(const Json& value) { return fmt(json_read::readAmount(value)); }

// Matches the status exactly, in lower case; an unknown or empty status gets the grey.
QColor statusColor(const QString& status) {
  if (status == u"open") return colours::amber500;
  if (status == u"returned") return colours::emerald500;
  if (status == u"cancelled") return colours::red500;
  return colours::materialGrey500;
}

// Lays a fresh reply over the shown rental without losing the two members a reply may leave out.
// If 500 is shown as `current_due` and the reply has none, 500 stays; if the reply says 0, the 0
// counts, since only null is filled in. For `rental_items` an empty array counts as left out too.
// A reply that is not an object is passed on untouched.
Json mergeRefresh(const Json& shown, Json reply) {
  if (!reply.is_object()) return reply;
  const Json& due = member(shown, "current_due");
  if (member(reply, "current_due").is_null() && !due.is_null()) reply["current_due"] = due;
  const Json& lines = member(reply, "rental_items");
  // Worked out before `reply` is written below, because `lines` refers into it.
  const bool noLines = lines.is_null() || (lines.is_array() && lines.empty());
  const Json& shownLines = member(shown, "rental_items");
  if (noLines && !shownLines.is_null()) reply["rental_items"] = shownLines;
  return reply;
}

}  // namespace rental_detail

namespace {

using rental_detail::fmt;


// A function-local static is made on first use, so it can be set from anywhere without regard to
// the order in which globals are initialised. While it is empty, handleEdit() opens the standard
// form.
RentalDetailScreen::FormFactory& formFactory() {
  static RentalDetailScreen::FormFactory factory;
  return factory;
}

// The white card of a section: a glyph and the title in capitals above the rows.
QWidget* sectionCard(const QString& objectName, const QString& icon, const QString& title,
                     const QList<QWidget*>& children) {
  auto* card = new rental_parts::TintBox(Qt::white, colours::grey200, 14);
  card->setObjectName(objectName);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(18, 16, 18, 16);
  layout->setSpacing(8);
  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  auto* glyph = new QLabel(card);
  glyph->setPixmap(ui::iconPixmap(icon, colours::indigo600, 18));
  glyph->setFixedSize(18, 18);
  auto* heading = ui::plainLabel(title.toUpper(), QStringLiteral("color: %1; font-size: 12px; font-weight: 700; "
                                                                 "letter-spacing: 1px; background: transparent;").arg(ui::hex(colours::grey500)),
                                 card);
  heading->setObjectName(QStringLiteral("sectionTitle"));
  header->addWidget(glyph);
  header->addWidget(heading, 1);
  layout->addLayout(header);
  layout->addSpacing(4);
  for (QWidget* child : children) {
    // The rows arrive without a parent; from here on the card owns them and deletes them with
    // itself. Each widget can therefore go into one card only.
    child->setParent(card);
    layout->addWidget(child);
  }
  return card;
}

// A label and value row.
QWidget* kv(const QString& label, const QString& value, const QColor& valueColour = colours::grey900,
            const char* valueName = nullptr) {
  // Made without a parent, since the card that will hold the row does not exist yet; sectionCard()
  // adopts it.
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(ui::hex(colours::grey600)), row));
  layout->addStretch();
  auto* v = ui::plainLabel(value,
                           QStringLiteral("color: %1; font-size: 14px; font-weight: 600; background: transparent;")
                               .arg(valueColour.name()),
                           row);
  // Gives the value label a name to be found by; rows without one stay anonymous.
  if (valueName) v->setObjectName(QString::fromLatin1(valueName));
  layout->addWidget(v);
  return row;
}

// A dot with a short line under it, the label and the date.
class TimelineRow : public QWidget {
public:
  // The left margin of 28 px keeps the texts clear of the dot and line that paintEvent() draws
  // there. Only a row with a line gets the 10 px below, as room towards the next row.
  TimelineRow(const QString& label, const QString& value, QColor colour, bool line)
      : colour_(colour), line_(line) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 0, 0, line ? 10 : 0);
    layout->setSpacing(2);
    layout->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(ui::hex(colours::grey500)), this));
    auto* v = ui::plainLabel(value, QStringLiteral("color: %1; font-size: 14px; font-weight: 600; "
                                                   "background: transparent;").arg(ui::hex(colours::grey900)),
                             this);
    v->setObjectName(QStringLiteral("timelineValue"));
    layout->addWidget(v);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starts where the dot ends (4 + 12 = 16) and lies centred under it, x 7 to 9 around the dot's
    // centre at 8. Its height would reach 2 px past the widget, where it is clipped, so the line
    // runs right down to the lower edge.
    if (line_) p.fillRect(QRect(7, 16, 2, height() - 14), colours::grey200);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(QRectF(2, 4, 12, 12));
  }

private:
  QColor colour_;
  bool line_;
};

}  // namespace

// Holds for the whole process, not for one page: every later edit uses the new factory. An empty
// one brings the standard form back.
void RentalDetailScreen::setRentalFormFactory(FormFactory factory) { formFactory() = std::move(factory); }

RentalDetailScreen::RentalDetailScreen(const screens::RentalDetailScreenArgs& args, QWidget* parent)
    : QWidget(parent), rentalId_(args.rentalId) {
  setObjectName(QStringLiteral("RentalDetailScreen"));
  // Without this attribute a subclass of QWidget does not paint the background a style sheet gives
  // it.
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  appBar_ = new ui::AppBar(QString(), true, this);
  statusPill_ = ui::plainLabel(QString(), QString(), appBar_);
  statusPill_->setObjectName(QStringLiteral("detailStatusPill"));
  statusPill_->setAlignment(Qt::AlignCenter);
  // Fixed at twice the 11 px corner radius that redraw() sets, which makes the pill's ends half
  // circles. The minimum width keeps it at least as wide as it is high.
  statusPill_->setFixedHeight(22);
  statusPill_->setMinimumWidth(22);
  // The pill goes right after the title.
  auto* barRow = qobject_cast<QHBoxLayout*>(appBar_->layout());
  auto* titleLabel = appBar_->findChild<QLabel*>(QStringLiteral("appBarTitle"));
  // Becomes -1 when the bar has another kind of layout or no such title label, and the pill is
  // then added like an action instead.
  const int titleAt = barRow && titleLabel ? barRow->indexOf(titleLabel) : -1;
  if (titleAt >= 0) {
    // The title gives up its stretch, as otherwise it would push the pill away to the right. A new
    // stretch after the pill takes the free space: with the title at 1, the pill goes to 2 and the
    // stretch to 3.
    barRow->setStretch(titleAt, 0);
    barRow->insertWidget(titleAt + 1, statusPill_, 0, Qt::AlignVCenter);
    barRow->insertStretch(titleAt + 2, 1);
  } else {
    appBar_->addAction(statusPill_);
  }
  // Makes a button of the bar, wires it to its handler and remembers it in barActions_, so that
  // redraw() can hide the buttons while there is no rental to act on.
  auto addBarAction = [this](const QString& icon, const QString& tip, const char* name, auto handler) {
    QAbstractButton* b = appBar_->addIconAction(icon, tip);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QAbstractButton::clicked, this, handler);
    barActions_ << b;
  };
  // Each handler returns a task; spawn() takes it, as a click has nobody to await it.
  addBarAction(QStringLiteral("edit"), QStringLiteral("Edit"), "detailEdit",
               [this] { spawn(handleEdit(), QStringLiteral("rental edit")); });
  addBarAction(QStringLiteral("share"), QStringLiteral("Share PDF"), "detailShare",
               [this] { spawn(handleSharePdf(), QStringLiteral("rental PDF")); });
  addBarAction(QStringLiteral("delete_outline"), QStringLiteral("Delete"), "detailDelete",
               [this] { spawn(handleDelete(), QStringLiteral("rental delete")); });
  outer->addWidget(appBar_);

  // The order in which pages are added here is fixed: loading 0, error 1, no data 2, full 3.
  // redraw() selects them by these numbers, so a page put in between shifts the ones after it.
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_, 1);
  auto* loadingView = new ui::LoadingView(stack_);
  loadingView->setObjectName(QStringLiteral("detailLoading"));
  stack_->addWidget(loadingView);
  errorLabel_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red600)), stack_);
  errorLabel_->setObjectName(QStringLiteral("detailError"));
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  stack_->addWidget(errorLabel_);
  auto* noData = ui::plainLabel(QStringLiteral("No data"), QStringLiteral("color: %1; font-size: 15px;").arg(ui::hex(colours::grey500)), stack_);
  noData->setObjectName(QStringLiteral("detailNoData"));
  noData->setAlignment(Qt::AlignCenter);
  stack_->addWidget(noData);

  auto* full = new QWidget(stack_);
  auto* fullLayout = new QVBoxLayout(full);
  fullLayout->setContentsMargins(0, 0, 0, 0);
  fullLayout->setSpacing(0);
  scroll_ = new QScrollArea(full);
  scroll_->setObjectName(QStringLiteral("detailScroll"));
  // The cards are fitted to the width of the viewport, which is why the horizontal scroll bar can
  // stay off.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui::setStyleRole(scroll_, "listPage");
  new ui::PullToRefresh(scroll_, [this] { return refresh(); });
  fullLayout->addWidget(scroll_, 1);

  // Lies below the scroll area rather than over it, so the buttons stay in view while the cards
  // scroll.
  bottomBar_ = new rental_parts::TintBox(Qt::white, colours::grey200, 0, full);
  bottomBar_->setObjectName(QStringLiteral("detailBottomBar"));
  auto* bar = new QHBoxLayout(bottomBar_);
  bar->setContentsMargins(16, 12, 16, 12);
  bar->setSpacing(10);
  auto* returnButton = ui::makeButton(QStringLiteral("Return Rental"), ui::ButtonVariant::Raised, bottomBar_);
  returnButton->setObjectName(QStringLiteral("detailReturn"));
  returnButton->setIcon(ui::icon(QStringLiteral("assignment_return"), Qt::white, 18));
  returnButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(ui::hex(colours::materialBlue700)));
  connect(returnButton, &QPushButton::clicked, this, [this] { spawn(handleReturn(), QStringLiteral("rental return")); });
  auto* paymentButton = ui::makeButton(QStringLiteral("Receive Payment"), ui::ButtonVariant::Raised, bottomBar_);
  paymentButton->setObjectName(QStringLiteral("detailReceivePayment"));
  paymentButton->setIcon(ui::icon(QStringLiteral("payments"), Qt::white, 18));
  paymentButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(ui::hex(colours::emerald500)));
  connect(paymentButton, &QPushButton::clicked, this,
          [this] { spawn(handleReceivePayment(), QStringLiteral("rental payment")); });
  bar->addWidget(returnButton, 1);
  bar->addWidget(paymentButton, 1);
  returnButton_ = returnButton;
  paymentButton_ = paymentButton;
  fullLayout->addWidget(bottomBar_);
  stack_->addWidget(full);

  // A rental that was handed over wins over an id: it is drawn at once and brought up to date
  // behind. With an id alone, loadFull() puts the loading view up until the reply is there. With
  // neither, the page says "No data" and sends nothing.
  if (args.rental) {
    rental_ = *args.rental;
    redraw();
    spawn(refresh(), QStringLiteral("rental refresh"));
  } else if (args.rentalId) {
    redraw();
    spawn(loadFull(), QStringLiteral("rental load"));
  } else {
    redraw();
  }
}

// Brings the whole page in line with the state, so it can be called after any change to it. A
// rental takes precedence over loading_ and error_, and loading_ over error_; the bar's title,
// pill and actions need a rental and are blank or hidden without one.
void RentalDetailScreen::redraw() {
  const bool full = rental_.has_value();
  for (QWidget* action : barActions_) action->setVisible(full);
  statusPill_->setVisible(full);
  if (!full) {
    appBar_->setTitle(QString());
    if (loading_) {
      stack_->setCurrentIndex(0);
    } else if (error_) {
      errorLabel_->setText(*error_);
      stack_->setCurrentIndex(1);
    } else {
      stack_->setCurrentIndex(2);
    }
    return;
  }
  const Json& r = *rental_;
  // The rental's number as the server writes it ("RNT-0001"), as every other page shows it.
  const QString number = textOf(r, "rental_number");
  appBar_->setTitle(number.isEmpty() ? QStringLiteral("Rental") : number);
  const QString status = textOf(r, "status");
  const QColor colour = rental_detail::statusColor(status);
  statusPill_->setText(status.toUpper());
  // The tint is laid over white, so that the pill reads on the coloured bar.
  const QColor opaqueFill = QColor::fromRgbF(1 - 0.15 * (1 - colour.redF()), 1 - 0.15 * (1 - colour.greenF()),
                                             1 - 0.15 * (1 - colour.blueF()));
  // The fill is 15 % status colour and 85 % white: a channel of 0.2 becomes 1 - 0.15 * 0.8 = 0.88,
  // while 1 stays 1. The text keeps the full colour and so stands out from it.
  statusPill_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px; padding: 0 10px; "
                                            "font-size: 12px; font-weight: 700;")
                                 .arg(colour.name(), opaqueFill.name()));

  // Remembered before the old cards are taken out and put back after the new ones are in, so that
  // a refresh does not throw the reader back to the top. If the new cards are shorter, the scroll
  // bar limits the value to its range.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // Taking the widget out passes its ownership here; setWidget() would otherwise delete the old
  // cards at once. deleteLater() leaves them alive until control is back in the event loop. On the
  // first draw there are none and `old` is null.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(buildCards());
  if (old) old->deleteLater();
  scroll_->verticalScrollBar()->setValue(scrolled);

  const bool open = status == u"open";
  // What is owed stands in `current_due` while the rental is open and in `balance_amount`
  // afterwards. buildCards() and handleReceivePayment() choose in the same way, and the three must
  // stay alike, or the sheet would ask for another amount than the page shows.
  const double balance = json_read::readAmount(r, open ? "current_due" : "balance_amount");
  returnButton_->setVisible(open);
  // A remainder of up to 0.01 counts as paid: 0.004 offers no payment, 0.5 does. A negative
  // balance, owed to the customer, offers none either.
  paymentButton_->setVisible(balance > 0.01);
  // Shown exactly when at least one of its two buttons is, so no empty bar is left over.
  bottomBar_->setVisible(open || balance > 0.01);
  stack_->setCurrentIndex(3);
}

// Builds a new set of cards from rental_, which must hold a value. The result has no parent;
// redraw() hands it to the scroll area, which then owns it. The page itself is not changed.
QWidget* RentalDetailScreen::buildCards() const {
  const Json& r = *rental_;
  auto* cards = new QWidget();
  cards->setObjectName(QStringLiteral("detailCards"));
  ui::setStyleRole(cards, "listPage");
  auto* layout = new QVBoxLayout(cards);
  layout->setContentsMargins(20, 16, 20, 0);
  layout->setSpacing(12);

  const bool open = textOf(r, "status") == u"open";
  const double advance = json_read::readAmount(r, "advance_amount");
  const double discount = json_read::readAmount(r, "discount_amount");
  const double total = json_read::readAmount(r, "total_amount");
  const double balance = json_read::readAmount(r, open ? "current_due" : "balance_amount");
  // Without a total above 0 the figure is put together from its parts: an advance of 200, a
  // balance of 500 and a discount of 50 give 750.
  const double totalShown = total > 0 ? total : advance + balance + discount;

  // Customer.
  {
    const Json& customer = member(r, "customer");
    const QString billing = textOf(r, "billing_name").trimmed();
    const QString customerName = textOf(customer, "name").trimmed();
    // The billing name comes first, then the customer's own; both were trimmed, so a name of
    // blanks counts as missing.
    QString name = billing;
    if (name.isEmpty()) name = customerName;
    if (name.isEmpty()) name = QStringLiteral("Walk-in Customer");
    QList<QWidget*> rows;
    auto* nameLabel = ui::plainLabel(name, QStringLiteral("color: %1; font-size: 18px; font-weight: 700; "
                                                          "background: transparent;").arg(ui::hex(colours::grey900)));
    nameLabel->setObjectName(QStringLiteral("customerName"));
    nameLabel->setWordWrap(true);
    rows << nameLabel;
    // The customer is named a second time only if the rental is billed to someone else. With one
    // of the two names missing, or both alike, the line would repeat the heading.
    if (!billing.isEmpty() && !customerName.isEmpty() && billing != customerName) {
      auto* also = ui::plainLabel(QStringLiteral("Customer: ") + customerName,
                                  QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(ui::hex(colours::grey500)));
      also->setObjectName(QStringLiteral("customerAlso"));
      rows << also;
    }
    const Json& ownPhone = member(r, "customer_phone");
    // The rental's own value wins whenever it is not null, even if it is empty; the customer
    // record is asked only when the rental has none. The identity number below follows the same
    // rule, and an empty outcome drops its row.
    const QString phone = ownPhone.is_null() ? textOf(customer, "phone") : json_read::textForm(ownPhone);
    const Json& ownCnic = member(r, "cnic_number");
    const QString cnic = ownCnic.is_null() ? textOf(customer, "cnic") : json_read::textForm(ownCnic);
    const QString refName = textOf(r, "reference_name");
    const QString refPhone = textOf(r, "reference_phone");
    if (!phone.isEmpty()) rows << ui::iconInfoRow(QStringLiteral("phone"), phone);
    if (!cnic.isEmpty()) rows << ui::iconInfoRow(QStringLiteral("badge"), cnic);
    if (!refName.isEmpty()) rows << ui::iconInfoRow(QStringLiteral("person"), QStringLiteral("Ref: ") + refName);
    if (!refPhone.isEmpty()) rows << ui::iconInfoRow(QStringLiteral("phone"), QStringLiteral("Ref: ") + refPhone);
    layout->addWidget(sectionCard(QStringLiteral("customerCard"), QStringLiteral("person"), QStringLiteral("Customer"), rows));
  }

  // Items.
  {
    const Json& lines = member(r, "rental_items");
    // Anything but an array counts as no lines, and the card then says "No items" under a count of
    // 0.
    const int count = lines.is_array() ? int(lines.size()) : 0;
    QList<QWidget*> rows;
    if (count == 0) {
      rows << ui::plainLabel(QStringLiteral("No items"), QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(ui::hex(colours::grey400)));
    } else {
      int at = 0;
      for (const Json& line : lines) {
        const Json& itemName = member(member(line, "item"), "name");
        // A line without an item name is shown by its id, for example "Item #12".
        const QString name = itemName.is_null() ? QStringLiteral("Item #") + textOf(line, "item_id") : json_read::textForm(itemName);
        const double rateAmount = json_read::readAmount(line, "rate_amount");
        // `rate_amount` counts only when it is above 0; a line with 0 or no such amount falls back
        // to `daily_rate`.
        const double rate = rateAmount > 0 ? rateAmount : json_read::readAmount(line, "daily_rate");
        const long long quantity = json_read::readWhole(member(line, "quantity")).value_or(0);
        const Json& billed = member(line, "billing_days");
        // The billed days come before the plain `days`, which are read only when `billing_days` is
        // null. Days that cannot be read count as 1, so the line still shows the price of a day,
        // whereas an unreadable quantity counts as 0.
        const long long days = json_read::readWhole(billed.is_null() ? member(line, "days") : billed).value_or(1);
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("itemLine"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* nameLabel = ui::plainLabel(name, QStringLiteral("color: %1; font-size: 14px; font-weight: 600; "
                                                              "background: transparent;").arg(ui::hex(colours::grey900)),
                                         row);
        nameLabel->setObjectName(QStringLiteral("itemName"));
        // Reads like "2 x Rs 150 x 3 days". The plural starts at 2, so both 0 and 1 are followed
        // by "day".
        auto* detail = ui::plainLabel(QString::number(quantity) + QStringLiteral(" x Rs ") + fmt(rate) + QStringLiteral(" x ") +
                                          QString::number(days) + QStringLiteral(" day") + (days >= 2 ? QStringLiteral("s") : QString()),
                                      QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(ui::hex(colours::grey500)), row);
        detail->setObjectName(QStringLiteral("itemDetail"));
        texts->addWidget(nameLabel);
        texts->addWidget(detail);
        rowLayout->addLayout(texts, 1);
        // Worked out from the three figures beside it and not read from the line: 2 * 150 * 3
        // gives 900. Both counts are turned into doubles first, so no integer product can
        // overflow.
        auto* amount = ui::plainLabel(QStringLiteral("Rs ") + fmt(double(quantity) * rate * double(days)),
                                      QStringLiteral("color: %1; font-size: 14px; font-weight: 700; background: transparent;").arg(ui::hex(colours::grey900)),
                                      row);
        amount->setObjectName(QStringLiteral("itemTotal"));
        rowLayout->addWidget(amount);
        rows << row;
        // Puts a divider between lines but none after the last: with three items `at` is 1 and 2
        // at the two dividers and 3 at the end.
        if (++at < count) rows << ui::thinRowDivider();
      }
    }
    layout->addWidget(sectionCard(QStringLiteral("itemsCard"), QStringLiteral("inventory"),
                                  QStringLiteral("Items  (") + QString::number(count) + u')', rows));
  }

  // Payment summary.
  {
    QList<QWidget*> rows;
    rows << kv(QStringLiteral("Total Amount"), QStringLiteral("Rs ") + fmt(totalShown), colours::grey900,
               "summaryTotal");
    if (discount > 0) rows << kv(QStringLiteral("Discount"), QStringLiteral("- Rs ") + fmt(discount), colours::materialRed600, "summaryDiscount");
    // What the customer paid in all: the advance, and the later payments when there are any (as
    // the return dialog shows it), so that total, paid and balance add up.
    const double paid =
        json_read::tryReadAmount(json_read::member(r, "total_paid_by_customer")).value_or(advance);
    // An advance of 200 and 500 paid in all reads "Advance + Payments" with 500. If the reply has
    // no total paid, `paid` equals the advance, the difference is 0 and the plain "Advance Paid"
    // shows. The margin of 0.01 keeps rounding remainders from counting as a payment.
    if (paid - advance > 0.01) {
      rows << kv(QStringLiteral("Advance + Payments"), QStringLiteral("Rs ") + fmt(paid), colours::emerald500, "summaryAdvance");
    } else {
      rows << kv(QStringLiteral("Advance Paid"), QStringLiteral("Rs ") + fmt(advance), colours::emerald500, "summaryAdvance");
    }
    auto* divider = new QWidget();
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ui::hex(colours::grey200)));
    rows << divider;
    // The sign gives the direction: from 0 upwards the customer owes the shop, below 0 the shop
    // owes the customer. Colour, heading and explanation all follow it.
    const QColor balanceColour = balance >= 0 ? colours::emerald500 : colours::materialRed600;
    // Fill and frame are the balance's colour at 8 % and 25 % opacity, so the box changes with the
    // sign without colours of its own.
    QColor tint = balanceColour;
    tint.setAlphaF(0.08);
    QColor edge = balanceColour;
    edge.setAlphaF(0.25);
    auto* box = new rental_parts::TintBox(tint, edge, 12);
    box->setObjectName(QStringLiteral("balanceBox"));
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    auto* who = ui::plainLabel(balance >= 0 ? QStringLiteral("You'll Get") : QStringLiteral("You'll Give"),
                               QStringLiteral("color: %1; font-size: 15px; font-weight: 700; background: transparent;")
                                   .arg(balanceColour.name()),
                               box);
    who->setObjectName(QStringLiteral("balanceWho"));
    QString what;
    // Tested before the sign, so a remainder smaller than 0.01 on either side of 0 reads "Settled"
    // and not as a debt.
    if (std::fabs(balance) < 0.01) {
      what = QStringLiteral("Settled");
    } else {
      what = balance >= 0 ? QStringLiteral("Receivable from customer") : QStringLiteral("Refund to customer");
    }
    auto* whatLabel = ui::plainLabel(what, QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(ui::hex(colours::grey500)), box);
    whatLabel->setObjectName(QStringLiteral("balanceWhat"));
    words->addWidget(who);
    words->addWidget(whatLabel);
    boxLayout->addLayout(words, 1);
    // Written without its sign by fmt(); the heading on the left says which way the money goes.
    auto* amount = ui::plainLabel(QStringLiteral("Rs ") + fmt(balance),
                                  QStringLiteral("color: %1; font-size: 22px; font-weight: 800; background: transparent;")
                                      .arg(balanceColour.name()),
                                  box);
    amount->setObjectName(QStringLiteral("balanceAmount"));
    boxLayout->addWidget(amount);
    rows << box;
    layout->addWidget(sectionCard(QStringLiteral("summaryCard"), QStringLiteral("payments"),
                                  QStringLiteral("Payment Summary"), rows));
  }

  // Timeline.
  {
    QList<QWidget*> rows;
    // This row carries the line that leads to the next one; the row after it is the last and has
    // none.
    rows << new TimelineRow(QStringLiteral("Start"), rental_detail::fmtDate(textOf(r, "start_datetime")), colours::indigo600, true);
    // An open rental shows when it is due back. Every other status, cancelled included, shows the
    // actual return, which is "-" when the rental has no such date.
    if (open) {
      rows << new TimelineRow(QStringLiteral("Expected Return"), rental_detail::fmtDate(textOf(r, "expected_return_date")),
                              colours::amber500, false);
    } else {
      rows << new TimelineRow(QStringLiteral("Return"), rental_detail::fmtDate(textOf(r, "return_datetime")), colours::emerald500, false);
    }
    layout->addWidget(sectionCard(QStringLiteral("timelineCard"), QStringLiteral("schedule"), QStringLiteral("Timeline"), rows));
  }

  // Notes.
  const QString notes = textOf(r, "notes");
  // Without notes the card is left out altogether, unlike the other four, which are always there.
  if (!notes.isEmpty()) {
    auto* text = ui::plainLabel(notes, QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(ui::hex(colours::grey700)));
    text->setObjectName(QStringLiteral("notesText"));
    text->setWordWrap(true);
    layout->addWidget(sectionCard(QStringLiteral("notesCard"), QStringLiteral("description"), QStringLiteral("Notes"), {text}));
  }
  // Room below the last card, so that it can be scrolled up well clear of the lower edge; the
  // layout's own bottom margin is 0.
  layout->addSpacing(100);
  return cards;
}

// The first load of a page that has just an id. The loading view goes up before the request is
// sent, and a failure is kept in error_ for the error page, since there is no rental to fall back
// on. An earlier error is cleared first.
QCoro::Task<> RentalDetailScreen::loadFull() {
  QPointer<RentalDetailScreen> self(this);
  if (!rentalId_) co_return;
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto loading = ApiService::fetchRentalDetail(*rentalId_);
    // Received into a local, because the page may be gone by now; rental_ may be written only
    // after the check that follows.
    Json reply = co_await loading;
    if (!self) co_return;
    // Taken over whole, without mergeRefresh(): on this path no earlier rental is shown whose
    // members could be kept.
    rental_ = std::move(reply);
    loading_ = false;
    redraw();
  } catch (const std::exception& e) {
    if (!self) co_return;
    loading_ = false;
    error_ = userText(e);
    redraw();
  }
  // Sent after a failure as well as after a success, so it says that the load has ended, not that
  // it worked.
  if (self) emit loadFinished();
}

// Reads the shown rental from the server again while the page stays as it is, without the loading
// view. If there is no rental, or none with a readable id, it returns at once and loadFinished()
// is not sent.
QCoro::Task<> RentalDetailScreen::refresh() {
  QPointer<RentalDetailScreen> self(this);
  if (!rental_) co_return;
  const auto id = json_read::readId(*rental_, "id");
  if (!id) co_return;
  // A copy, since the coroutine waits below and rental_ can be replaced in the meantime; the reply
  // is merged with what was shown when the request began.
  const Json before = *rental_;
  try {
    auto loading = ApiService::fetchRentalDetail(*id);
    Json reply = co_await loading;
    if (!self) co_return;
    rental_ = rental_detail::mergeRefresh(before, std::move(reply));
    redraw();
  } catch (const std::exception&) {
    // A failed refresh keeps what the page shows.
  }
  if (self) emit loadFinished();
}

// Leaves the page with `true` as the route's result, for whoever opened it. The handlers call it
// last, after the server's answer and the notice.
void RentalDetailScreen::closeWithResult() { ui::Navigator::closeRouteOf(this, true); }

// Asks for the PIN before it opens the return dialog, so nobody fills in a return that is then not
// allowed. A refused PIN or a dialog left without an answer ends it silently, with nothing sent.
QCoro::Task<> RentalDetailScreen::handleReturn() {
  qDebug().noquote() << "[DETAIL] return button pressed";
  if (!rental_) co_return;
  QPointer<RentalDetailScreen> self(this);
  // Fixed for the whole action: a refresh may replace rental_ during the waits, but the rental
  // that the dialog showed is the one that is returned.
  const Json rental = *rental_;
  auto guarding = PinHelper::requirePin(this, QStringLiteral("return"), QStringLiteral("Enter your PIN to proceed with the return"),
                                        QStringLiteral("Return Rental"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  auto asking = showReturnRentalDialog(this, rental);
  const std::optional<Json> result = co_await asking;
  if (!result || !self) co_return;
  try {
    auto sending = rental_actions::sendReturn(rental, *result);
    co_await sending;
    if (!self) co_return;
    // Shows the green notice and starts the list reloads while the page still exists; only then is
    // it closed. A failure skips both and leaves the page open, so the user can try again.
    rental_actions::showSuccess(QStringLiteral("Rental returned successfully"));
    closeWithResult();
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Return failed: ") + userText(e), {.background = colours::materialRed700});
  }
}

QCoro::Task<> RentalDetailScreen::handleReceivePayment() {
  qDebug().noquote() << "[DETAIL] receive payment button pressed";
  if (!rental_) co_return;
  QPointer<RentalDetailScreen> self(this);
  const Json rental = *rental_;
  const bool open = textOf(rental, "status") == u"open";
  // The same choice of field as in redraw(), made on the copy, so it gives the amount that goes
  // with the rental passed on.
  const double due = json_read::readAmount(rental, open ? "current_due" : "balance_amount");
  // The button is hidden without a debt, but the handler does not rely on that; the negated form
  // stops NaN as well.
  if (!(due > 0)) co_return;
  auto paying = rental_actions::takePayment(QPointer<QWidget>(this), rental, due);
  const bool recorded = co_await paying;
  if (!recorded || !self) co_return;
  // takePayment() has already shown the notice and started the list reloads, so what is left is
  // this page's own figures. It stays open, unlike after a return, because the rental is still
  // there to look at.
  auto refreshing = refresh();
  co_await refreshing;
}

// Asks twice before it deletes: first the confirmation sheet, which names the rental, then the
// PIN. The request goes out only after both, for the rental as it was when the button was pressed.
QCoro::Task<> RentalDetailScreen::handleDelete() {
  qDebug().noquote() << "[DETAIL] delete button pressed";
  if (!rental_) co_return;
  QPointer<RentalDetailScreen> self(this);
  const Json rental = *rental_;
  DeleteConfirmOptions options;
  options.rentalNumber = textOf(rental, "rental_number");
  auto asking = showDeleteConfirmSheet(this, options);
  const bool confirmed = co_await asking;
  if (!confirmed || !self) co_return;
  // Leaves 300 ms between the answer of the sheet and the PIN prompt. This is a wait like the
  // others: the page can vanish during it and is checked again before it serves as the prompt's
  // parent.
  auto waiting = QCoro::sleepFor(std::chrono::milliseconds(300));
  co_await waiting;
  if (!self) co_return;
  auto guarding = PinHelper::requirePin(this, QStringLiteral("delete"), QStringLiteral("Enter your PIN to delete this rental"),
                                        QStringLiteral("Delete Rental"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  try {
    auto deleting = rental_actions::deleteRental(rental);
    co_await deleting;
    if (!self) co_return;
    // As with a return, the notice and reloads come first and closing the page second; there is no
    // rental left for it to show.
    rental_actions::showSuccess(QStringLiteral("Rental deleted"));
    closeWithResult();
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Delete failed: ") + userText(e), {.background = colours::materialRed700});
  }
}

// Needs no PIN, as nothing is changed. There is also no QPointer check of its own, because no
// member is touched after the wait; the rental is copied into sharePdf(), which watches the page
// by the pointer it is given.
QCoro::Task<> RentalDetailScreen::handleSharePdf() {
  qDebug().noquote() << "[DETAIL] share button pressed";
  if (!rental_) co_return;
  auto sharing = rental_actions::sharePdf(QPointer<QWidget>(this), *rental_);
  co_await sharing;
}

// Opens the rental form on a copy of the shown rental, so what is typed there does not alter this
// page. The new values come from the server afterwards, through refresh().
QCoro::Task<> RentalDetailScreen::handleEdit() {
  qDebug().noquote() << "[DETAIL] edit button pressed";
  if (!rental_) co_return;
  QPointer<RentalDetailScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  screens::AddRentalScreenArgs args;
  args.rental = *rental_;
  // A factory that was set replaces the standard form; both get the same arguments.
  QWidget* form = formFactory() ? formFactory()(args) : screens::addRentalScreen(args);
  auto editing = nav->pushPage(form);
  const QVariant result = co_await editing;
  // Leaving the form without confirming means nothing was saved that this page would have to show,
  // so no request is made.
  if (!self || !ui::isConfirmed(result)) co_return;
  auto refreshing = refresh();
  co_await refreshing;
}
