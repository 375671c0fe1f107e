#include "screens/customers/customer_payment_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/formats.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"

namespace {

const QColor kReceive = QColor::fromRgba(0xFF388E3C);
const QColor kPay = QColor::fromRgba(0xFF7B1FA2);

QLabel* fieldCaption(const QString& text, QWidget* parent) {
  return ui::plainLabel(text, QStringLiteral("color: #374151; font-size: 12px; font-weight: 600;"), parent);
}

}  // namespace

QString customerPaymentOnRentalNote() {
  return QStringLiteral("Customer payments are taken on a rental: open the customer's rental and use "
                        "Receive Payment there.");
}

QCoro::Task<CustomerPaymentAnswer> showCustomerPaymentDialog(QWidget* context,
                                                             CustomerPaymentDialogOptions options) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return CustomerPaymentAnswer{};

  const bool receive = options.balance > 0;
  const QColor colour = receive ? kReceive : kPay;
  auto answer = std::make_shared<CustomerPaymentAnswer>();

  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("customerPaymentDialog"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(10);

  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(10);
  auto* glyph = new QLabel(box);
  glyph->setPixmap(ui::iconPixmap(receive ? QStringLiteral("payments") : QStringLiteral("wallet"), colour, 24));
  titleRow->addWidget(glyph);
  auto* title = ui::plainLabel(receive ? QStringLiteral("Receive Payment") : QStringLiteral("Pay to Customer"),
                               QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(colour.name()), box);
  title->setObjectName(QStringLiteral("paymentTitle"));
  titleRow->addWidget(title, 1);
  column->addLayout(titleRow);

  if (options.showCustomer) {
    auto* who = ui::plainLabel(QStringLiteral("Customer: ") + options.customerName,
                               QStringLiteral("color: #374151; font-size: 13px;"), box);
    who->setObjectName(QStringLiteral("paymentCustomer"));
    column->addWidget(who);
  }
  auto* balance = ui::plainLabel((receive ? QStringLiteral("Receivable") : QStringLiteral("Payable")) +
                                     QStringLiteral(": Rs ") + formats::fmt(std::abs(options.balance)),
                                 QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(colour.name()), box);
  balance->setObjectName(QStringLiteral("paymentBalance"));
  column->addWidget(balance);
  column->addSpacing(4);

  column->addWidget(fieldCaption(QStringLiteral("Amount"), box));
  auto* amountRow = new QHBoxLayout();
  amountRow->setSpacing(6);
  amountRow->addWidget(ui::plainLabel(QStringLiteral("Rs "), QStringLiteral("color: #6B7280; font-size: 14px;"), box));
  auto* amount = new QLineEdit(box);
  amount->setObjectName(QStringLiteral("paymentAmount"));
  amount->setAccessibleName(QStringLiteral("Amount"));
  amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // The balance's absolute value, whole, without separators.
  amount->setText(QString::number(std::llround(std::abs(options.balance))));
  amountRow->addWidget(amount, 1);
  column->addLayout(amountRow);

  column->addWidget(fieldCaption(options.methodLabel, box));
  auto* method = new QComboBox(box);
  method->setObjectName(QStringLiteral("paymentMethod"));
  method->setAccessibleName(options.methodLabel);
  const QStringList values = {QStringLiteral("cash"), QStringLiteral("bank"), QStringLiteral("cheque"),
                              QStringLiteral("other")};
  for (int i = 0; i < values.size(); ++i) {
    method->addItem(i < options.methodLabels.size() ? options.methodLabels[i] : values[i], values[i]);
  }
  column->addWidget(method);

  column->addWidget(fieldCaption(options.notesLabel, box));
  auto* notes = new QPlainTextEdit(box);
  notes->setObjectName(QStringLiteral("paymentNotes"));
  notes->setAccessibleName(options.notesLabel);
  notes->setTabChangesFocus(true);
  notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 22);
  column->addWidget(notes);

  auto* note = ui::plainLabel(customerPaymentOnRentalNote(),
                              QStringLiteral("color: #92400E; background: #FEF3C7; border-radius: 8px; "
                                             "padding: 8px 10px; font-size: 12px;"),
                              box);
  note->setObjectName(QStringLiteral("paymentOnRentalNote"));
  note->setWordWrap(true);
  column->addWidget(note);
  column->addSpacing(6);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, box);
  cancel->setObjectName(QStringLiteral("paymentCancel"));
  buttons->addWidget(cancel);
  auto* confirm = ui::makeButton(receive ? QStringLiteral("Receive") : QStringLiteral("Pay"),
                                 ui::ButtonVariant::Raised, box);
  confirm->setObjectName(QStringLiteral("paymentConfirm"));
  confirm->setIcon(ui::icon(QStringLiteral("check"), Qt::white, 18));
  confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(colour.name()));
  buttons->addWidget(confirm);
  column->addLayout(buttons);

  QObject::connect(cancel, &QPushButton::clicked, box, [box] { ui::closeDialogCancelled(box); });
  ui::setFormKeys(box, confirm, cancel);
  QObject::connect(confirm, &QPushButton::clicked, box, [=] {
    answer->amountText = amount->text();
    answer->method = method->currentData().toString();
    if (answer->method.isEmpty()) answer->method = QStringLiteral("cash");
    answer->notes = notes->toPlainText();
    ui::closeDialogConfirmed(box);
  });

  auto showing = nav->showDialog(box, {.maxWidth = 440});
  const QVariant result = co_await showing;
  answer->confirmed = ui::isConfirmed(result);
  CustomerPaymentAnswer out = *answer;
  co_return out;
}
