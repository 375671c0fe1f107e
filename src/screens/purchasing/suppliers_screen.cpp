#include "screens/purchasing/suppliers_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/purchasing/purchasing_logic.h"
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

ui::Navigator* suppliersNavigator(QWidget* page) {
  if (ui::Navigator* nav = ui::Navigator::of(page)) return nav;
  return appNavigatorKey.currentState();
}

}  // namespace

SuppliersScreen::SuppliersScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SuppliersScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("SuppliersScreen { background-color: #F4F6FA; }"));
  state_.redraw = [this] { redraw(); };
  state_.loading = true;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("suppliersLoading"));
  body_->addWidget(loading);
  error_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  error_->setObjectName(QStringLiteral("suppliersError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  body_->addWidget(error_);

  auto* page = new QWidget(body_);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(16, 16, 16, 0);
  pageColumn->setSpacing(16);
  auto* toolbar = ui::whiteCard(QStringLiteral("suppliersToolbar"), 12, page);
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(12, 10, 12, 10);
  bar->setSpacing(12);
  search_ = new QLineEdit(toolbar);
  search_->setObjectName(QStringLiteral("supplierSearch"));
  search_->setPlaceholderText(QStringLiteral("Search suppliers..."));
  search_->setAccessibleName(QStringLiteral("Search suppliers"));
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  search_->setMinimumHeight(38);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    redrawCards();
  });
  bar->addWidget(search_, 1);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: #6B7280; font-size: 13px;"), toolbar);
  count_->setObjectName(QStringLiteral("supplierCount"));
  bar->addWidget(count_);
  auto* add = ui::makeButton(QStringLiteral("New Supplier"), ui::ButtonVariant::Raised, toolbar);
  add->setObjectName(QStringLiteral("newSupplierButton"));
  add->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  connect(add, &QPushButton::clicked, this, [this] { spawn(openForm(std::nullopt), QStringLiteral("[SUPPLIERS] form")); });
  bar->addWidget(add);
  pageColumn->addWidget(toolbar);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("suppliersContent"));
  content->setAttribute(Qt::WA_StyledBackground);
  content->setStyleSheet(QStringLiteral("#suppliersContent { background: #F4F6FA; }"));
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 16);
  empty_ = ui::whiteCard(QStringLiteral("suppliersEmpty"), 12, content);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(24, 40, 24, 40);
  emptyColumn->setSpacing(8);
  auto* glyph = new QLabel(empty_);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("local_shipping"), QColor(0x9C, 0xA3, 0xAF), 48));
  glyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(glyph);
  auto* emptyTitle = ui::plainLabel(QStringLiteral("No suppliers yet"), QStringLiteral("color: #111827; font-size: 16px; font-weight: 700;"), empty_);
  emptyTitle->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle);
  auto* emptyText = ui::plainLabel(QStringLiteral("Add your first supplier"), QStringLiteral("color: #9CA3AF;"), empty_);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText);
  contentColumn->addWidget(empty_);
  grid_ = new QWidget(content);
  flow_ = new ui::FlowLayout(grid_, 0, 16, 16);
  contentColumn->addWidget(grid_);
  contentColumn->addStretch(1);
  scroll->setWidget(content);
  pageColumn->addWidget(scroll, 1);
  body_->addWidget(page);
  column->addWidget(body_);
  redraw();
  spawn(load(), QStringLiteral("[SUPPLIERS] load"));
}

Json SuppliersScreen::filtered() const { return purchasing::filterSuppliers(state_.data, query_); }

QCoro::Task<> SuppliersScreen::load() {
  QPointer<SuppliersScreen> self(this);
  state_.beginLoading();
  try {
    auto loading = ApiService::fetchSuppliers();
    Json rows = co_await loading;
    if (!self) co_return;
    state_.applyLoadedData(std::move(rows));
  } catch (const std::exception& e) {
    if (!self) co_return;
    state_.failLoading(e);
  }
  Q_EMIT loadFinished();
}

