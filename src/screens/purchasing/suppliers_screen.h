#pragma once
// The shop's suppliers: a toolbar with the search field, the count and "New Supplier" over a
// wrapping grid of painted supplier cards (a ui::ListPage), "Edit" and a bin on each. The
// content of the frame's "Suppliers" module, where the frame names it; pushed on its own, it has a
// title bar with Back.
//
// Parts, by objectName: "suppliersLoading", "suppliersError", "supplierSearch",
// "supplierCount", "newSupplierButton", "suppliersList" (the cards; each row says what its card
// says and offers "Edit <name>" and "Delete <name>"), "suppliersEmpty" (over the list while no
// supplier is shown).
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QLabel;
class QLineEdit;

class SuppliersScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit SuppliersScreen(QWidget* parent = nullptr);

  const Records& suppliers() const { return records(); }

protected:
  void showSummary(const RecordSet& suppliers, int shown) override;

private:
  QCoro::Task<> deleteSupplier(Json supplier);

  QLineEdit* searchField_ = nullptr;
  QLabel* count_ = nullptr;
};

// The form page of one supplier: new (no record) or edit. Closes with true after a save.
//
// Parts, by objectName: "supplierFormBar" (the app bar), "nameField", "companyField",
// "phoneField", "emailField", "cnicField", "addressField", "notesField", "saveSupplierButton".
class SupplierFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit SupplierFormScreen(std::optional<Json> existing = std::nullopt, QWidget* parent = nullptr);
  bool isSaving() const { return saving_; }
  QCoro::Task<> save();

private:
  std::optional<Json> existing_;
  bool saving_ = false;
  QLineEdit* name_ = nullptr;
  QLineEdit* company_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* cnic_ = nullptr;
  class QPlainTextEdit* address_ = nullptr;
  class QPlainTextEdit* notes_ = nullptr;
  class QPushButton* save_ = nullptr;
  class QWidget* spinner_ = nullptr;
};
