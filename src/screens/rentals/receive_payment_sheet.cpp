/*
 * Builds the form in which a received payment is typed and hands the entry back to a waiting
 * coroutine. showReceivePaymentSheet() makes a shared, empty optional, gives it to the
 * PaymentSheet it pushes and reads it once the route has closed. confirm(), run by the Receive
 * button, is the one place that fills it, so any other way out leaves it empty and the caller gets
 * nullopt. Which field blocks show follows SettingsCache, at construction and again whenever it
 * reports a change.
 */
#include "screens/rentals/receive_payment_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "core/json_read.h"
#include "core/typed_number.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"
#include "widgets/money_field.h"
#include "screens/rentals/add_rental_screen_logic.h"
#include "screens/rentals/rental_parts.h"

namespace {

// `value` is stored as the drop-down item's data and ends up in ReceivedPayment::method; `label`
// is only shown.
struct Method {
  const char* value;
  const char* label;
};
// The first entry is the one a freshly filled combo box selects, so its place decides the method
// taken when the user leaves the field alone.
constexpr Method kMethods[] = {{"cash", "Cash"}, {"bank", "Bank Transfer"}, {"cheque", "Cheque"}, {"other", "Other"}};

// The box of what is still owed: Tailwind orange 50 framed in orange 200, its texts in orange
// 800 and, the figure, orange 700.
const QColor kOwedFill = QColor::fromRgba(0xFFFFF7ED);
const QColor kOwedBorder = QColor::fromRgba(0xFFFED7AA);
const QColor kOwedText = QColor::fromRgba(0xFF9A3412);
const QColor kOwedFigure = QColor::fromRgba(0xFFC2410C);

using rental_parts::FittingScrollArea;
using rental_parts::GrabHandle;
using rental_parts::TintBox;
using rental_parts::glyphTile;

// The sheet's content and its buttons. The answer is not kept in the widget but in an object
// shared with the coroutine, so it can still be read after the sheet has been destroyed.
class PaymentSheet : public QWidget {
public:
  PaymentSheet(const QString& rentalNumber, double amountDue,
               std::shared_ptr<std::optional<ReceivedPayment>> result)
      : result_(std::move(result)) {
    setObjectName(QStringLiteral("receivePaymentSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FittingScrollArea(this);
    // The sheet's own white shape, with its rounded top corners, shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("receivePaymentBody"));
    scroll->setWidget(body);
    // Must follow setWidget(), which turns the automatic background fill of the widget it takes
    // on; cleared earlier, the body would cover the sheet's rounded white shape.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 10, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(new GrabHandle(body), 0, Qt::AlignHCenter);
    layout->addSpacing(18);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(glyphTile(QStringLiteral("payments"), colours::emerald500,
                                colours::emerald100, 40, 22, body));
    auto* title = ui::plainLabel(QStringLiteral("Receive Payment"),
                                 QStringLiteral("color: %1; font-size: 19px; font-weight: 700;").arg(ui::hex(colours::grey900)), body);
    title->setObjectName(QStringLiteral("paymentTitle"));
    header->addWidget(title, 1);
    layout->addLayout(header);
    layout->addSpacing(16);

    auto* info = new TintBox(kOwedFill, kOwedBorder, 12, body);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(14, 12, 14, 12);
    infoLayout->setSpacing(4);
    auto* rental = ui::plainLabel(QStringLiteral("Rental: ") + rentalNumber,
                                  QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(ui::hex(kOwedText)), info);
    rental->setObjectName(QStringLiteral("paymentInfoRental"));
    auto* pending = ui::plainLabel(QStringLiteral("Pending: Rs ") + rupeesText(amountDue),
                                   QStringLiteral("color: %1; font-size: 20px; font-weight: 700; "
                                                  "background: transparent;").arg(ui::hex(kOwedFigure)),
                                   info);
    pending->setObjectName(QStringLiteral("paymentInfoPending"));
    infoLayout->addWidget(rental);
    infoLayout->addWidget(pending);
    layout->addWidget(info);
    layout->addSpacing(16);

    amountBlock_ = new QWidget(body);
    auto* amountLayout = fieldBlock(amountBlock_, QStringLiteral("Amount to Receive"));
    amount_ = new MoneyField(QStringLiteral("Rs "), amountBlock_);
    amount_->setObjectName(QStringLiteral("paymentAmountField"));
    amount_->setAccessibleName(QStringLiteral("Amount to Receive"));
    // Pressing Receive without typing takes the whole due, because confirm() reads this same text
    // back. For a due of 412.7 the field starts as "412.7", not 413.
    amount_->setText(rupeesText(amountDue));
    amountLayout->addWidget(amount_);
    layout->addWidget(amountBlock_);

    methodBlock_ = new QWidget(body);
    auto* methodLayout = fieldBlock(methodBlock_, QStringLiteral("Payment Method"));
    method_ = new QComboBox(methodBlock_);
    method_->setObjectName(QStringLiteral("paymentMethodField"));
    method_->setAccessibleName(QStringLiteral("Payment Method"));
    for (const Method& m : kMethods) method_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.value));
    methodLayout->addWidget(method_);
    layout->addWidget(methodBlock_);

    notesBlock_ = new QWidget(body);
    auto* notesLayout = fieldBlock(notesBlock_, QStringLiteral("Notes (optional)"));
    notes_ = new QPlainTextEdit(notesBlock_);
    notes_->setObjectName(QStringLiteral("paymentNotesField"));
    notes_->setAccessibleName(QStringLiteral("Notes (optional)"));
    // Tab moves on to the next control instead of typing a tab character into the note.
    notes_->setTabChangesFocus(true);
    // Two lines of text and a fixed 28 px around them: with a line spacing of 17 px the field is 2
    // * 17 + 28 = 62 px high, and longer notes scroll.
    notes_->setFixedHeight(2 * notes_->fontMetrics().lineSpacing() + 28);
    notesLayout->addWidget(notes_);
    layout->addWidget(notesBlock_);

    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, body);
    cancel->setObjectName(QStringLiteral("paymentCancel"));
    // Closes without touching result_, which therefore stays empty and reads as "nothing entered".
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
    auto* receive = ui::makeButton(QStringLiteral("Receive"), ui::ButtonVariant::Raised, body);
    receive->setObjectName(QStringLiteral("paymentReceive"));
    receive->setIcon(ui::icon(QStringLiteral("check"), Qt::white, 18));
    receive->setIconSize(QSize(18, 18));
    receive->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }"
                                          "QPushButton:hover { background-color: %2; }").arg(ui::hex(colours::emerald500), ui::hex(colours::emerald600)));
    connect(receive, &QPushButton::clicked, this, [this] { confirm(); });
    ui::setFormKeys(this, receive, cancel);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(receive, 2);
    layout->addLayout(buttons);

    // Comes after the three blocks are made, since it dereferences each of them. The connection
    // below names `this` as its context, so it ends with the sheet and a later settings change
    // cannot reach a destroyed one.
    applyVisibility();
    connect(&SettingsCache::instance(), &SettingsCache::changed, this, [this] { applyVisibility(); });
  }

