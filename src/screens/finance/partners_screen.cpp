#include "screens/finance/partners_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/partners_logic.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/field_icons.h"
#include "ui/app_bar.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/spinner.h"
#include "ui/state_views.h"


namespace {

ui::Navigator* partnersNavigator(QWidget* page) {
  if (ui::Navigator* nav = ui::Navigator::of(page)) return nav;
  return appNavigatorKey.currentState();
}

// The snack bars of the partner pages are plain.
void partnerSnack(const QString& text) { showAppSnackBar(text, 4000); }

QPushButton* cardAction(const QString& name, const QString& text, const QString& icon, const QColor& colour,
                        QWidget* parent) {
  auto* b = new QPushButton(ui::icon(icon, colour, 16), text, parent);
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(%2,%3,%4,20); border: 1px solid rgba(%2,%3,%4,64);"
                                  " border-radius: 8px; padding: 7px; font-weight: 600; }"
                                  "QPushButton:focus { border: 2px solid %1; }")
                       .arg(colour.name())
                       .arg(colour.red())
                       .arg(colour.green())
                       .arg(colour.blue()));
  return b;
}

}  // namespace

PartnersScreen::PartnersScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PartnersScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PartnersScreen { background-color: #F4F6FA; }"));
  state_.redraw = [this] { redraw(); };
  state_.loading = true;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("Partners"), true, this);
  back_ = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
  QAbstractButton* refresh = bar->addIconAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("partnersRefresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { spawn(loadPartners(), QStringLiteral("[PARTNERS] load")); });
  column->addWidget(bar);

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("partnersLoading"));
  body_->addWidget(loading);
  error_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  error_->setObjectName(QStringLiteral("partnersError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  body_->addWidget(error_);

  auto* page = new QWidget(body_);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(16, 16, 16, 0);
  pageColumn->setSpacing(16);
  auto* toolbar = ui::whiteCard(QStringLiteral("partnersToolbar"), 12, page);
  auto* tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(14, 10, 12, 10);
  tools->setSpacing(10);
  auto* groupIcon = new QLabel(toolbar);
  groupIcon->setPixmap(ui::iconPixmap(QStringLiteral("groups"), QColor(0x4F, 0x46, 0xE5), 22));
  tools->addWidget(groupIcon);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: #374151; font-size: 14px; font-weight: 600;"), toolbar);
  count_->setObjectName(QStringLiteral("partnerCount"));
  tools->addWidget(count_, 1);
  auto* add = ui::makeButton(QStringLiteral("New Partner"), ui::ButtonVariant::Raised, toolbar);
  add->setObjectName(QStringLiteral("newPartnerButton"));
  add->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white, 18));
  connect(add, &QPushButton::clicked, this,
          [this] { spawn(openPage(new PartnerFormScreen(std::nullopt, state_.data)), QStringLiteral("[PARTNERS] form")); });
  tools->addWidget(add);
  pageColumn->addWidget(toolbar);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("partnersContent"));
  content->setAttribute(Qt::WA_StyledBackground);
  content->setStyleSheet(QStringLiteral("#partnersContent { background: #F4F6FA; }"));
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 16);
  empty_ = ui::whiteCard(QStringLiteral("partnersEmpty"), 12, content);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(24, 40, 24, 40);
  emptyColumn->setSpacing(8);
  auto* glyph = new QLabel(empty_);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("handshake"), QColor(0x9C, 0xA3, 0xAF), 48));
  glyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(glyph);
  for (const auto& [text, style] : {std::pair<QString, QString>{QStringLiteral("No partners yet"),
                                                                QStringLiteral("color: #111827; font-size: 16px; font-weight: 700;")},
                                    {QStringLiteral("Add your first business partner"), QStringLiteral("color: #9CA3AF;")}}) {
    auto* l = ui::plainLabel(text, style, empty_);
    l->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(l);
  }
  contentColumn->addWidget(empty_);
  grid_ = new QWidget(content);
  flow_ = new ui::FlowLayout(grid_, 0, 16, 16);
  contentColumn->addWidget(grid_);
  contentColumn->addStretch(1);
  scroll->setWidget(content);
  pageColumn->addWidget(scroll, 1);
  body_->addWidget(page);
  column->addWidget(body_, 1);
  redraw();
  spawn(loadPartners(), QStringLiteral("[PARTNERS] load"));
}

void PartnersScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  purchasing_ui::showBackOnlyWhenPushed(this, back_);
}

QCoro::Task<> PartnersScreen::loadPartners() {
  QPointer<PartnersScreen> self(this);
  state_.beginLoading();
  try {
    auto loading = ApiService::fetchPartners();
    Json rows = co_await loading;
    if (!self) co_return;
    state_.applyLoadedData(std::move(rows));
  } catch (const std::exception& e) {
    if (!self) co_return;
    state_.failLoadingWithErrorPrefix(e);
  }
  Q_EMIT loadFinished();
}

