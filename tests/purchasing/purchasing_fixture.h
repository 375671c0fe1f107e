#pragma once
// What the purchasing tests share: a signed-in shop on the fake shop server (store/sync_fixture.h),
// the snack-bar log and finders of the customers' tests, and seeding of items and suppliers.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/json_read.h"
#include "customers/customers_fixture.h"

namespace purchasing_test {

using namespace customers_test;

inline long long seedItem(SyncFixture& f, long long tenant, const char* name, const Json& purchasePrice) {
  Json item = Json::object();
  item["name"] = name;
  item["daily_rate"] = 100.0;
  item["quantity"] = 5;
  item["status"] = "available";
  if (!purchasePrice.is_null()) item["purchase_price"] = purchasePrice;
  return f.shop.insert(tenant, "items", item);
}

inline long long seedSupplier(SyncFixture& f, long long tenant, const Json& fields) {
  return f.shop.insert(tenant, "suppliers", fields);
}

inline long long firstLocation(SyncFixture& f, long long tenant) {
  return json_read::readId(f.shop.records(tenant, "locations").at(0), "id").value_or(0);
}

// Clicks a button the way a person does.
inline void press(QAbstractButton* b) {
  QVERIFY(b);
  QVERIFY(b->isEnabled());
  QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace purchasing_test
