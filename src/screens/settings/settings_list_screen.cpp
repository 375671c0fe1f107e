#include "screens/settings/settings_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/spawn.h"
#include "screens/settings/settings_page_parts.h"
#include "services/api_service.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/form_keys.h"
#include "ui/colours.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "widgets/settings/settings_action_bar.h"
#include "widgets/settings/settings_card.h"
#include "widgets/settings/settings_field_row.h"
#include "widgets/settings/settings_info_box.h"

namespace settings_list {

namespace {

using ListIconTable = std::initializer_list<std::pair<const char*, const char*>>;

std::function<QString(const QString&)> listIconTable(ListIconTable table, const char* fallback) {
  QHash<QString, QString> map;
  for (const auto& [k, v] : table) map.insert(QString::fromLatin1(k), QString::fromLatin1(v));
  const QString other = QString::fromLatin1(fallback);
  return [map, other](const QString& key) { return map.value(key, other); };
}

QString listFirstHit(const QString& name, ListIconTable table, const char* fallback) {
  const QString lower = name.toLower();
  for (const auto& [needle, icon] : table) {
    if (lower.contains(QLatin1String(needle))) return QString::fromLatin1(icon);
  }
  return QString::fromLatin1(fallback);
}

const ListIconTable kListExtraFieldIcons = {
    {"name", "text_fields"}, {"phone", "phone"}, {"email", "email"}, {"address", "location"}, {"cnic", "badge"},
    {"cnic_expiry", "calendar"}, {"cnic_front", "camera"}, {"cnic_back", "camera"}, {"daily_rate", "payments"},
    {"rate_amount", "payments"}, {"quantity", "inventory"}, {"category_id", "category"}, {"partner_id", "handshake"},
    {"supplier_id", "local_shipping"}, {"purchase_date", "event_note"}, {"invoice_number", "receipt"},
    {"amount", "payments"}, {"payment_date", "event_note"}, {"notes", "notes"}, {"status", "info"},
    {"type", "category"}, {"date", "calendar_month"}, {"vehicle_number", "local_shipping"}, {"driver_name", "person"}};

Config listBaseConfig(Shape shape, const char* page, const char* member, const char* subtitle, const char* icon) {
  Config c;
  c.pageName = QString::fromLatin1(page);
  c.shape = shape;
  c.member = QString::fromLatin1(member);
  c.subtitle = QString::fromUtf8(subtitle);
  c.headerIcon = c.infoIcon = c.cardIcon = QString::fromLatin1(icon);
  return c;
}

}  // namespace

QString formGroupIcon(const QString& name) {
  return listFirstHit(name,
                  {{"basic", "info"}, {"info", "info"}, {"contact", "call"}, {"identity", "badge"}, {"cnic", "badge"},
                   {"price", "payments"}, {"rate", "payments"}, {"stock", "inventory"}, {"quantity", "inventory"},
                   {"date", "schedule"}, {"time", "schedule"}, {"payment", "payments"}, {"partner", "handshake"},
                   {"other", "grid_view"}},
                  "folder");
}

QString sidebarGroupIcon(const QString& name) {
  return listFirstHit(name,
                  {{"operation", "business_center"}, {"financ", "wallet"}, {"money", "wallet"}, {"report", "bar_chart"},
                   {"setting", "settings"}, {"master", "dashboard"}, {"inventory", "inventory"}, {"stock", "inventory"},
                   {"people", "people"}, {"partner", "people"}},
                  "folder");
}

Config rentalFormFields() {
  Config c = listBaseConfig(Shape::Flat, "RentalFormFieldsScreen", "fields", "Rental Form Fields", "description");
  c.fetch = [] { return ApiService::fetchRentalFormFields(); };
  c.save = [](Json list) { return ApiService::saveRentalFormFields(std::move(list)); };
  c.infoTitle = QStringLiteral("Rental Form Fields Customization");
  c.infoText = QStringLiteral("Choose which fields appear on Create Rental. Toggle visibility, rename labels, and mark required fields.");
  c.cardTitle = QStringLiteral("Built-in Fields");
  c.cardIcon = QStringLiteral("folder");
  c.withRequired = true;
  c.savedMessage = QStringLiteral("Rental form fields saved");
  c.resetQuestion = QStringLiteral("All fields will be restored to their default labels and visibility. Continue?");
  c.resetMessage = QStringLiteral("Reloaded defaults (click Save to apply)");
  c.iconFor = listIconTable({{"cnic_number", "badge"}, {"cnic_expiry", "calendar"}, {"billing_name", "person"},
                         {"customer_phone", "phone"}, {"customer_email", "email"}, {"reference_name", "people"},
                         {"reference_phone", "call"}, {"cnic_front", "camera"}, {"cnic_back", "camera"},
                         {"start_datetime", "schedule"}, {"expected_return", "event_note"},
                         {"is_first_day_free", "card_giftcard"}, {"location", "location"}, {"select_customer", "magnify"}},
                        "text_fields");
  return c;
}

Config returnFormFields() {
  Config c = listBaseConfig(Shape::Flat, "ReturnFormFieldsScreen", "fields", "Return Form Fields", "assignment_return");
  c.fetch = [] { return ApiService::fetchReturnFormFields(); };
  c.save = [](Json list) { return ApiService::saveReturnFormFields(std::move(list)); };
  c.infoTitle = QStringLiteral("Return Form Fields Customization");
  c.infoText = QStringLiteral("Choose which fields appear on the Return Rental modal. Toggle visibility and rename labels.");
  c.cardTitle = QStringLiteral("Return Form Fields");
  c.savedMessage = QStringLiteral("Return form fields saved");
  c.resetQuestion = QStringLiteral("All fields will be restored to their defaults. Continue?");
  c.iconFor = listIconTable({{"return_datetime", "schedule"}, {"return_location_id", "location"},
                         {"manual_billing_days", "calendar"}, {"items_total", "receipt"}, {"advance_display", "wallet"},
                         {"discount_amount", "payments"}, {"current_due", "payments"}, {"payment_received", "payments"},
                         {"payment_method", "payments"}, {"notes", "notes"}},
                        "text_fields");
  return c;
}

Config paymentFormFields() {
  Config c = listBaseConfig(Shape::Flat, "PaymentFormFieldsScreen", "fields", "Payment Form Fields", "payments");
  c.fetch = [] { return ApiService::fetchPaymentFormFields(); };
  c.save = [](Json list) { return ApiService::savePaymentFormFields(std::move(list)); };
  c.infoTitle = QStringLiteral("Payment Form Fields Customization");
  c.infoText = QStringLiteral("Choose which fields appear on the Receive Payment modal. Toggle visibility, rename labels, and set required fields.");
  c.cardTitle = QStringLiteral("Payment Form Fields");
  c.cardIcon = QStringLiteral("receipt");
  c.withRequired = true;
  c.savedMessage = QStringLiteral("Payment form fields saved");
  c.resetQuestion = QStringLiteral("All fields will be restored to their defaults. Continue?");
  c.iconFor = listIconTable({{"amount", "payments"}, {"payment_method", "payments"}, {"payment_date", "event_note"}, {"notes", "notes"}},
                        "text_fields");
  return c;
}

Config formFields(const QString& type, const QString& title) {
  Config c = listBaseConfig(Shape::Grouped, "FormFieldsScreen", "fields", "", "text_fields");
  c.subtitle = title;
  c.fetch = [type] { return ApiService::fetchFormFields(type); };
  c.save = [type](Json list) { return ApiService::saveFormFields(type, std::move(list)); };
  c.infoTitle = title + QStringLiteral(" Customization");
  c.infoText = QStringLiteral("Choose which fields appear on the form. Toggle visibility, rename labels, and mark required fields.");
  c.withRequired = true;
  c.savedMessage = QStringLiteral("Saved");
  c.failurePrefix = QStringLiteral("Error: ");
  c.reloadCache = false;
  c.resetQuestion = QStringLiteral("All fields will be restored to defaults. Continue?");
  c.rowKeyPrefix = QStringLiteral("ff_");
  c.iconFor = listIconTable(kListExtraFieldIcons, "text_fields");
  c.groupIcon = formGroupIcon;
  return c;
}

Config rentalTableColumns() {
  Config c = listBaseConfig(Shape::Flat, "RentalTableColumnsScreen", "columns", "Rental Table Columns", "table_chart");
  c.fetch = [] { return ApiService::fetchRentalTableColumns(); };
  c.save = [](Json list) { return ApiService::saveRentalTableColumns(std::move(list)); };
  c.infoTitle = QStringLiteral("Rental Table Columns Customization");
  c.infoText = QStringLiteral("Choose which columns appear in the Rentals list. Toggle visibility and rename labels.");
  c.cardTitle = QStringLiteral("Rental Table Columns");
  c.savedMessage = QStringLiteral("Table columns saved");
  c.resetQuestion = QStringLiteral("All columns will be restored to defaults. Continue?");
  c.iconFor = listIconTable({{"customer", "person"}, {"items", "inventory"}, {"days", "schedule"}, {"balance", "wallet"},
                         {"start_date", "event_note"}, {"expected_return", "event_note"}, {"status", "info"},
                         {"reference", "people"}, {"phone", "phone"}, {"cnic", "badge"}},
                        "table_chart");
  return c;
}

Config rentalActions() {
  Config c = listBaseConfig(Shape::Flat, "RentalActionsScreen", "actions", "Rental Action Buttons", "touch_app");
  c.fetch = [] { return ApiService::fetchRentalActions(); };
  c.save = [](Json list) { return ApiService::saveRentalActions(std::move(list)); };
  c.infoTitle = QStringLiteral("Rental Action Buttons Customization");
  c.infoText = QStringLiteral("Choose which action buttons appear on each rental row. Toggle visibility and rename labels.");
  c.cardTitle = QStringLiteral("Rental Action Buttons");
  c.savedMessage = QStringLiteral("Rental actions saved");
  c.resetQuestion = QStringLiteral("All actions will be restored to defaults. Continue?");
  c.iconFor = listIconTable({{"return", "assignment_return"}, {"receivePayment", "payments"}, {"reopen", "restart_alt"},
                         {"edit", "edit"}, {"delete", "delete_outline"}},
                        "touch_app");
  return c;
}

Config quickActions() {
  Config c = listBaseConfig(Shape::Flat, "QuickActionsSettingsScreen", "actions", "Quick Actions", "bolt");
  c.fetch = [] { return ApiService::fetchQuickActions(); };
  c.save = [](Json list) { return ApiService::saveQuickActions(std::move(list)); };
  c.infoTitle = QStringLiteral("Quick Actions Customization");
  c.infoText = QStringLiteral("Choose which quick action buttons appear on the Dashboard. Toggle visibility and rename labels.");
  c.cardTitle = QStringLiteral("Quick Actions");
  c.savedMessage = QStringLiteral("Quick actions saved");
  c.resetQuestion = QStringLiteral("All quick actions will be restored to defaults. Continue?");
  c.iconFor = listIconTable({{"new_rental", "add_circle"}, {"new_customer", "person_add"}, {"new_item", "add_box"},
                         {"receive_payment", "payments"}, {"return_rental", "assignment_return"}, {"reports", "bar_chart"}},
                        "bolt");
  return c;
}

Config dashboardCards() {
  Config c = listBaseConfig(Shape::Flat, "DashboardCardsSettingsScreen", "cards", "Dashboard Cards", "dashboard");
  c.fetch = [] { return ApiService::fetchDashboardCards(); };
  c.save = [](Json list) { return ApiService::saveDashboardCards(std::move(list)); };
  c.infoTitle = QStringLiteral("Dashboard Cards Customization");
  c.infoText = QStringLiteral("Choose which summary cards appear on the Dashboard. Toggle visibility and rename labels.");
  c.cardTitle = QStringLiteral("Dashboard Cards");
  c.savedMessage = QStringLiteral("Dashboard cards saved");
  c.resetQuestion = QStringLiteral("All dashboard cards will be restored to defaults. Continue?");
  c.iconFor = listIconTable({{"total_items", "inventory"}, {"rented_items", "shopping_cart"}, {"total_customers", "people"},
                         {"open_rentals", "hourglass"}, {"total_revenue", "trending_up"}, {"pending_payments", "payments"}},
                        "dashboard");
  return c;
}

Config sidebarModules() {
  Config c = listBaseConfig(Shape::Sidebar, "SidebarSettingsScreen", "modules", "Sidebar Modules", "menu_open");
  c.fetch = [] { return ApiService::fetchSidebarModules(); };
  c.save = [](Json modules) { return ApiService::saveSidebarModules(std::move(modules)); };
  c.infoTitle = QStringLiteral("Sidebar Modules Customization");
  c.infoText = QStringLiteral("Choose which modules appear in the sidebar navigation. Toggle visibility and rename labels.");
  c.savedMessage = QStringLiteral("Sidebar settings saved");
  c.resetQuestion = QStringLiteral("All sidebar modules will be restored to defaults. Continue?");
  c.rowKeyPrefix = QStringLiteral("sb_");
  c.iconFor = listIconTable({{"dashboard", "dashboard"}, {"tillora", "bolt"}, {"rentals", "receipt"}, {"items", "inventory"},
                         {"customers", "people"}, {"partners", "handshake"}, {"suppliers", "local_shipping"},
                         {"purchases", "shopping_cart"}, {"locations", "location"}, {"reports", "bar_chart"},
                         {"users", "account"}, {"loader_incomes", "local_shipping"}, {"capital", "savings"},
                         {"maintenance", "build"}, {"stock_transfers", "sync_alt"}, {"recycle_bin", "delete_outline"},
                         {"settings", "settings"}, {"profile", "person"}},
                        "label");
  c.groupIcon = sidebarGroupIcon;
  return c;
}

}  // namespace settings_list


