#include "screens/finance/partner_payments_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/finance/partners_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/elided_label.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/spinner.h"
#include "ui/state_views.h"


namespace {

void paymentSnack(const QString& text) { showAppSnackBar(text, 4000); }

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

}  // namespace

PartnerPaymentsScreen::PartnerPaymentsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PartnerPaymentsScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PartnerPaymentsScreen { background-color: #F4F6FA; }"));
  state_.redraw = [this] { redraw(); };
  state_.loading = true;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("Partner Payments"), false, this));

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("paymentsLoading"));
  body_->addWidget(loading);
  error_ = new ui::ErrorView(QString(), [this] { spawn(loadPayments(), QStringLiteral("[PAYMENTS] load")); }, body_);
  error_->setObjectName(QStringLiteral("paymentsError"));
  body_->addWidget(error_);

  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("paymentsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("paymentsContent"));
  content->setAttribute(Qt::WA_StyledBackground);
  content->setStyleSheet(QStringLiteral("#paymentsContent { background: #F4F6FA; }"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(16, 16, 16, 16);
  inner->setSpacing(12);

  // Empty state.
  auto* empty = ui::whiteCard(QStringLiteral("paymentsEmpty"), 16, content);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setContentsMargins(24, 40, 24, 40);
  emptyColumn->setSpacing(8);
  auto* glyph = new QLabel(empty);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("payments"), QColor(0xD1, 0xD5, 0xDB), 64));
  glyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(glyph);
  for (const auto& [text, style] :
       {std::pair<QString, QString>{QStringLiteral("No payments yet"), QStringLiteral("color: #111827; font-size: 16px; font-weight: 700;")},
        {QStringLiteral("Tap \"New Payment\" to record your first payment"), QStringLiteral("color: #9CA3AF;")}}) {
    auto* l = ui::plainLabel(text, style, empty);
    l->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(l);
  }
  inner->addSpacing(44);
  inner->addWidget(empty);

  // The list: header, heading and cards.
  list_ = new QWidget(content);
  auto* listColumn = new QVBoxLayout(list_);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(12);
  auto* header = new QWidget(list_);
  header->setObjectName(QStringLiteral("paymentsHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("#paymentsHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                       " stop:0 #10B981, stop:1 #059669); border-radius: 16px; }"));
  auto* h = new QVBoxLayout(header);
  h->setContentsMargins(20, 18, 20, 18);
  h->setSpacing(10);
  auto* top = new QHBoxLayout();
  auto* icon = new QLabel(header);
  icon->setPixmap(ui::iconPixmap(QStringLiteral("payments"), Qt::white, 24));
  top->addWidget(icon);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  titles->addWidget(ui::plainLabel(QStringLiteral("TOTAL PAID OUT"), QStringLiteral("color: white; font-size: 12px; font-weight: 700;"), header));
  titles->addWidget(ui::plainLabel(QStringLiteral("To All Partners"), QStringLiteral("color: rgba(255,255,255,200); font-size: 11px;"), header));
  top->addLayout(titles, 1);
  h->addLayout(top);
  total_ = new ui::ElidedLabel(QString(), header);
  total_->setObjectName(QStringLiteral("paymentsTotal"));
  total_->setStyleSheet(QStringLiteral("color: white; font-size: 30px; font-weight: 800;"));
  h->addWidget(total_);
  h->addWidget(whiteLine(header, false));
  auto* minis = new QHBoxLayout();
  minis->setSpacing(16);
  minis->addWidget(summaryMini(QStringLiteral("receipt"), QStringLiteral("Entries"), QStringLiteral("paymentsEntries"), &entries_, header), 1);
  minis->addWidget(whiteLine(header, true));
  minis->addWidget(summaryMini(QStringLiteral("groups"), QStringLiteral("Partners"), QStringLiteral("paymentsPartners"), &partners_, header), 1);
  h->addLayout(minis);
  listColumn->addWidget(header);
  auto* headingRow = new QHBoxLayout();
  auto* historyIcon = new QLabel(list_);
  historyIcon->setPixmap(ui::iconPixmap(QStringLiteral("schedule"), QColor(0x37, 0x41, 0x51), 18));
  headingRow->addWidget(historyIcon);
  headingRow->addWidget(ui::plainLabel(QStringLiteral("Payment History"), QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"), list_), 1);
  heading_ = ui::plainLabel(QString(), QStringLiteral("color: #6B7280; font-size: 12px;"), list_);
  heading_->setObjectName(QStringLiteral("paymentsHeading"));
  headingRow->addWidget(heading_);
  listColumn->addLayout(headingRow);
  auto* cards = new QWidget(list_);
  cardsLayout_ = new QVBoxLayout(cards);
  cardsLayout_->setContentsMargins(0, 0, 0, 0);
  cardsLayout_->setSpacing(10);
  listColumn->addWidget(cards);
  inner->addWidget(list_);
  inner->addStretch(1);
  inner->addSpacing(100);
  scroll->setWidget(content);
  body_->addWidget(scroll);
  new ui::PullToRefresh(scroll, [this] { return loadPayments(); });
  column->addWidget(body_, 1);

  newButton_ = ui::makeButton(QStringLiteral("New Payment"), ui::ButtonVariant::Raised, this);
  newButton_->setObjectName(QStringLiteral("newPaymentButton"));
  newButton_->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  newButton_->setStyleSheet(QStringLiteral("QPushButton { background: #10B981; color: white; font-weight: 700; border-radius: 16px; }"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openNewPayment(), QStringLiteral("[PAYMENTS] form")); });
  redraw();
  spawn(loadPayments(), QStringLiteral("[PAYMENTS] load"));
}

void PartnerPaymentsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNewButton();
}

void PartnerPaymentsScreen::placeNewButton() {
  const QSize s = newButton_->sizeHint();
  newButton_->setGeometry(width() - s.width() - 24, height() - s.height() - 24, s.width(), s.height());
  newButton_->raise();
}

QCoro::Task<> PartnerPaymentsScreen::loadPayments() {
  QPointer<PartnerPaymentsScreen> self(this);
  state_.beginLoading();
  try {
    auto loading = ApiService::fetchPartnerPayments();
    Json rows = co_await loading;
    if (!self) co_return;
    state_.applyLoadedData(std::move(rows));
  } catch (const std::exception& e) {
    if (!self) co_return;
    state_.failLoadingWithErrorPrefix(e);
  }
  Q_EMIT loadFinished();
}

void PartnerPaymentsScreen::redraw() {
  if (state_.loading) {
    body_->setCurrentIndex(0);
    return;
  }
  if (state_.error) {
    error_->setText(*state_.error);
    body_->setCurrentIndex(1);
    return;
  }
  while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const Json& rows = state_.data;
  const size_t n = rows.is_array() ? rows.size() : 0;
  body_->findChild<QWidget*>(QStringLiteral("paymentsEmpty"))->setVisible(n == 0);
  list_->setVisible(n > 0);
  total_->setText(QStringLiteral("Rs ") + formats::fmt(partners::totalPaid(rows)));
  entries_->setText(QString::number(n));
  partners_->setText(QString::number(partners::partnerCount(rows)));
  heading_->setText(QString::number(n) + QStringLiteral(" entries"));
  if (n > 0) {
    for (const Json& p : rows) cardsLayout_->addWidget(paymentCard(p));
  }
  body_->setCurrentIndex(2);
}

QWidget* PartnerPaymentsScreen::paymentCard(const Json& payment) {
  const QString name = partners::paymentPartnerName(payment);
  const QString date = json_read::textOf(payment, "payment_date");
  const QString notes = json_read::textOf(payment, "notes");
  const QString amount = QStringLiteral("Rs ") + formats::fmt(json_read::readAmount(payment, "amount"));
  auto* card = ui::whiteCard(QStringLiteral("paymentCard"), 14, list_);
  QStringList said{name, date, amount, QStringLiteral("PAID")};
  if (!notes.isEmpty()) said << notes;
  card->setAccessibleName(said.join(QStringLiteral(", ")));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  auto* tile = ui::plainLabel(partners::initialOf(name),
                              QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #10B981, stop:1 #059669);"
                                             " color: white; border-radius: 12px; font-size: 18px; font-weight: 700;"),
                              card);
  tile->setFixedSize(46, 46);
  tile->setAlignment(Qt::AlignCenter);
  row->addWidget(tile);
  auto* middle = new QVBoxLayout();
  middle->setSpacing(3);
  auto* nameLabel = new ui::ElidedLabel(name, card);
  nameLabel->setObjectName(QStringLiteral("paymentName"));
  nameLabel->setStyleSheet(QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"));
  middle->addWidget(nameLabel);
  auto* dateRow = new QHBoxLayout();
  dateRow->setSpacing(4);
  auto* cal = new QLabel(card);
  cal->setPixmap(ui::iconPixmap(QStringLiteral("calendar"), QColor(0x9C, 0xA3, 0xAF), 13));
  dateRow->addWidget(cal);
  auto* dateLabel = ui::plainLabel(date, QStringLiteral("color: #6B7280; font-size: 12px;"), card);
  dateLabel->setObjectName(QStringLiteral("paymentDate"));
  dateRow->addWidget(dateLabel, 1);
  middle->addLayout(dateRow);
  row->addLayout(middle, 1);
  auto* right = new QVBoxLayout();
  right->setSpacing(4);
  auto* amountLabel = ui::plainLabel(amount, QStringLiteral("color: #059669; font-size: 15px; font-weight: 700;"), card);
  amountLabel->setObjectName(QStringLiteral("paymentAmount"));
  amountLabel->setAlignment(Qt::AlignRight);
  right->addWidget(amountLabel);
  right->addWidget(ui::plainLabel(QStringLiteral("PAID"), QStringLiteral("color: #059669; background: #D1FAE5; border-radius: 6px;"
                                                                         " padding: 2px 8px; font-size: 10px; font-weight: 700;"),
                                  card),
                   0, Qt::AlignRight);
  row->addLayout(right);
  column->addLayout(row);
  if (!notes.isEmpty()) {
    auto* box = new QWidget(card);
    box->setObjectName(QStringLiteral("paymentNotesBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#paymentNotesBox { background: #F9FAFB; border-radius: 8px; }"));
    auto* nrow = new QHBoxLayout(box);
    nrow->setContentsMargins(10, 8, 10, 8);
    auto* nicon = new QLabel(box);
    nicon->setPixmap(ui::iconPixmap(QStringLiteral("description"), QColor(0x9C, 0xA3, 0xAF), 14));
    nrow->addWidget(nicon, 0, Qt::AlignTop);
    auto* text = ui::plainLabel(notes, QStringLiteral("color: #6B7280; font-size: 12px;"), box);
    text->setObjectName(QStringLiteral("paymentNotes"));
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 4);
    nrow->addWidget(text, 1);
    column->addWidget(box);
  }
  return card;
}

QCoro::Task<> PartnerPaymentsScreen::openNewPayment() {
  QPointer<PartnerPaymentsScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  auto showing = nav->pushPage(new PartnerPaymentFormScreen());
  co_await showing;
  if (!self) co_return;
  auto loading = loadPayments();
  co_await loading;
}

// ---------------------------------------------------------------------------------------------

PartnerPaymentFormScreen::PartnerPaymentFormScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PartnerPaymentFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PartnerPaymentFormScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("New Partner Payment"), true, this));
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
  auto labelled = [box](const QString& caption, QWidget* field) {
    auto* l = ui::plainLabel(caption, QStringLiteral("color: #6B7280; font-size: 12px; font-weight: 600;"), box);
    l->setBuddy(field);
    field->setAccessibleName(caption);
    return l;
  };
  partner_ = new QComboBox(box);
  partner_->setObjectName(QStringLiteral("paymentPartnerPicker"));
  partner_->setPlaceholderText(QStringLiteral("Partner"));
  form->addWidget(labelled(QStringLiteral("Partner"), partner_));
  form->addWidget(partner_);
  amount_ = new QLineEdit(box);
  amount_->setObjectName(QStringLiteral("paymentAmountField"));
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
  spawn(loadPartners(), QStringLiteral("[PAYMENT FORM] load"));
}

