// The inventory and purchasing forms: item (new, edit), item category (new, edit), location (new,
// edit), stock transfer, maintenance log (new, edit), purchase and supplier (new, edit).
#include <QComboBox>

#include "core/json_read.h"
#include "saving_forms/saving_forms.h"
#include "screens/inventory/item_categories_screen.h"
#include "screens/inventory/item_form_screen.h"
#include "screens/inventory/items_screen.h"
#include "screens/inventory/locations_screen.h"
#include "screens/inventory/maintenance_log_form_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfer_form_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/purchasing/purchase_form_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "screens/purchasing/suppliers_screen.h"

namespace saving_forms {

namespace {

long long addItem(Row& r, const char* name, long long quantity = 10) {
  Json item = Json::object();
  item["name"] = name;
  item["code"] = "ITM-1";
  item["description"] = "";
  item["status"] = "available";
  item["daily_rate"] = 500;
  item["purchase_price"] = 1200;
  item["quantity"] = quantity;
  item["category_id"] = nullptr;
  return r.shop().insert(r.tenant(), "items", item);
}

long long firstLocation(Row& r) { return json_read::readId(r.records("locations")[0], "id").value_or(0); }

// --- Items ----------------------------------------------------------------------------------

void newItem(Row& r) {
  auto* list = new ItemsScreen();
  auto* form = openFromList<ItemFormScreen>(r, list, "newItemButton", QStringLiteral("item"));
  Row::type(form, QStringLiteral("itemName"), sample("name"));
  Row::type(form, QStringLiteral("itemDailyRent"), QStringLiteral("1500"));
  Row::type(form, QStringLiteral("itemQuantity"), QStringLiteral("12"));
  Row::type(form, QStringLiteral("itemPurchasePrice"), r.opt(QStringLiteral("25000.5")));
  Row::type(form, QStringLiteral("itemDescription"), r.opt(sampleLines("description")));
  saveIntoList(r, list, form, "itemSave", QStringLiteral("item"));

  const Members sent{{"name", sample("name").toStdString()},
                     {"daily_rate", 1500.0},
                     {"quantity", 12},
                     {"purchase_price", r.either(25000.5, 0.0)},
                     {"status", "available"},
                     {"description", r.either(sampleLines("description").toStdString(), "")}};
  expectBody(r.onlyBody("POST", "/items"), sent, QStringLiteral("the item form"));
  expectStored(r.onlyRecord("items"), sent, QStringLiteral("the shop"));
  r.waitSnack(QStringLiteral("Item created & synced ✓"));
}

void editItem(Row& r) {
  const long long id = addItem(r, "Canopy Tent");
  r.shop().update(r.tenant(), "items", id, Json{{"description", r.filled ? "" : "Old description"}, {"purchase_price", r.filled ? 0 : 900}});
  r.pull();
  auto* form = r.push(new ItemFormScreen(r.shop().record(r.tenant(), "items", id)));
  Row::type(form, QStringLiteral("itemPurchasePrice"), r.opt(QStringLiteral("25000.5")));
  Row::type(form, QStringLiteral("itemDescription"), r.opt(sampleLines("description")));
  Row::press(form, QStringLiteral("itemSave"));
  r.waitClosed(form, QStringLiteral("the item form"));
  r.waitSnack(QStringLiteral("Item updated & synced ✓"));

  const Members changed{{"name", "Canopy Tent"},
                        {"daily_rate", 500.0},
                        {"quantity", 10},
                        {"purchase_price", r.either(25000.5, 0.0)},
                        {"description", r.either(sampleLines("description").toStdString(), "")},
                        {"status", "available"},
                        {"id", id}};
  expectBody(r.pushedPayload("items", "update"), changed, QStringLiteral("the item form's queued edit"), false);
  expectStored(r.shop().record(r.tenant(), "items", id), changed, QStringLiteral("the shop"));
  expectStored(r.localCopy("items", id), changed, QStringLiteral("the local store"));
}

// --- Categories -----------------------------------------------------------------------------

void newCategory(Row& r) {
  auto* list = new ItemCategoriesScreen();
  auto* form = openFromList<ItemCategoryFormScreen>(r, list, "newCategoryButton", QStringLiteral("category"));
  Row::type(form, QStringLiteral("categoryName"), sample("name"));
  Row::type(form, QStringLiteral("categoryDescription"), r.opt(sampleLines("description")));
  saveIntoList(r, list, form, "categorySave", QStringLiteral("category"));

  const Members sent{{"name", sample("name").toStdString()},
                     {"description", r.either(sampleLines("description").toStdString(), nullptr)}};
  expectBody(r.onlyBody("POST", "/item-categories"), sent, QStringLiteral("the category form"));
  expectStored(r.onlyRecord("item_categories"), sent, QStringLiteral("the shop"));
}

void editCategory(Row& r) {
  Json stored = Json::object();
  stored["name"] = "Tents";
  stored["description"] = r.filled ? Json(nullptr) : Json("Old description");
  const long long id = r.shop().insert(r.tenant(), "item_categories", stored);
  auto* form = r.push(new ItemCategoryFormScreen(r.shop().record(r.tenant(), "item_categories", id)));
  Row::type(form, QStringLiteral("categoryDescription"), r.opt(sampleLines("description")));
  Row::press(form, QStringLiteral("categorySave"));
  r.waitClosed(form, QStringLiteral("the category form"));

  const Members sent{{"name", "Tents"}, {"description", r.either(sampleLines("description").toStdString(), nullptr)}};
  expectBody(r.onlyBody("PUT", "/item-categories/" + QByteArray::number(id)), sent, QStringLiteral("the category form"));
  expectStored(r.shop().record(r.tenant(), "item_categories", id), sent, QStringLiteral("the shop"));
}

// --- Locations ------------------------------------------------------------------------------

void newLocation(Row& r) {
  auto* list = new LocationsScreen();
  auto* dialog = openFromList<LocationDialog>(r, list, "newLocationButton", QStringLiteral("location"));
  Row::type(dialog, QStringLiteral("locationNameField"), sample("name"));
  Row::type(dialog, QStringLiteral("locationAddressField"), r.opt(sample("address")));
  saveIntoList(r, list, dialog, "locationSave", QStringLiteral("location"));

  const Members sent{{"name", sample("name").toStdString()},
                     {"address", r.either(sample("address").toStdString(), "")},
                     {"is_active", true}};
  expectBody(r.onlyBody("POST", "/locations"), sent, QStringLiteral("the location dialog"));
  const Json all = r.records("locations");
  if (all.size() != 2) fail(QStringLiteral("the shop holds %1 locations").arg(all.size()));
  expectStored(all[1], sent, QStringLiteral("the shop"));
}

void editLocation(Row& r) {
  const long long id = firstLocation(r);
  const QString oldAddress = r.filled ? QString() : QStringLiteral("Old address, Lahore");
  r.shop().update(r.tenant(), "locations", id, Json{{"address", oldAddress.toStdString()}});
  const QString name = json_read::textOf(r.records("locations")[0], "name");
  auto* dialog = new LocationDialog(id, name, oldAddress, true);
  auto result = r.app.navigator().showDialog(dialog, {.maxWidth = 440});
  Row::type(dialog, QStringLiteral("locationAddressField"), r.opt(sample("address")));
  Row::press(dialog, QStringLiteral("locationSave"));
  r.waitClosed(dialog, QStringLiteral("the location dialog"));

  const Members sent{{"name", name.toStdString()}, {"address", r.either(sample("address").toStdString(), "")}, {"is_active", true}};
  expectBody(r.onlyBody("PUT", "/locations/" + QByteArray::number(id)), sent, QStringLiteral("the location dialog"));
  expectStored(r.shop().record(r.tenant(), "locations", id), sent, QStringLiteral("the shop"));
}

// --- Stock transfers ------------------------------------------------------------------------

void stockTransfer(Row& r) {
  const long long from = firstLocation(r);
  Json warehouse = Json::object();
  warehouse["name"] = "Warehouse";
  warehouse["address"] = "";
  warehouse["is_active"] = true;
  warehouse["is_default"] = false;
  const long long to = r.shop().insert(r.tenant(), "locations", warehouse);
  const long long itemId = addItem(r, "Canopy Tent");
  r.shop().insert(r.tenant(), "item_locations", Json{{"item_id", itemId}, {"location_id", from}, {"quantity", 10}});

  auto* list = new StockTransfersScreen();
  auto* form = openFromList<StockTransferFormScreen>(r, list, "newTransferButton", QStringLiteral("stock transfer"));
  waitUntil([&] { return Row::find<QComboBox>(form, QStringLiteral("transferToField"))->count() == 2; },
            QStringLiteral("the transfer form's choices"));
  Row::choose(form, QStringLiteral("transferItemField"), QVariant::fromValue<qlonglong>(itemId));
  Row::choose(form, QStringLiteral("transferFromField"), QVariant::fromValue<qlonglong>(from));
  Row::choose(form, QStringLiteral("transferToField"), QVariant::fromValue<qlonglong>(to));
  Row::type(form, QStringLiteral("transferQuantityField"), QStringLiteral("3"));
  Row::type(form, QStringLiteral("transferNoteField"), r.opt(sampleLines("note")));
  saveIntoList(r, list, form, "transferSave", QStringLiteral("stock transfer"));

  const Members sent{{"item_id", itemId},      {"from_location_id", from},
                     {"to_location_id", to},   {"quantity", 3},
                     {"transfer_date", todayText().toStdString()},
                     {"note", r.either(sampleLines("note").toStdString(), nullptr)}};
  expectBody(r.onlyBody("POST", "/stock-transfers"), sent, QStringLiteral("the transfer form"));
  expectStored(r.onlyRecord("stock_transfers"), sent, QStringLiteral("the shop"));
}

// --- Maintenance ----------------------------------------------------------------------------

void newMaintenanceLog(Row& r) {
  const long long itemId = addItem(r, "Canopy Tent");
  auto* list = new MaintenanceLogsScreen();
  auto* form = openFromList<MaintenanceLogFormScreen>(r, list, "newLogButton", QStringLiteral("maintenance"));
  waitUntil([&] { return Row::find<QComboBox>(form, QStringLiteral("logItemField"))->count() == 1; },
            QStringLiteral("the maintenance form's items"));
  Row::type(form, QStringLiteral("logCostField"), QStringLiteral("1500.5"));
  Row::type(form, QStringLiteral("logNotesField"), r.opt(sampleLines("notes")));
  saveIntoList(r, list, form, "logSave", QStringLiteral("maintenance"));

  const Members sent{{"item_id", itemId},
                     {"maintenance_date", todayText().toStdString()},
                     {"cost", 1500.5},
                     {"notes", r.either(sampleLines("notes").toStdString(), nullptr)}};
  expectBody(r.onlyBody("POST", "/maintenance-logs"), sent, QStringLiteral("the maintenance form"));
  expectStored(r.onlyRecord("maintenance_logs"), sent, QStringLiteral("the shop"));
}

void editMaintenanceLog(Row& r) {
  const long long itemId = addItem(r, "Canopy Tent");
  Json stored = Json::object();
  stored["item_id"] = itemId;
  stored["maintenance_date"] = "2024-03-05";
  stored["cost"] = 800;
  stored["notes"] = r.filled ? Json(nullptr) : Json("Old notes");
  const long long id = r.shop().insert(r.tenant(), "maintenance_logs", stored);
  auto* form = r.push(new MaintenanceLogFormScreen(r.shop().record(r.tenant(), "maintenance_logs", id)));
  waitUntil([&] { return Row::find<QComboBox>(form, QStringLiteral("logItemField"))->count() == 1; },
            QStringLiteral("the maintenance form's items"));
  Row::type(form, QStringLiteral("logNotesField"), r.opt(sampleLines("notes")));
  Row::press(form, QStringLiteral("logSave"));
  r.waitClosed(form, QStringLiteral("the maintenance form"));

  const Members sent{{"item_id", itemId},
                     {"maintenance_date", "2024-03-05"},
                     {"cost", 800.0},
                     {"notes", r.either(sampleLines("notes").toStdString(), nullptr)}};
  expectBody(r.onlyBody("PUT", "/maintenance-logs/" + QByteArray::number(id)), sent, QStringLiteral("the maintenance form"));
  expectStored(r.shop().record(r.tenant(), "maintenance_logs", id), sent, QStringLiteral("the shop"));
}

// --- Purchases ------------------------------------------------------------------------------

void purchase(Row& r) {
  const long long itemId = addItem(r, "Canopy Tent");
  const long long supplierId = r.shop().insert(r.tenant(), "suppliers", Json{{"name", "Rehman Traders"}});
  const long long locationId = firstLocation(r);
  auto* list = new PurchasesScreen();
  auto* form = openFromList<PurchaseFormScreen>(r, list, "newPurchaseButton", QStringLiteral("purchase"));
  waitUntil([&] { return !form->isLoading(); }, QStringLiteral("the purchase form's lists"));
  if (r.filled) {
    Row::choose(form, QStringLiteral("supplierPicker"), QVariant::fromValue<qlonglong>(supplierId));
    Row::choose(form, QStringLiteral("methodPicker"), QStringLiteral("bank"));
  }
  Row::type(form, QStringLiteral("invoiceField"), r.opt(sample("invoice")));
  Row::press(form, QStringLiteral("addItemButton"));
  waitUntil([&] { return form->lines().size() == 1; }, QStringLiteral("the purchase line"));
  QWidget* line = form->lines()[0];
  Row::choose(line, QStringLiteral("lineItem"), QVariant::fromValue<qlonglong>(itemId));
  Row::type(line, QStringLiteral("lineQty"), QStringLiteral("4"));
  Row::type(line, QStringLiteral("linePrice"), QStringLiteral("1250"));
  Row::type(form, QStringLiteral("amountPaidField"), r.opt(QStringLiteral("3000")));
  Row::type(form, QStringLiteral("discountField"), r.opt(QStringLiteral("200")));
  Row::type(form, QStringLiteral("taxField"), r.opt(QStringLiteral("150.5")));
  Row::type(form, QStringLiteral("notesField"), r.opt(sampleLines("notes")));
  saveIntoList(r, list, form, "savePurchaseButton", QStringLiteral("purchase"));

  Json lineSent = Json::object();
  lineSent["item_id"] = itemId;
  lineSent["quantity"] = 4;
  lineSent["unit_price"] = 1250.0;
  lineSent["discount"] = 0;
  lineSent["tax"] = 0;
  const Members sent{{"purchase_date", todayText().toStdString()},
                     {"location_id", locationId},
                     {"supplier_id", r.either(supplierId, nullptr)},
                     {"invoice_number", r.either(sample("invoice").toStdString(), nullptr)},
                     {"amount_paid", r.either(3000.0, 0.0)},
                     {"discount", r.either(200.0, 0.0)},
                     {"tax", r.either(150.5, 0.0)},
                     {"payment_method", r.either("bank", "cash")},
                     {"notes", r.either(sampleLines("notes").toStdString(), nullptr)},
                     {"items", Json::array({lineSent})}};
  expectBody(r.onlyBody("POST", "/purchases"), sent, QStringLiteral("the purchase form"));
  const Json stored = r.onlyRecord("purchases");
  expectStored(stored,
               {{"supplier_id", r.either(supplierId, nullptr)},
                {"invoice_number", r.either(sample("invoice").toStdString(), nullptr)},
                {"amount_paid", r.either(3000.0, 0.0)},
                {"payment_method", r.either("bank", "cash")},
                {"notes", r.either(sampleLines("notes").toStdString(), nullptr)},
                {"total_amount", r.either(4950.5, 5000.0)}},
               QStringLiteral("the shop"));
}

// --- Suppliers ------------------------------------------------------------------------------

struct SupplierText {
  const char* field;
  const char* key;
  bool lines;
};
const SupplierText kSupplierTexts[] = {
    {"companyField", "company", false}, {"phoneField", "phone", false},  {"emailField", "email", false},
    {"cnicField", "cnic", false},       {"addressField", "address", true}, {"notesField", "notes", true},
};

QString supplierValue(const SupplierText& t) {
  if (QLatin1String(t.key) == QLatin1String("email")) return QStringLiteral("ayesha.malik+orders@example.pk");
  if (QLatin1String(t.key) == QLatin1String("phone")) return QStringLiteral("0301-5550101");
  if (QLatin1String(t.key) == QLatin1String("cnic")) return QStringLiteral("35202-1234567-1");
  return t.lines ? sampleLines(t.key) : sample(t.key);
}

Members fillSupplier(Row& r, QWidget* form, const QString& name) {
  for (const SupplierText& t : kSupplierTexts) Row::type(form, QString::fromLatin1(t.field), r.opt(supplierValue(t)));
  Members sent{{"name", name.toStdString()}};
  for (const SupplierText& t : kSupplierTexts) sent.emplace_back(t.key, r.either(supplierValue(t).toStdString(), nullptr));
  // The body's order: name, phone, email, cnic, address, company, notes.
  return sent;
}

void newSupplier(Row& r) {
  auto* list = new SuppliersScreen();
  auto* form = openFromList<SupplierFormScreen>(r, list, "newSupplierButton", QStringLiteral("supplier"));
  Row::type(form, QStringLiteral("nameField"), sample("name"));
  const Members sent = fillSupplier(r, form, sample("name"));
  saveIntoList(r, list, form, "saveSupplierButton", QStringLiteral("supplier"));
  expectBody(r.onlyBody("POST", "/suppliers"), sent, QStringLiteral("the supplier form"));
  expectStored(r.onlyRecord("suppliers"), sent, QStringLiteral("the shop"));
}

void editSupplier(Row& r) {
  Json stored = Json::object();
  stored["name"] = "Rehman Traders";
  for (const SupplierText& t : kSupplierTexts) stored[t.key] = r.filled ? Json(nullptr) : Json("Old value");
  const long long id = r.shop().insert(r.tenant(), "suppliers", stored);
  auto* form = r.push(new SupplierFormScreen(r.shop().record(r.tenant(), "suppliers", id)));
  const Members sent = fillSupplier(r, form, QStringLiteral("Rehman Traders"));
  Row::press(form, QStringLiteral("saveSupplierButton"));
  r.waitClosed(form, QStringLiteral("the supplier form"));
  expectBody(r.onlyBody("PUT", "/suppliers/" + QByteArray::number(id)), sent, QStringLiteral("the supplier form"));
  expectStored(r.shop().record(r.tenant(), "suppliers", id), sent, QStringLiteral("the shop"));
}

}  // namespace

std::vector<Form> inventoryForms() {
  return {
      {"item (new)", newItem},
      {"item (edit)", editItem},
      {"item category (new)", newCategory},
      {"item category (edit)", editCategory},
      {"location (new)", newLocation},
      {"location (edit)", editLocation},
      {"stock transfer", stockTransfer},
      {"maintenance log (new)", newMaintenanceLog},
      {"maintenance log (edit)", editMaintenanceLog},
      {"purchase", purchase},
      {"supplier (new)", newSupplier},
      {"supplier (edit)", editSupplier},
  };
}

}  // namespace saving_forms
