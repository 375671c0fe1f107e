#pragma once
// The sign-up page: registers a new shop with its first user and stores the session it answers.
// Opened by the sign-in page's "Sign Up" link; closes with `true` after a successful registration
// and without a result when the user leaves it (back arrow or "Sign In").
//
// Widgets for tests: "signupBusiness", "signupName", "signupEmail", "signupPhone",
// "signupPassword", "signupConfirm" (eye actions "signupPasswordEye", "signupConfirmEye"),
// "createAccountButton", "signInLink", the back arrow "signupBack"; the error box is an
// auth_form::ErrorBox.
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

class QLineEdit;

namespace auth_form {
class BusyButton;
class ErrorBox;
}  // namespace auth_form

class SignupScreen : public QWidget {
  Q_OBJECT
public:
  explicit SignupScreen(QWidget* parent = nullptr);

  const std::optional<QString>& shownError() const { return error_; }

private:
  // "Create Account".
  QCoro::Task<> signup();

  QWidget* buildTopBar();
  QWidget* buildHeader();
  QWidget* buildBackRow();
  void setError(std::optional<QString> text);
  void setBusy(bool busy);

  QLineEdit* businessName_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* confirm_ = nullptr;
  auth_form::ErrorBox* errorBox_ = nullptr;
  auth_form::BusyButton* create_ = nullptr;
  bool isLoading_ = false;
  std::optional<QString> error_;
};
