#pragma once
// The shop's suppliers: a toolbar with the search field, the count and "New Supplier" over a
// wrapping grid of supplier cards (edit and delete on each). The content of the frame's
// "Suppliers" module; it has no title bar of its own.
//
// Parts, by objectName: "suppliersLoading", "suppliersError", "supplierSearch",
// "supplierCount", "newSupplierButton", "suppliersEmpty", "supplierCard" (one per shown
// supplier; its accessible name is what it says) holding "supplierInitial", "supplierName",
// "supplierCompany", "supplierPhone", "supplierAddress", "supplierEdit" and "supplierDelete".
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/screen_helpers.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
namespace ui {
class FlowLayout;
}

class SuppliersScreen : public QWidget {
  Q_OBJECT
public:
  explicit SuppliersScreen(QWidget* parent = nullptr);

  const Json& suppliers() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  // The shown suppliers (the loaded ones narrowed by the search).
  Json filtered() const;
  QCoro::Task<> load();

Q_SIGNALS:
  void loadFinished();

private:
  void redraw();
  void redrawCards();
  QWidget* supplierCard(const Json& supplier);
  QCoro::Task<> openForm(std::optional<Json> existing);
  QCoro::Task<> deleteSupplier(Json supplier);

  ui::LoadState<Json> state_;
  QString query_;
  QStackedWidget* body_ = nullptr;
  QLabel* error_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* count_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* grid_ = nullptr;
  ui::FlowLayout* flow_ = nullptr;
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