QCoro::Task<> PartnerPaymentFormScreen::loadPartners() {
  QPointer<PartnerPaymentFormScreen> self(this);
  loading_ = true;
  body_->setCurrentIndex(0);
  try {
    auto loading = ApiService::fetchPartners();
    const Json rows = co_await loading;
    if (!self) co_return;
    partner_->clear();
    if (rows.is_array()) {
      for (const Json& p : rows) {
        partner_->addItem(json_read::textOf(p, "name"), partners::partnerIdData(p));
      }
    }
    partner_->setCurrentIndex(-1);
  } catch (const std::exception& e) {
    if (!self) co_return;
    paymentSnack(QStringLiteral("Error: ") + errorText(e));
  }
  loading_ = false;
  body_->setCurrentIndex(1);
  Q_EMIT partnersLoaded();
}

void PartnerPaymentFormScreen::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : QStringLiteral("Save"));
  spinner_->setVisible(saving);
}

QCoro::Task<> PartnerPaymentFormScreen::save() {
  if (saving_) co_return;
  if (partner_->currentIndex() < 0 || amount_->text().isEmpty()) {
    paymentSnack(QStringLiteral("Please select partner and enter amount"));
    co_return;
  }
  const auto readAmount = partners::readPaymentAmount(amount_->text());
  if (const QString* message = std::get_if<QString>(&readAmount)) {
    paymentSnack(*message);
    co_return;
  }
  const double amount = std::get<double>(readAmount);
  // A partner listed without an id is never paid as partner 0.
  const QVariant partnerId = partner_->currentData();
  if (!partnerId.isValid()) {
    paymentSnack(QStringLiteral("This partner has no id: choose another"));
    co_return;
  }
  QPointer<PartnerPaymentFormScreen> self(this);
  setSaving(true);
  try {
    auto saving = ApiService::createPartnerPayment(partnerId.toLongLong(), amount, notes_->text());
    co_await saving;
    if (!self) co_return;
    paymentSnack(QStringLiteral("Payment recorded"));
    ui::closeCurrentRoute(this);
  } catch (const std::exception& e) {
    if (!self) co_return;
    setSaving(false);
    paymentSnack(QStringLiteral("Error: ") + errorText(e));
  }
}
