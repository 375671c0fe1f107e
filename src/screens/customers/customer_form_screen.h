#pragma once
// The page on which staff add a customer or edit one: name, phone, e-mail, CNIC with its expiry,
// and address. While a CNIC is typed it asks the server whether that CNIC is known and offers to
// load the known customer's details. Saving hands the values to CustomersRepository (the local
// store and its sync queue) and closes the page with `true`.
//
// Parts, by objectName: "customerFormTitle" (the top bar's title), "nameField", "phoneField",
// "emailField", "cnicField", "cnicSpinner", "expiryTile" with "expiryClear", "addressField",
// "cancelButton", "saveButton"; the lookup dialog "existingCustomerDialog" with
// "existingCustomerText", "existingCustomerNo", "existingCustomerLoad".
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CnicInputRule;

namespace ui {
class AppBar;
class Spinner;
}

class CustomerFormScreen : public QWidget {
  Q_OBJECT
public:
  // `customer`: the record to edit; none for a new customer.
  explicit CustomerFormScreen(std::optional<Json> customer = std::nullopt, QWidget* parent = nullptr);
  ~CustomerFormScreen() override;

  bool isEditing() const { return customer_.has_value(); }
  std::optional<QDate> cnicExpiry() const { return cnicExpiry_; }
  void setCnicExpiry(std::optional<QDate> expiry);
  bool isLookingUp() const { return lookingUp_; }
  bool isSaving() const { return saving_; }
  // The expiry tile's text ("Select expiry date", "5 Mar 2031", "5 Mar 2026  •  12d left", ...).
  QString expiryText() const;

  // How the expiry tile reads an expiry date at the moment `now`.
  enum class ExpiryState { None, Valid, Soon, Expired };
  static QString expiryStatusText(const std::optional<QDate>& expiry, const QDateTime& now,
                                  ExpiryState* state = nullptr);
  // A record's `cnic_expiry` text read as a date, or nothing when it is empty or unreadable.
  static std::optional<QDate> readExpiry(const QString& text);

  // Asks the server about a CNIC once 13 digits are typed (every edit of the CNIC field).
  QCoro::Task<> lookupCnic(QString text);
  // Checks the name and saves through the repository.
  QCoro::Task<> save();
  // Opens the date picker for the expiry.
  QCoro::Task<> pickExpiry();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  void fillFromRecord(const Json& customer);
  void updateExpiryTile();
  void updateBusy();
  // "Load" of a known customer: that customer becomes the one this form edits.
  void openLoaded(const Json& found);

  std::optional<Json> customer_;
  std::optional<QDate> cnicExpiry_;
  bool lookingUp_ = false;
  bool saving_ = false;

  ui::AppBar* bar_ = nullptr;
  QWidget* header_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* cnic_ = nullptr;
  CnicInputRule* cnicRule_ = nullptr;
  ui::Spinner* cnicSpinner_ = nullptr;
  QAbstractButton* expiryTile_ = nullptr;
  QAbstractButton* expiryClear_ = nullptr;
  QPlainTextEdit* address_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* saveSpinner_ = nullptr;
};
