#pragma once
// The form of a new purchase from a supplier: date, receiving location, optional supplier and
// invoice number, one box per line (item, quantity, unit price, line total), the amount paid, a
// discount and a tax on the whole purchase, the payment method and notes, with a summary that
// follows every keystroke. Closes with true after a save.
//
// Each line box is its own widget and keeps its texts: removing a line deletes only its box.
//
// Parts, by objectName: "purchaseFormLoading", "purchaseFormError" (an ErrorView with
// "retryButton"), "purchaseDateField", "locationPicker", "supplierPicker", "invoiceField",
// "noItemsText", "purchaseLine" (one per line) holding "lineItem", "lineRemove", "lineQty",
// "linePrice" and "lineTotal"; "addItemButton", "amountPaidField", "discountField", "taxField",
// "methodPicker", "summarySubtotal", "summaryDiscount", "summaryTax", "summaryGrandTotal",
// "summaryPaid", "summaryBalance", "notesField", "savePurchaseButton".
#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "screens/purchasing/purchasing_logic.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class ErrorView;
class Spinner;
}

// One line of the form.
class PurchaseLineBox : public QFrame {
  Q_OBJECT
public:
  // `items`: the loaded items (the picker's entries: id, name and purchase price); the line
  // starts on the item at `index`.
  PurchaseLineBox(Records items, int index, QWidget* parent = nullptr);

  // The chosen item's id; nothing when that item has none.
  std::optional<long long> itemId() const;
  purchasing::LineTexts texts() const;
  QComboBox* itemPicker() const { return item_; }
  QLineEdit* quantityField() const { return quantity_; }
  QLineEdit* priceField() const { return price_; }
  // Shows the line total again.
  void refreshTotal();
  // The line's place in the form (from 1): its controls are read with it ("Item, line 2",
  // "Remove line 2"), so that a screen reader tells the lines apart.
  void setLineNumber(int number);

Q_SIGNALS:
  void changed();
  void removeRequested();

private:
  Records items_;
  QComboBox* item_;
  QAbstractButton* remove_;
  QLineEdit* quantity_;
  QLineEdit* price_;
  QLabel* total_;
};

class PurchaseFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit PurchaseFormScreen(QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  const std::vector<PurchaseLineBox*>& lines() const { return lines_; }
  QDate purchaseDate() const { return date_; }
  void setPurchaseDate(const QDate& date);
  purchasing::FormTotals totals() const;

  QCoro::Task<> loadRefs();
  void addLine();
  void removeLine(int index);
  QCoro::Task<> save();

Q_SIGNALS:
  // After the three lists were read (or one failed), while the page is shown.
  void refsLoaded();

private:
  void build();
  void fillPickers();
  void refreshSummary();
  QCoro::Task<> pickDate();
  void setSaving(bool saving);

  QDate date_;
  std::optional<long long> supplierId_;
  std::optional<long long> locationId_;
  QString method_ = QStringLiteral("cash");
  bool saving_ = false;
  bool loading_ = true;
  Records suppliers_ = record_set::none();
  Records locations_ = record_set::none();
  Records items_ = record_set::none();
  std::vector<PurchaseLineBox*> lines_;

  QStackedWidget* body_ = nullptr;
  ui::ErrorView* error_ = nullptr;
  QPushButton* dateField_ = nullptr;
  QComboBox* location_ = nullptr;
  QComboBox* supplier_ = nullptr;
  QLineEdit* invoice_ = nullptr;
  QWidget* linesBox_ = nullptr;
  QVBoxLayout* linesLayout_ = nullptr;
  QLabel* noItems_ = nullptr;
  QLineEdit* paid_ = nullptr;
  QLineEdit* discount_ = nullptr;
  QLineEdit* tax_ = nullptr;
  QComboBox* methodPicker_ = nullptr;
  QLabel* subtotalText_ = nullptr;
  QLabel* discountText_ = nullptr;
  QLabel* taxText_ = nullptr;
  QLabel* grandText_ = nullptr;
  QLabel* paidText_ = nullptr;
  QLabel* balanceText_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* saveSpinner_ = nullptr;
};
