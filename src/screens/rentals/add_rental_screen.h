#pragma once
// The rental form: staff hand out items under a new rental, or change a rental that exists.
// Pushed as a page (screens::addRentalScreen):
//   - empty, for a new rental (Ctrl+N, the dashboard's "New Rental");
//   - with posItems, the point-of-sale cart lines {item, qty, rate};
//   - with rental, a copy of the rental record to edit (the page is then "Edit Rental").
// It closes with the result true after a successful save, and with no result by its back arrow.
//
// Parts, by objectName:
//   CNIC Lookup card  "cnicField" (its actions "cnicScan"), "lookupButton", "cnicExpiryField",
//                     "cnicStatus"
//   Customer card     "customerSelect", "billingNameField"
//   Contact card      "customerPhoneField", "customerEmailField", "referenceNameField",
//                     "referencePhoneField"
//   Items card        "itemsCard" (title "itemsTitle"), "itemsEmpty", "addItemButton", one
//                     "itemRow" per line (property itemId) with "itemRowName", "itemRowDetail",
//                     "itemRowAmount", "itemRowEdit", "itemRowRemove"
//   Dates card        "startDateField", "expectedReturnField", "locationField",
//                     "firstDayFreeSwitch" (its row "firstDayFreeRow")
//   Right panel       "summaryHeading", "subtotalValue", "discountField", "advanceField",
//                     "balanceValue", "quickInfoText", "submitButton"
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/rentals/add_rental_screen_logic.h"

class CnicInputRule;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {
class AppBar;
class Spinner;
}  // namespace ui

namespace rental_form {
class CaptionLineEdit;
class FormCard;
class ToggleSwitch;
}  // namespace rental_form

class AddRentalScreen : public QWidget {
  Q_OBJECT
public:
  // `rental`: the rental to edit (edit mode exactly when given); `posItems`: point-of-sale lines
  // to start the cart with (an array, empty when none).
  explicit AddRentalScreen(std::optional<Json> rental = std::nullopt,
                           Json posItems = Json::array(), QWidget* parent = nullptr);
  ~AddRentalScreen() override;

  bool isEdit() const { return rental_.has_value(); }

  // What the form holds (tests and tools read the same values the page shows).
  const rental_form::Cart& cart() const { return cart_; }
  const rental_form::CustomerChoice& customerChoice() const { return customers_; }
  const Json& items() const { return items_; }
  const std::optional<QString>& lookupStatus() const { return lookupStatus_; }
  bool isSaving() const { return saving_; }
  bool isLookingUp() const { return lookingUp_; }
  bool isScanning() const { return scanning_; }
  bool isFirstDayFree() const { return firstDayFree_; }
  // The lists have been fetched and the form filled from what it was opened with.
  bool isLoaded() const { return loaded_; }

  // The figures of the Payment Summary.
  double total() const { return cart_.total(); }
  double discount() const;
  double advance() const;
  double balance() const { return total() - discount() - advance(); }

Q_SIGNALS:
  // After both lists were fetched (or failed) and the form was filled.
  void loaded();
  // After each lookup, scan and save has ended, whatever its outcome.
  void lookupFinished();
  void scanFinished();
  void saveFinished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  QWidget* buildCnicCard();
  QWidget* buildCustomerCard();
  QWidget* buildContactCard();
  QWidget* buildItemsCard();
  QWidget* buildDatesCard();
  QWidget* buildRightPanel();
  rental_form::CaptionLineEdit* makeField(const QString& name, const QString& caption);
  rental_form::CaptionLineEdit* makeDateField(const QString& name, const QString& caption);

  QCoro::Task<> load();
  void prefill();
  void prefillFromPos();
  QCoro::Task<> lookupCnic();
  QCoro::Task<> scanCnic();
  void syncPendingCustomer();
  QCoro::Task<> openAddItem();
  QCoro::Task<> editItem(long long itemId);
  QCoro::Task<> pickDate(QPointer<QLineEdit> field);
  QCoro::Task<> submit();
  void setFirstDayFree(bool on);
  QDate today() const;

  void applySettings();
  void refreshCustomers();
  void refreshStatus();
  void refreshLookup();
  void refreshScan();
  void refreshCart();
  void refreshFigures();
  void refreshSubmit();

  // The page's values.
  std::optional<Json> rental_;
  Json posItems_;

  // The state.
  Json items_ = Json::array();
  rental_form::CustomerChoice customers_;
  std::optional<QString> lookupStatus_;
  rental_form::Cart cart_;
  bool saving_ = false;
  bool lookingUp_ = false;
  bool scanning_ = false;
  bool firstDayFree_ = false;
  bool loaded_ = false;
  // Edit mode: the stored start's day and First Day Free as the rental was saved, which the
  // switch moves from; the CNIC as saved, which a save sends back when the field holds the CNIC
  // of another customer (`foreignCnic_`, its digits).
  QString storedStartDay_;
  bool storedFirstDayFree_ = false;
  QString storedCnic_;
  QString foreignCnic_;

  // The controls.
  ui::AppBar* bar_ = nullptr;
  rental_form::CaptionLineEdit* cnic_ = nullptr;
  CnicInputRule* cnicRule_ = nullptr;
  QAction* scanAction_ = nullptr;
  QPushButton* lookupButton_ = nullptr;
  ui::Spinner* lookupSpinner_ = nullptr;
  rental_form::CaptionLineEdit* cnicExpiry_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* customerSelectBox_ = nullptr;
  QComboBox* customerSelect_ = nullptr;
  rental_form::CaptionLineEdit* billingName_ = nullptr;
  rental_form::CaptionLineEdit* phone_ = nullptr;
  rental_form::CaptionLineEdit* email_ = nullptr;
  rental_form::CaptionLineEdit* referenceName_ = nullptr;
  rental_form::CaptionLineEdit* referencePhone_ = nullptr;
  rental_form::FormCard* itemsCard_ = nullptr;
  QVBoxLayout* itemRows_ = nullptr;
  QLabel* itemsEmpty_ = nullptr;
  rental_form::CaptionLineEdit* start_ = nullptr;
  rental_form::CaptionLineEdit* expectedReturn_ = nullptr;
  rental_form::CaptionLineEdit* location_ = nullptr;
  QWidget* firstDayFreeRow_ = nullptr;
  rental_form::ToggleSwitch* firstDayFreeSwitch_ = nullptr;
  QLabel* subtotal_ = nullptr;
  rental_form::CaptionLineEdit* discount_ = nullptr;
  rental_form::CaptionLineEdit* advance_ = nullptr;
  QLabel* balance_ = nullptr;
  QLabel* quickInfo_ = nullptr;
  QPushButton* submit_ = nullptr;
  ui::Spinner* submitSpinner_ = nullptr;
};
