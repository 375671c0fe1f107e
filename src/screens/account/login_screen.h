#pragma once
// The sign-in page: e-mail and password against the shop server's /login, or a Google account
// through the browser flow. A successful sign-in stores the session and makes the dashboard the
// only page; the "Sign Up" link opens the sign-up page.
//
// Widgets for tests: "loginEmail", "loginPassword" (eye action "loginPasswordEye"),
// "signInButton", "loginCancelButton" (shown while a sign-in waits for the server), "googleButton",
// "googleCancelButton" (shown while the Google sign-in waits for the browser or the server),
// "signUpLink"; the error box is an auth_form::ErrorBox.
//
// The page opens with the cursor in the e-mail field, whether it is the first page of the
// program's first start or comes back after a sign-out.
//
// When the system keyring could not be read at start, the page opens with that message. A
// sign-in whose token cannot be kept in the keyring says so and gives the token back to the
// server with a sign-out call.
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;

namespace ui {
class Spinner;
}

namespace auth_form {
class BusyButton;
class ErrorBox;
}  // namespace auth_form

class LoginScreen : public QWidget {
  Q_OBJECT
public:
  explicit LoginScreen(QWidget* parent = nullptr);

  // The error text shown, or none.
  const std::optional<QString>& shownError() const { return error_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

private:
  // Asks the keyring whether it can keep a sign-in, and says so when it cannot.
  QCoro::Task<> checkKeyring();
  // The e-mail sign-in ("Sign In" and Enter in the password field).
  QCoro::Task<> login();
  // "Continue with Google".
  QCoro::Task<> signInWithGoogle();
  // The "Sign Up" link.
  QCoro::Task<> openSignup();

  QWidget* buildLogo();
  QWidget* buildDivider();
  QWidget* buildSignupRow();
  // Puts the cursor in the e-mail field once the page is shown in the active window.
  void takeFirstFocus();
  void setError(std::optional<QString> text);
  void setLoginBusy(bool busy);
  void setGoogleBusy(bool busy);
  // Replaces every page by the dashboard.
  void openDashboard();

  QLineEdit* email_ = nullptr;
  QLineEdit* password_ = nullptr;
  auth_form::ErrorBox* errorBox_ = nullptr;
  QWidget* errorGap_ = nullptr;
  auth_form::BusyButton* signIn_ = nullptr;
  QPushButton* google_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* googleCancel_ = nullptr;
  // Exists while an e-mail sign-in waits; deleting it stops the request.
  QObject* signInScope_ = nullptr;
  // Exists while the Google sign-in waits; deleting it closes the listener or stops the exchange.
  QObject* googleScope_ = nullptr;
  ui::Spinner* googleSpinner_ = nullptr;
  bool isLoading_ = false;
  bool isGoogleLoading_ = false;
  // Set until the first paint when nothing has read the keyring yet.
  bool keyringUnread_ = false;
  // Set once the e-mail field has had the keyboard.
  bool firstFocusTaken_ = false;
  std::optional<QString> error_;
};