private:
  // Heads `block` with its label and returns the layout, to which the caller adds the field. The
  // 14 px gap below a field is the block's own margin, not spacing of the outer layout, so a
  // hidden block takes its gap away with it.
  static QVBoxLayout* fieldBlock(QWidget* block, const QString& label) {
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(6);
    auto* l = ui::plainLabel(label, QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey700)), block);
    layout->addWidget(l);
    return layout;
  }

  // Hides a block as a whole, label and field together. The field's content is left as it is,
  // which is why confirm() can read all three fields without asking which of them show.
  void applyVisibility() {
    const SettingsCache& settings = SettingsCache::instance();
    amountBlock_->setVisible(settings.isPaymentFieldVisible(QStringLiteral("amount")));
    methodBlock_->setVisible(settings.isPaymentFieldVisible(QStringLiteral("payment_method")));
    notesBlock_->setVisible(settings.isPaymentFieldVisible(QStringLiteral("notes")));
  }

  // Gathers the fields and closes the sheet. The answer has to be stored before the route is
  // closed, because the waiting coroutine reads it when it resumes.
  void confirm() {
    ReceivedPayment payment;
    // Read by the forms' shared rule; what does not read comes back as 0, which the caller refuses.
    payment.amount = typed_number::readAmount(amount_->text(), {true, typed_number::kLargestAmount}).value;
    payment.method = method_->currentData().toString();
    // With no item selected currentData() is an invalid variant, whose text is empty; the payment
    // then counts as cash.
    if (payment.method.isEmpty()) payment.method = QStringLiteral("cash");
    payment.notes = notes_->toPlainText().trimmed();
    *result_ = payment;
    ui::closeDialogConfirmed(this);
  }

  // Owned jointly with showReceivePaymentSheet(); empty until confirm() runs.
  std::shared_ptr<std::optional<ReceivedPayment>> result_;
  QWidget* amountBlock_;
  QWidget* methodBlock_;
  QWidget* notesBlock_;
  MoneyField* amount_;
  QComboBox* method_;
  QPlainTextEdit* notes_;
};

}  // namespace

// The single writer of amounts for the "Pending" line, the prefilled field and the notice after
// the payment, so the three agree to the last decimal.
QString rupeesText(double amount) {
  // Rounding here would record a payment other than the due (412.7 taken as 413).
  return rental_form::exactAmountText(amount);
}

// `context` is used only to find the navigator, before the coroutine first suspends, so it may be
// destroyed while the sheet is open. The number is taken by value because the coroutine must own
// what it uses.
QCoro::Task<std::optional<ReceivedPayment>> showReceivePaymentSheet(QWidget* context,
                                                                    QString rentalNumber,
                                                                    double amountDue) {
  ui::Navigator* nav = ui::navigatorFor(context);
  // Without a navigator there is nothing to show the sheet on, and the caller sees the same answer
  // as for Cancel.
  if (!nav) co_return std::nullopt;
  auto result = std::make_shared<std::optional<ReceivedPayment>>();
  ui::SheetOptions options;
  options.background = Qt::white;
  options.topRadius = 24;
  options.maxWidth = 640;
  auto route = std::make_unique<ui::SheetRoute>(new PaymentSheet(rentalNumber, amountDue, result), options);
  route->setName(QStringLiteral("receive_payment_sheet"));
  auto showing = nav->push(std::move(route));
  // Resumes when the route has closed. What the route itself answers is not looked at; `*result`
  // tells whether Receive was pressed.
  co_await showing;
  std::optional<ReceivedPayment> out = *result;
  co_return out;
}