void PartnersScreen::redraw() {
  if (state_.loading) {
    body_->setCurrentIndex(0);
    return;
  }
  if (state_.error) {
    error_->setText(*state_.error);
    body_->setCurrentIndex(1);
    return;
  }
  while (QLayoutItem* item = flow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const Json& rows = state_.data;
  const size_t n = rows.is_array() ? rows.size() : 0;
  count_->setText(QString::number(n) + QStringLiteral(" partners"));
  empty_->setVisible(n == 0);
  grid_->setVisible(n > 0);
  if (n > 0) {
    for (const Json& p : rows) flow_->addWidget(partnerCard(p));
  }
  body_->setCurrentIndex(2);
}

QWidget* PartnersScreen::partnerCard(const Json& partner) {
  const QString name = partners::partnerShownName(partner);
  const QString phone = json_read::textOf(partner, "phone");
  const QString address = json_read::textOf(partner, "address");
  const QString chip = partners::profitChipText(partner);
  auto* card = ui::whiteCard(QStringLiteral("partnerCard"), 14, grid_);
  card->setFixedWidth(300);
  QStringList said{name, chip};
  if (!phone.isEmpty()) said << QStringLiteral("Phone ") + phone;
  if (!address.isEmpty()) said << QStringLiteral("Address ") + address;
  card->setAccessibleName(said.join(QStringLiteral(", ")));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  auto* initial = ui::plainLabel(partners::initialOf(name),
                                 QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #4F46E5, stop:1 #7C3AED);"
                                                " color: white; border-radius: 12px; font-size: 20px; font-weight: 700;"),
                                 card);
  initial->setObjectName(QStringLiteral("partnerInitial"));
  initial->setFixedSize(48, 48);
  initial->setAlignment(Qt::AlignCenter);
  head->addWidget(initial);
  auto* names = new QVBoxLayout();
  names->setSpacing(4);
  auto* title = new ui::ElidedLabel(name, card);
  title->setObjectName(QStringLiteral("partnerName"));
  title->setStyleSheet(QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"));
  names->addWidget(title);
  auto* profit = ui::plainLabel(chip, QStringLiteral("color: #4F46E5; background: #EEF2FF; border-radius: 6px;"
                                                     " padding: 2px 8px; font-size: 11px; font-weight: 600;"),
                                card);
  profit->setObjectName(QStringLiteral("partnerProfit"));
  names->addWidget(profit, 0, Qt::AlignLeft);
  head->addLayout(names, 1);
  column->addLayout(head);
  if (!phone.isEmpty()) {
    QWidget* row = ui::iconInfoRow(QStringLiteral("phone"), phone);
    row->setObjectName(QStringLiteral("partnerPhone"));
    column->addWidget(row);
  }
  if (!address.isEmpty()) {
    QWidget* row = ui::iconInfoRow(QStringLiteral("location"), address);
    row->setObjectName(QStringLiteral("partnerAddress"));
    column->addWidget(row);
  }
  column->addWidget(ui::thinRowDivider());
  auto* actions = new QHBoxLayout();
  actions->setSpacing(6);
  auto* capital = cardAction(QStringLiteral("partnerCapital"), QStringLiteral("Capital"), QStringLiteral("wallet"),
                             QColor::fromRgba(0xFF10B981), card);
  const std::optional<long long> id = json_read::readId(partner, "id");
  connect(capital, &QPushButton::clicked, this, [this, id, name] {
    // A partner without an id has no ledger to open; never partner 0's.
    if (!id) {
      partnerSnack(QStringLiteral("This partner has no id"));
      return;
    }
    spawn(openPage(new CapitalTransactionsScreen(*id, name)), QStringLiteral("[PARTNERS] capital"));
  });
  actions->addWidget(capital, 1);
  auto* edit = cardAction(QStringLiteral("partnerEdit"), QStringLiteral("Edit"), QStringLiteral("edit"),
                          QColor::fromRgba(0xFF3B82F6), card);
  connect(edit, &QPushButton::clicked, this,
          [this, partner] { spawn(openPage(new PartnerFormScreen(partner, state_.data)), QStringLiteral("[PARTNERS] form")); });
  actions->addWidget(edit, 1);
  auto* del = ui::deleteIconButton([this, partner] { spawn(deletePartner(partner), QStringLiteral("[PARTNERS] delete")); });
  del->setObjectName(QStringLiteral("partnerDelete"));
  del->setParent(card);
  // Each button says which partner it acts on.
  capital->setAccessibleName(QStringLiteral("Capital ") + name);
  edit->setAccessibleName(QStringLiteral("Edit ") + name);
  del->setAccessibleName(QStringLiteral("Delete ") + name);
  del->setToolTip(QStringLiteral("Delete ") + name);
  actions->addWidget(del);
  column->addLayout(actions);
  return card;
}

QCoro::Task<> PartnersScreen::openPage(QWidget* page) {
  QPointer<PartnersScreen> self(this);
  ui::Navigator* nav = partnersNavigator(this);
  if (!nav) {
    delete page;
    co_return;
  }
  auto showing = nav->pushPage(page);
  co_await showing;
  if (!self) co_return;
  auto loading = loadPartners();
  co_await loading;
}

QCoro::Task<> PartnersScreen::deletePartner(Json partner) {
  QPointer<PartnersScreen> self(this);
  ui::ConfirmDialogOptions ask;
  ask.title = QStringLiteral("Delete Partner");
  ask.text = QStringLiteral("Are you sure you want to delete ") + json_read::textOf(partner, "name") + QStringLiteral("?");
  ask.redText = false;
  ask.routeName = QStringLiteral("delete_partner");
  auto asking = ui::showConfirmDialog(this, std::move(ask));
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  try {
    const auto id = json_read::readId(partner, "id");
    if (!id) throw AppError(QStringLiteral("This partner has no id"));
    auto deleting = ApiService::deletePartner(*id);
    co_await deleting;
    if (!self) co_return;
    partnerSnack(QStringLiteral("Partner deleted"));
    auto loading = loadPartners();
    co_await loading;
  } catch (const std::exception& e) {
    if (!self) co_return;
    partnerSnack(QStringLiteral("Error: ") + userText(e));
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

QWidget* partnerField(const QString& label, bool required, const QString& icon, QLineEdit* field,
                      const QString& suffix = {}) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* caption = new QLabel(box);
  caption->setTextFormat(Qt::PlainText);
  caption->setText(label);
  caption->setStyleSheet(QStringLiteral("color: #374151; font-size: 13px; font-weight: 600;"));
  caption->setBuddy(field);
  if (required) {
    // The label, then a red " *".
    auto* captionRow = new QHBoxLayout();
    captionRow->setSpacing(0);
    captionRow->addWidget(caption);
    auto* mark = ui::plainLabel(QStringLiteral(" *"), QStringLiteral("color: #DC2626; font-size: 13px; font-weight: 600;"), box);
    mark->setObjectName(QStringLiteral("requiredMark"));
    mark->setAccessibleName(QStringLiteral("required"));
    captionRow->addWidget(mark);
    captionRow->addStretch(1);
    column->addLayout(captionRow);
  } else {
    column->addWidget(caption);
  }
  field->setParent(box);
  field->setAccessibleName(label);
  field->setMinimumHeight(42);
  ui::addFieldIcon(field, ui::icon(icon, QColor(0x9C, 0xA3, 0xAF), 18));
  if (!suffix.isEmpty()) {
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->addWidget(field, 1);
    row->addWidget(ui::plainLabel(suffix, QStringLiteral("color: #6B7280; font-weight: 600;"), box));
    column->addLayout(row);
  } else {
    column->addWidget(field);
  }
  return box;
}

}  // namespace

PartnerFormScreen::PartnerFormScreen(std::optional<Json> partner, Json partners, QWidget* parent)
    : QWidget(parent), partner_(std::move(partner)), partners_(std::move(partners)) {
  setObjectName(QStringLiteral("PartnerFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("PartnerFormScreen { background-color: #F4F6FA; }"));
  const bool editing = partner_.has_value();
  const Json record = editing ? *partner_ : Json::object();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Partner") : QStringLiteral("New Partner"), true, this);
  bar->setObjectName(QStringLiteral("partnerFormBar"));
  column->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  outer->setObjectName(QStringLiteral("partnerFormContent"));
  outer->setAttribute(Qt::WA_StyledBackground);
  outer->setStyleSheet(QStringLiteral("#partnerFormContent { background: #F4F6FA; }"));
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(24, 24, 24, 24);
  auto* box = new QWidget(outer);
  box->setMaximumWidth(700);
  centre->addWidget(box, 1);
  auto* form = new QVBoxLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(16);

  auto* card = ui::whiteCard(QStringLiteral("partnerFormCard"), 16, box);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(24, 24, 24, 24);
  cardColumn->setSpacing(18);
  auto* header = new QHBoxLayout();
  header->setSpacing(14);
  header->addWidget(ui::gradientIconTile(editing ? QStringLiteral("edit") : QStringLiteral("person_add"), 48, card));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = ui::plainLabel(editing ? QStringLiteral("Edit Partner Details") : QStringLiteral("Add Business Partner"),
                               QStringLiteral("color: #111827; font-size: 18px; font-weight: 700;"), card);
  title->setObjectName(QStringLiteral("partnerFormTitle"));
  titles->addWidget(title);
  titles->addWidget(ui::plainLabel(editing ? QStringLiteral("Update the information below") : QStringLiteral("Enter partner information"),
                                   QStringLiteral("color: #6B7280; font-size: 13px;"), card));
  header->addLayout(titles, 1);
  cardColumn->addLayout(header);

  name_ = new QLineEdit();
  name_->setObjectName(QStringLiteral("partnerNameField"));
  name_->setPlaceholderText(QStringLiteral("Enter partner name"));
  name_->setText(json_read::stringOf(record, "name"));
  phone_ = new QLineEdit();
  phone_->setObjectName(QStringLiteral("partnerPhoneField"));
  phone_->setPlaceholderText(QStringLiteral("03xx-xxxxxxx"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phone_->setText(json_read::textOf(record, "phone"));
  profit_ = new QLineEdit();
  profit_->setObjectName(QStringLiteral("partnerProfitField"));
  profit_->setPlaceholderText(QStringLiteral("50"));
  profit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  profit_->setText(json_read::textOf(record, "profit_percent", QStringLiteral("50")));
  address_ = new QLineEdit();
  address_->setObjectName(QStringLiteral("partnerAddressField"));
  address_->setPlaceholderText(QStringLiteral("Full address"));
  address_->setText(json_read::textOf(record, "address"));
  auto* row1 = new QHBoxLayout();
  row1->setSpacing(16);
  row1->addWidget(partnerField(QStringLiteral("Full Name"), true, QStringLiteral("person"), name_), 1);
  row1->addWidget(partnerField(QStringLiteral("Phone Number"), false, QStringLiteral("phone"), phone_), 1);
  cardColumn->addLayout(row1);
  auto* row2 = new QHBoxLayout();
  row2->setSpacing(16);
  row2->addWidget(partnerField(QStringLiteral("Profit %"), false, QStringLiteral("pie_chart"), profit_, QStringLiteral("%")), 1);
  row2->addWidget(partnerField(QStringLiteral("Address"), false, QStringLiteral("location"), address_), 2);
  cardColumn->addLayout(row2);
  form->addWidget(card);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cancel_ = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, box);
  cancel_->setObjectName(QStringLiteral("partnerCancel"));
  connect(cancel_, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  buttons->addWidget(cancel_);
  save_ = ui::makeButton(editing ? QStringLiteral("Update Partner") : QStringLiteral("Create Partner"),
                         ui::ButtonVariant::Raised, box);
  save_->setObjectName(QStringLiteral("partnerSave"));
  save_->setIcon(ui::icon(editing ? QStringLiteral("check") : QStringLiteral("add"), Qt::white, 18));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[PARTNER FORM] save")); });
  ui::setFormKeys(this, save_, cancel_);
  buttons->addWidget(save_);
  form->addLayout(buttons);
  form->addStretch(1);
  scroll->setWidget(outer);
  column->addWidget(scroll, 1);
}

void PartnerFormScreen::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  cancel_->setEnabled(!saving);
  const bool editing = partner_.has_value();
  save_->setText(saving ? QStringLiteral("Saving...")
                        : (editing ? QStringLiteral("Update Partner") : QStringLiteral("Create Partner")));
  ui::ButtonSpinner::of(save_)->setBusy(saving);
}

QCoro::Task<> PartnerFormScreen::save() {
  if (saving_) co_return;
  if (name_->text().isEmpty()) {
    partnerSnack(QStringLiteral("Name is required"));
    co_return;
  }
  const auto readPercent = partners::readProfitPercent(profit_->text());
  if (const QString* message = std::get_if<QString>(&readPercent)) {
    partnerSnack(*message);
    co_return;
  }
  const double share = std::get<double>(readPercent);
  const std::optional<long long> editedId = partner_ ? json_read::readId(*partner_, "id") : std::nullopt;
  if (const auto problem = partners::profitTotalProblem(partners::othersProfitPercent(partners_, editedId), share)) {
    partnerSnack(*problem);
    co_return;
  }
  QPointer<PartnerFormScreen> self(this);
  setSaving(true);
  try {
    if (partner_) {
      const auto id = json_read::readId(*partner_, "id");
      if (!id) throw AppError(QStringLiteral("This partner has no id"));
      auto updating = ApiService::updatePartner(*id, name_->text(), phone_->text(), address_->text(), share);
      co_await updating;
      if (!self) co_return;
      partnerSnack(QStringLiteral("Partner updated"));
    } else {
      auto saving = ApiService::createPartner(name_->text(), phone_->text(), address_->text(), share);
      co_await saving;
      if (!self) co_return;
      partnerSnack(QStringLiteral("Partner created"));
    }
    ui::closeCurrentRoute(this);
  } catch (const std::exception& e) {
    if (!self) co_return;
    setSaving(false);
    partnerSnack(QStringLiteral("Error: ") + userText(e));
  }
}