SettingsListScreen::SettingsListScreen(settings_list::Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  setObjectName(config_.pageName);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(config_.pageName + QStringLiteral(" { background: %1; }").arg(ui::hex(colours::grey50)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  shell_ = new settings_parts::PageShell([this] { return settings_parts::header(this, config_.headerIcon, config_.subtitle); },
                                         [this] { spawn(loadSettings(), QStringLiteral("settings list load")); }, this);
  layout->addWidget(shell_);
  spawn(loadSettings(), QStringLiteral("settings list load"));
}

SettingsFieldRow* SettingsListScreen::rowFor(const QString& key) const {
  const auto rows = rowsFor(key);
  return rows.isEmpty() ? nullptr : rows.last();
}

QList<SettingsFieldRow*> SettingsListScreen::rowsFor(const QString& key) const { return rows_.values(key); }

QCoro::Task<bool> SettingsListScreen::loadSettings() {
  QPointer<SettingsListScreen> self(this);
  shell_->showLoading();
  std::optional<QString> failure;
  Json list;
  QList<settings_list::ModuleGroup> groups;
  settings_list::EditMap edits;
  try {
    auto loading = config_.fetch();
    const Json reply = co_await loading;
    if (!self) co_return false;
    if (config_.shape == settings_list::Shape::Sidebar) {
      settings_list::readSidebar(reply, groups, edits);
    } else {
      list = settings_list::readList(reply, config_.member.toUtf8().constData());
      edits = settings_list::editMapFrom(list, config_.withRequired, config_.shape == settings_list::Shape::Grouped);
    }
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return false;
  if (failure) {
    shell_->showError(*failure);
  } else {
    list_ = std::move(list);
    groups_ = std::move(groups);
    edits_ = std::move(edits);
    shell_->showForm(buildForm());
  }
  Q_EMIT loadFinished();
  co_return !failure;
}

SettingsFieldRow* SettingsListScreen::makeRow(const QString& key) {
  const settings_list::Entry e = edits_.value(key);
  auto* row = new SettingsFieldRow(
      config_.iconFor ? config_.iconFor(key) : QStringLiteral("text_fields"), e.label, e.show, e.required,
      [this, key](const QString& text) {
        edits_[key].label = text;
        for (SettingsFieldRow* r : rows_.values(key)) r->setLabel(text);  // a key shown twice keeps one label
      },
      [this, key](bool v) { setShown(key, v); }, [this, key](bool v) { setRequired(key, v); },
      config_.withRequired && config_.shape != settings_list::Shape::Sidebar);
  row->setObjectName(config_.rowKeyPrefix + key);
  rows_.insert(key, row);
  return row;
}

void SettingsListScreen::setShown(const QString& key, bool shown) {
  if (!edits_.contains(key)) return;
  edits_[key].show = shown;
  for (SettingsFieldRow* r : rows_.values(key)) r->setShown(shown);
}

void SettingsListScreen::setRequired(const QString& key, bool required) {
  if (!edits_.contains(key)) return;
  edits_[key].required = required;
  for (SettingsFieldRow* r : rows_.values(key)) r->setRequired(required);
}

QWidget* SettingsListScreen::buildForm() {
  rows_.clear();
  auto* body = new QWidget();
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 8, 0);
  b->setSpacing(0);
  b->addWidget(new SettingsInfoBox(config_.infoTitle, config_.infoText, config_.infoIcon, QColor(0x4F, 0x46, 0xE5)));
  switch (config_.shape) {
    case settings_list::Shape::Flat: {
      QList<QWidget*> rows;
      for (const Json& e : list_) rows << makeRow(settings_list::keyOf(e));
      b->addWidget(new SettingsCard(config_.cardTitle, config_.cardIcon, int(list_.size()), rows));
      break;
    }
    case settings_list::Shape::Grouped: {
      QList<QString> groupOrder;
      QHash<QString, QList<QString>> byGroup;
      for (const QString& key : edits_.order) {
        const QString g = edits_.value(key).group;
        if (!byGroup.contains(g)) groupOrder << g;
        byGroup[g] << key;
      }
      for (const QString& g : groupOrder) {
        QList<QWidget*> rows;
        for (const QString& key : byGroup[g]) rows << makeRow(key);
        b->addWidget(new SettingsCard(g, config_.groupIcon(g), int(rows.size()), rows));
      }
      break;
    }
    case settings_list::Shape::Sidebar: {
      for (const settings_list::ModuleGroup& g : groups_) {
        if (g.keys.isEmpty()) continue;  // a group without modules gets no card
        QList<QWidget*> rows;
        for (const QString& key : g.keys) rows << makeRow(key);
        b->addWidget(new SettingsCard(g.name, config_.groupIcon(g.name), int(rows.size()), rows));
      }
      break;
    }
  }
  b->addStretch();
  bar_ = new SettingsActionBar(
      false, [this] { ui::closeCurrentRoute(this); },
      [this] { spawn(resetToDefaults(), QStringLiteral("settings list reset")); },
      [this] { spawn(saveSettings(), QStringLiteral("settings list save")); });
  return settings_parts::scrollingForm(settings_parts::header(this, config_.headerIcon, config_.subtitle), body, bar_);
}

QCoro::Task<> SettingsListScreen::saveSettings() {
  if (bar_->saving()) co_return;  // a second press while the save runs sends nothing
  QPointer<SettingsListScreen> self(this);
  QPointer<SettingsActionBar> bar(bar_);
  bar_->setSaving(true);
  // The body is built now: edits made while the save runs wait for the next save.
  Json body;
  if (config_.shape == settings_list::Shape::Sidebar) body = settings_list::sidebarBody(edits_);
  else if (config_.shape == settings_list::Shape::Grouped) body = settings_list::bodyFromMap(edits_);
  else body = settings_list::bodyFrom(list_, edits_, config_.withRequired);
  const settings_list::Config config = config_;  // the save and the reload go on after the page has closed
  std::optional<QString> failure;
  try {
    auto saving = config.save(std::move(body));
    co_await saving;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!failure && config.reloadCache) {
    auto reloadingCache = SettingsCache::instance().loadAll();
    co_await reloadingCache;
  }
  if (!self) co_return;
  if (failure) ui::notify(ui::Notice::Error, config.failurePrefix + *failure);
  else ui::notify(ui::Notice::Success, config.savedMessage);
  if (bar) bar->setSaving(false);
  Q_EMIT saveFinished();
}

QCoro::Task<> SettingsListScreen::resetToDefaults() {
  QPointer<SettingsListScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("resetDialog"));
  auto* l = new QVBoxLayout(content);
  l->setContentsMargins(24, 22, 24, 16);
  l->setSpacing(12);
  l->addWidget(ui::plainLabel(QStringLiteral("Reset to Defaults?"), QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey900))));
  auto* question = ui::plainLabel(config_.resetQuestion + QStringLiteral("\n\nUnsaved changes on this page are discarded and the list is reloaded from the server."),
                                  QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey700)));
  question->setObjectName(QStringLiteral("resetQuestion"));
  question->setWordWrap(true);
  l->addWidget(question);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("resetCancel"));
  auto* reset = new QPushButton(QStringLiteral("Reset"), content);
  reset->setObjectName(QStringLiteral("resetConfirm"));
  ui::setThemedStyleSheet(reset, QStringLiteral("QPushButton { background: @primary; color: white; border: none; border-radius: 10px; padding: 10px 20px; font-weight: 600; }"
                                      "QPushButton:focus { border: 2px solid %1; }").arg(ui::hex(colours::indigo900)));
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { ui::closeDialogCancelled(content); });
  QObject::connect(reset, &QPushButton::clicked, content, [content] { ui::closeDialogConfirmed(content); });
  buttons->addWidget(cancel);
  buttons->addWidget(reset);
  l->addLayout(buttons);
  ui::setFormKeys(content, reset, cancel);  // Ctrl+Enter resets, as the button does
  auto showing = nav->showDialog(content, {.maxWidth = 460});
  const QVariant answer = co_await showing;
  if (!self) co_return;
  if (!ui::isConfirmed(answer)) {
    Q_EMIT resetFinished();
    co_return;
  }
  auto loading = loadSettings();
  const bool loaded = co_await loading;
  if (!self) co_return;
  if (loaded) {
    ui::notify(ui::Notice::Warning, config_.resetMessage, {.background = colours::amber500});
  } else if (auto* view = shell_->errorView()) {
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + view->text());
  }
  Q_EMIT resetFinished();
}