void SuppliersScreen::redraw() {
  if (state_.loading) {
    body_->setCurrentIndex(0);
    return;
  }
  if (state_.error) {
    error_->setText(*state_.error);
    body_->setCurrentIndex(1);
    return;
  }
  redrawCards();
  body_->setCurrentIndex(2);
}

void SuppliersScreen::redrawCards() {
  while (QLayoutItem* item = flow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const Json shown = filtered();
  count_->setText(QString::number(shown.size()) + QStringLiteral(" suppliers"));
  empty_->setVisible(shown.empty());
  grid_->setVisible(!shown.empty());
  for (const Json& s : shown) flow_->addWidget(supplierCard(s));
}

QWidget* SuppliersScreen::supplierCard(const Json& supplier) {
  const QString name = purchasing::supplierShownName(supplier);
  const QString company = json_read::textOf(supplier, "company");
  const QString phone = json_read::textOf(supplier, "phone");
  const QString address = json_read::textOf(supplier, "address");
  auto* card = ui::whiteCard(QStringLiteral("supplierCard"), 14, grid_);
  card->setFixedWidth(300);
  QStringList said{name};
  if (!company.isEmpty()) said << company;
  if (!phone.isEmpty()) said << QStringLiteral("Phone ") + phone;
  if (!address.isEmpty()) said << QStringLiteral("Address ") + address;
  card->setAccessibleName(said.join(QStringLiteral(", ")));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  auto* initial = ui::plainLabel(purchasing::supplierInitial(name),
                                 QStringLiteral("background: #E0E7FF; color: #4F46E5; border-radius: 12px;"
                                                " font-size: 20px; font-weight: 700;"),
                                 card);
  initial->setObjectName(QStringLiteral("supplierInitial"));
  initial->setFixedSize(48, 48);
  initial->setAlignment(Qt::AlignCenter);
  head->addWidget(initial);
  auto* names = new QVBoxLayout();
  names->setSpacing(2);
  auto* title = new ui::ElidedLabel(name, card);
  title->setObjectName(QStringLiteral("supplierName"));
  title->setStyleSheet(QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"));
  names->addWidget(title);
  if (!company.isEmpty()) {
    auto* sub = new ui::ElidedLabel(company, card);
    sub->setObjectName(QStringLiteral("supplierCompany"));
    sub->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    names->addWidget(sub);
  }
  head->addLayout(names, 1);
  column->addLayout(head);
  if (!phone.isEmpty()) {
    QWidget* row = ui::iconInfoRow(QStringLiteral("phone"), phone);
    row->setObjectName(QStringLiteral("supplierPhone"));
    column->addWidget(row);
  }
  if (!address.isEmpty()) {
    QWidget* row = ui::iconInfoRow(QStringLiteral("location"), address);
    row->setObjectName(QStringLiteral("supplierAddress"));
    column->addWidget(row);
  }
  column->addWidget(ui::thinRowDivider());
  auto* actions = new QHBoxLayout();
  actions->setSpacing(6);
  auto* edit = new QPushButton(ui::icon(QStringLiteral("edit"), QColor(0x3B, 0x82, 0xF6), 16), QStringLiteral("Edit"), card);
  edit->setObjectName(QStringLiteral("supplierEdit"));
  edit->setCursor(Qt::PointingHandCursor);
  edit->setStyleSheet(QStringLiteral("QPushButton { color: #3B82F6; background: #EFF6FF; border: 1px solid #BFDBFE;"
                                     " border-radius: 8px; padding: 7px; font-weight: 600; }"
                                     "QPushButton:focus { border: 2px solid #3B82F6; }"));
  connect(edit, &QPushButton::clicked, this, [this, supplier] { spawn(openForm(supplier), QStringLiteral("[SUPPLIERS] form")); });
  actions->addWidget(edit, 1);
  auto* del = ui::deleteIconButton([this, supplier] { spawn(deleteSupplier(supplier), QStringLiteral("[SUPPLIERS] delete")); });
  del->setObjectName(QStringLiteral("supplierDelete"));
  del->setParent(card);
  edit->setAccessibleName(QStringLiteral("Edit ") + name);
  del->setAccessibleName(QStringLiteral("Delete ") + name);
  del->setToolTip(QStringLiteral("Delete ") + name);
  actions->addWidget(del);
  column->addLayout(actions);
  return card;
}

QCoro::Task<> SuppliersScreen::openForm(std::optional<Json> existing) {
  QPointer<SuppliersScreen> self(this);
  ui::Navigator* nav = suppliersNavigator(this);
  if (!nav) co_return;
  auto showing = nav->pushPage(new SupplierFormScreen(std::move(existing)));
  const QVariant result = co_await showing;
  if (!self) co_return;
  if (ui::isConfirmed(result)) {
    auto reloading = load();
    co_await reloading;
  }
}

QCoro::Task<> SuppliersScreen::deleteSupplier(Json supplier) {
  QPointer<SuppliersScreen> self(this);
  ui::ConfirmDialogOptions ask;
  ask.title = QStringLiteral("Delete Supplier?");
  ask.text = QStringLiteral("Delete \"") + json_read::textOf(supplier, "name") + QStringLiteral("\"?");
  ask.routeName = QStringLiteral("delete_supplier");
  auto asking = ui::showConfirmDialog(this, std::move(ask));
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  try {
    const auto id = json_read::readId(supplier, "id");
    if (!id) throw AppError(QStringLiteral("This supplier has no id"));
    auto deleting = ApiService::deleteSupplier(*id);
    co_await deleting;
    if (!self) co_return;
    purchasing_ui::snackGreen(QStringLiteral("Deleted"));
    auto loading = load();
    co_await loading;
  } catch (const std::exception& e) {
    if (!self) co_return;
    purchasing_ui::snackRed(QStringLiteral("Error: ") + userText(e));
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The label above a field (accent colour when required) and the field, then 10 pixels.
QWidget* supplierField(const QString& label, QWidget* field, bool required = false) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(4);
  if (!label.isEmpty()) {
    // A required field's label in the theme's colour, the others grey.
    auto* caption = ui::plainLabel(
        label, required ? QStringLiteral("font-size: 12px; font-weight: 600;")
                        : QStringLiteral("color: #6B7280; font-size: 12px; font-weight: 600;"), box);
    if (required) ui::setStyleRole(caption, "fieldLabel");
    caption->setBuddy(field);
    column->addWidget(caption);
  }
  field->setParent(box);
  column->addWidget(field);
  return box;
}

QLineEdit* supplierLine(const char* name, const QString& hint, const QString& accessible, const QString& value) {
  auto* e = new QLineEdit();
  e->setObjectName(QLatin1String(name));
  e->setPlaceholderText(hint);
  e->setAccessibleName(accessible);
  e->setText(value);
  e->setMinimumHeight(38);
  return e;
}

QPlainTextEdit* supplierText(const char* name, const QString& hint, const QString& accessible, const QString& value,
                             int lines) {
  auto* e = new QPlainTextEdit();
  e->setObjectName(QLatin1String(name));
  e->setPlaceholderText(hint);
  e->setAccessibleName(accessible);
  e->setPlainText(value);
  e->setTabChangesFocus(true);
  e->setFixedHeight(16 + lines * 22);
  return e;
}

}  // namespace

SupplierFormScreen::SupplierFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("SupplierFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("SupplierFormScreen { background-color: #F4F6FA; }"));
  const bool editing = existing_.has_value();
  const Json record = editing ? *existing_ : Json::object();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Supplier") : QStringLiteral("New Supplier"), true, this);
  bar->setObjectName(QStringLiteral("supplierFormBar"));
  column->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  outer->setObjectName(QStringLiteral("supplierFormContent"));
  outer->setAttribute(Qt::WA_StyledBackground);
  outer->setStyleSheet(QStringLiteral("#supplierFormContent { background: #F4F6FA; }"));
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* box = new QWidget(outer);
  box->setMaximumWidth(900);
  centre->addWidget(box, 1);
  auto* form = new QVBoxLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(12);

  name_ = supplierLine("nameField", QStringLiteral("Supplier name"), QStringLiteral("Name"), json_read::textOf(record, "name"));
  company_ = supplierLine("companyField", QStringLiteral("Company name"), QStringLiteral("Company"), json_read::textOf(record, "company"));
  phone_ = supplierLine("phoneField", QStringLiteral("03xx-xxxxxxx"), QStringLiteral("Phone"), json_read::textOf(record, "phone"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  email_ = supplierLine("emailField", QStringLiteral("name@example.com"), QStringLiteral("Email"), json_read::textOf(record, "email"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  cnic_ = supplierLine("cnicField", QStringLiteral("xxxxx-xxxxxxx-x"), QStringLiteral("CNIC"), json_read::textOf(record, "cnic"));
  address_ = supplierText("addressField", QStringLiteral("Full address"), QStringLiteral("Address"), json_read::textOf(record, "address"), 2);
  notes_ = supplierText("notesField", QStringLiteral("Any additional notes"), QStringLiteral("Notes"), json_read::textOf(record, "notes"), 3);
  form->addWidget(ui::formSectionCard(QStringLiteral("Basic Info"),
                                      {supplierField(QStringLiteral("Name *"), name_, true),
                                       supplierField(QStringLiteral("Company"), company_),
                                       supplierField(QStringLiteral("Phone"), phone_)}));
  form->addWidget(ui::formSectionCard(QStringLiteral("Contact & ID"),
                                      {supplierField(QStringLiteral("Email"), email_),
                                       supplierField(QStringLiteral("CNIC"), cnic_),
                                       supplierField(QStringLiteral("Address"), address_)}));
  form->addWidget(ui::formSectionCard(QStringLiteral("Notes"), {supplierField(QString(), notes_)}));
  form->addSpacing(8);
  save_ = ui::makeButton(editing ? QStringLiteral("Update") : QStringLiteral("Save"), ui::ButtonVariant::Raised, box);
  save_->setObjectName(QStringLiteral("saveSupplierButton"));
  save_->setFixedHeight(50);
  auto* spinRow = new QHBoxLayout(save_);
  spinRow->setContentsMargins(0, 0, 0, 0);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  spinRow->addWidget(spinner_, 0, Qt::AlignCenter);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[SUPPLIER FORM] save")); });
  ui::setFormKeys(this, save_);
  form->addWidget(save_);
  form->addStretch(1);
  scroll->setWidget(outer);
  column->addWidget(scroll, 1);
}

QCoro::Task<> SupplierFormScreen::save() {
  if (saving_) co_return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    purchasing_ui::snackRed(QStringLiteral("Name is required"));
    co_return;
  }
  QPointer<SupplierFormScreen> self(this);
  saving_ = true;
  save_->setEnabled(false);
  const QString label = save_->text();
  save_->setText(QString());
  spinner_->show();
  try {
    const auto phone = purchasing::trimmedOrNull(phone_->text());
    const auto email = purchasing::trimmedOrNull(email_->text());
    const auto cnic = purchasing::trimmedOrNull(cnic_->text());
    const auto address = purchasing::trimmedOrNull(address_->toPlainText());
    const auto company = purchasing::trimmedOrNull(company_->text());
    const auto notes = purchasing::trimmedOrNull(notes_->toPlainText());
    if (existing_) {
      const auto id = json_read::readId(*existing_, "id");
      if (!id) throw AppError(QStringLiteral("This supplier has no id"));
      auto updating = ApiService::updateSupplier(*id, name, phone, email, cnic, address, company, notes);
      co_await updating;
    } else {
      auto saving = ApiService::storeSupplier(name, phone, email, cnic, address, company, notes);
      co_await saving;
    }
    if (!self) co_return;
    purchasing_ui::snackGreen(QStringLiteral("Saved"));
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    save_->setEnabled(true);
    save_->setText(label);
    spinner_->hide();
    purchasing_ui::snackRed(QStringLiteral("Error: ") + userText(e));
  }
}
