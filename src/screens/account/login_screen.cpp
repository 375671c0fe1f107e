#include "screens/account/login_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/account/auth_form_parts.h"
#include "screens/screen_factory.h"
#include "screens/account/session_requests.h"
#include "screens/account/signup_screen.h"
#include "platform/credential_store.h"
#include "services/auth_service.h"
#include "services/reply_silence.h"
#include "services/desktop_auth_service.h"
#include "services/google_auth_service.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"

namespace {


// The logo: an 84-pixel rounded square with a diagonal blue gradient and a soft blue shadow,
// holding a white shop front.
class Logo : public QWidget {
public:
  static constexpr int kSide = 84;
  static constexpr int kPad = 24;  // room for the shadow
  explicit Logo(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide + 2 * kPad, kSide + 2 * kPad);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(kPad, kPad, kSide, kSide);
    ui::paintBoxShadow(p, square, 22, QColor(37, 99, 235, 80), 20, QPointF(0, 8));
    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, colours::blue500);
    fill.setColorAt(1, colours::blue700);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(square, 22, 22);
    const int g = 44;
    p.drawPixmap(QPointF(square.center().x() - g / 2.0, square.center().y() - g / 2.0),
                 ui::iconPixmap(QStringLiteral("storefront"), Qt::white, g, devicePixelRatioF()));
  }
};

// The Google "G": four arcs in Google's blue, green, yellow and red, stroked at 22 % of the
// square's width, and a blue bar from the centre to the right.
void paintGoogleLogo(QPainter& p, const QRectF& square) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal stroke = square.width() * 0.22;
  const QRectF ring = square.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  const auto arc = [&](QRgb colour, qreal startDeg, qreal spanDeg) {
    QPen pen(QColor::fromRgba(colour), stroke, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.drawArc(ring, int(startDeg * 16), int(spanDeg * 16));
  };
  // Angles count counter-clockwise from three o'clock; the G opens at the upper right.
  arc(0xFFEA4335, 40, 110);   // red, the top
  arc(0xFFFBBC05, 150, 65);   // yellow, the left
  arc(0xFF34A853, 215, 105);  // green, the bottom
  arc(0xFF4285F4, 320, 40);   // blue, the lower right
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xFF4285F4));
  const QPointF c = square.center();
  p.drawRect(QRectF(c.x(), c.y() - stroke / 2, square.right() - c.x(), stroke));
  p.restore();
}

// The logo in a square of `side`, followed by 10 pixels of space before the button's label.
QPixmap googleLogo(int side, qreal dpr) {
  QPixmap pm(QSize(side + 10, side) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintGoogleLogo(p, QRectF(0, 0, side, side));
  return pm;
}

// The error text of a refused sign-in: the reply's `message`, else the first entry of
// `errors.email`, else "Login failed". A reply of another shape fails with AppError of kind Type.
QString refusalText(const Json& reply) {
  if (!reply.is_object()) throw AppError::type(QStringLiteral("The reply is not a JSON object"));
  const Json& message = json_read::member(reply, "message");
  if (!message.is_null()) return json_read::textForm(message);
  const Json& errors = json_read::member(reply, "errors");
  if (!errors.is_null()) {
    if (!errors.is_object()) throw AppError::type(QStringLiteral("The reply's errors are not a JSON object"));
    const Json& email = json_read::member(errors, "email");
    if (!email.is_null()) {
      if (!email.is_array() || email.empty()) {
        throw AppError::type(QStringLiteral("The reply's errors.email is not a list of texts"));
      }
      return json_read::textForm(email.front());
    }
  }
  return QStringLiteral("Login failed");
}

}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("LoginScreen { background-color: white; }"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
  outer->addWidget(scroll);

  auto* area = new QWidget();
  area->setObjectName(QStringLiteral("loginArea"));
  area->setStyleSheet(QStringLiteral("#loginArea { background: white; }"));
  scroll->setWidget(area);
  auto* centre = new QHBoxLayout(area);
  centre->setContentsMargins(24, 24, 24, 24);
  centre->addStretch(1);

  auto* column = new QWidget(area);
  column->setMaximumWidth(420);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addStretch(1);

  // 1. The logo.
  col->addWidget(buildLogo(), 0, Qt::AlignHCenter);
  col->addSpacing(24 - Logo::kPad);

  // 2. The title.
  auto* title = ui::plainLabel(QStringLiteral("Welcome Back"),
                               QStringLiteral("font-size: 26px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), column);
  title->setAlignment(Qt::AlignHCenter);
  col->addWidget(title);
  col->addSpacing(8);
  auto* subtitle = ui::plainLabel(QStringLiteral("Sign in to continue to your business"),
                                  QStringLiteral("font-size: 14px; color: %1;").arg(ui::hex(colours::grey500)), column);
  subtitle->setAlignment(Qt::AlignHCenter);
  col->addWidget(subtitle);
  col->addSpacing(36);

  // 3. The e-mail field.
  email_ = auth_form::textField(QStringLiteral("you@example.com"), QStringLiteral("email"), column);
  email_->setObjectName(QStringLiteral("loginEmail"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  col->addWidget(auth_form::labelled(QStringLiteral("Email Address"), email_, column));
  // The page opens with the cursor in the e-mail field.
  setFocusProxy(email_);
  col->addSpacing(18);

  // 4. The password field; Enter signs in.
  password_ = auth_form::passwordField(QStringLiteral("Enter your password"),
                                       QStringLiteral("loginPasswordEye"), column);
  password_->setObjectName(QStringLiteral("loginPassword"));
  connect(password_, &QLineEdit::returnPressed, this,
          [this] { spawn(login(), QStringLiteral("sign-in")); });
  col->addWidget(auth_form::labelled(QStringLiteral("Password"), password_, column));
  col->addSpacing(20);

  // 5. The error box (only while there is an error).
  errorBox_ = new auth_form::ErrorBox(column);
  col->addWidget(errorBox_);
  errorGap_ = new QWidget(column);
  errorGap_->setFixedHeight(16);
  errorGap_->hide();
  col->addWidget(errorGap_);

  // 6. "Sign In".
  signIn_ = new auth_form::BusyButton(QStringLiteral("Sign In"), column);
  signIn_->setObjectName(QStringLiteral("signInButton"));
  connect(signIn_, &QPushButton::clicked, this, [this] { spawn(login(), QStringLiteral("sign-in")); });
  col->addWidget(signIn_);
  // "Cancel", while a sign-in waits for the server.
  cancel_ = auth_form::linkButton(QStringLiteral("Cancel"), column);
  cancel_->setObjectName(QStringLiteral("loginCancelButton"));
  cancel_->setAccessibleName(QStringLiteral("Cancel sign-in"));
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] {
    delete signInScope_;
    signInScope_ = nullptr;
  });
  col->addWidget(cancel_, 0, Qt::AlignHCenter);
  col->addSpacing(24);

  // 7. The divider.
  col->addWidget(buildDivider());
  col->addSpacing(24);

  // 8. "Continue with Google".
  google_ = new QPushButton(QStringLiteral("Continue with Google"), column);
  google_->setObjectName(QStringLiteral("googleButton"));
  google_->setAccessibleName(QStringLiteral("Continue with Google"));
  google_->setCursor(Qt::PointingHandCursor);
  google_->setFixedHeight(50);
  google_->setIcon(QIcon(googleLogo(20, 2.0)));
  google_->setIconSize(QSize(30, 20));
  google_->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: white; color: %1; border: 1px solid %2; "
      "border-radius: 12px; font-size: 15px; font-weight: 600; padding: 0 20px; }"
      "QPushButton:hover { background-color: %3; }"
      "QPushButton:pressed { background-color: %4; }"
      "QPushButton:disabled { background-color: white; }").arg(ui::hex(colours::grey800), ui::hex(colours::grey300), ui::hex(colours::grey50), ui::hex(colours::grey100)));
  googleSpinner_ = new ui::Spinner(google_, 20, auth_form::kBlue, 2.5);
  googleSpinner_->hide();
  connect(google_, &QPushButton::clicked, this,
          [this] { spawn(signInWithGoogle(), QStringLiteral("Google sign-in")); });
  col->addWidget(google_);
  // "Cancel", while the Google sign-in waits for the browser or the server.
  googleCancel_ = auth_form::linkButton(QStringLiteral("Cancel"), column);
  googleCancel_->setObjectName(QStringLiteral("googleCancelButton"));
  googleCancel_->setAccessibleName(QStringLiteral("Cancel Google sign-in"));
  googleCancel_->hide();
  connect(googleCancel_, &QPushButton::clicked, this, [this] {
    delete googleScope_;
    googleScope_ = nullptr;
  });
  col->addWidget(googleCancel_, 0, Qt::AlignHCenter);
  col->addSpacing(28);

  // 9. "Don't have an account?  Sign Up".
  col->addWidget(buildSignupRow(), 0, Qt::AlignHCenter);
  col->addStretch(1);

  setTabOrder(email_, password_);
  setTabOrder(password_, signIn_);
  setTabOrder(signIn_, cancel_);
  setTabOrder(cancel_, google_);
  setTabOrder(google_, googleCancel_);

  if (const std::optional<QString> problem = AuthService::keyringProblem()) {
    setError(*problem);
  } else {
    keyringUnread_ = !AuthService::keyringRead();
  }
}

void LoginScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  takeFirstFocus();
}

bool LoginScreen::event(QEvent* event) {
  // The window may become active only after the page is shown (at the program's first start
  // the window manager activates it late): the field takes the keyboard then.
  if (event->type() == QEvent::WindowActivate) takeFirstFocus();
  return QWidget::event(event);
}

void LoginScreen::takeFirstFocus() {
  if (firstFocusTaken_ || !email_ || !email_->isVisible() || !email_->isEnabled()) return;
  // While the window is inactive this only marks the field as the one that gets the keyboard.
  email_->setFocus(Qt::OtherFocusReason);
  firstFocusTaken_ = email_->hasFocus();
}

void LoginScreen::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!keyringUnread_) return;
  keyringUnread_ = false;
  // Without a stored session nothing has read the keyring at start: it is asked once the page
  // is on screen rather than before.
  QTimer::singleShot(0, this, [this] { spawn(checkKeyring(), QStringLiteral("keyring check")); });
}

QCoro::Task<> LoginScreen::checkKeyring() {
  QPointer<LoginScreen> self(this);
  auto checking = AuthService::checkKeyring();
  co_await checking;
  if (!self) co_return;
  const std::optional<QString> problem = AuthService::keyringProblem();
  // A sign-in under way, or its own message, is left as it is.
  if (problem && !error_ && !isLoading_ && !isGoogleLoading_) setError(*problem);
}

namespace {
// Gives the server back a token that could not be kept, so no session stays open on it.
QCoro::Task<> giveBackToken(QString token) {
  auto telling = session_requests::postLogout(std::move(token), std::chrono::seconds(10));
  co_await telling;
}
}  // namespace

QWidget* LoginScreen::buildLogo() { return new Logo(this); }

QWidget* LoginScreen::buildDivider() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  const auto line = [row] {
    auto* l = new QFrame(row);
    l->setFixedHeight(1);
    l->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(ui::hex(colours::grey200)));
    return l;
  };
  layout->addWidget(line(), 1);
  layout->addWidget(ui::plainLabel(QStringLiteral("or"), QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey400)), row));
  layout->addWidget(line(), 1);
  return row;
}

QWidget* LoginScreen::buildSignupRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ui::plainLabel(QStringLiteral("Don't have an account?  "),
                                   QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey500)), row));
  auto* link = auth_form::linkButton(QStringLiteral("Sign Up"), row);
  link->setObjectName(QStringLiteral("signUpLink"));
  connect(link, &QPushButton::clicked, this, [this] { spawn(openSignup(), QStringLiteral("sign-up page")); });
  layout->addWidget(link);
  return row;
}

void LoginScreen::setError(std::optional<QString> text) {
  error_ = std::move(text);
  errorBox_->setError(error_);
  errorGap_->setVisible(error_.has_value());
}

void LoginScreen::setLoginBusy(bool busy) {
  isLoading_ = busy;
  signIn_->setBusy(busy);
  cancel_->setVisible(busy);
}

void LoginScreen::setGoogleBusy(bool busy) {
  isGoogleLoading_ = busy;
  google_->setEnabled(!busy);
  google_->setText(busy ? QString() : QStringLiteral("Continue with Google"));
  google_->setIcon(busy ? QIcon() : QIcon(googleLogo(20, 2.0)));
  googleSpinner_->resize(googleSpinner_->sizeHint());
  googleSpinner_->move((google_->width() - googleSpinner_->width()) / 2,
                       (google_->height() - googleSpinner_->height()) / 2);
  googleSpinner_->setVisible(busy);
  googleCancel_->setVisible(busy);
}

void LoginScreen::openDashboard() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) return;
  // Every page goes, the sign-in page included; the dashboard is the only page.
  nav->replaceAll(std::make_unique<ui::PageRoute>(screens::dashboardScreen()));
}

QCoro::Task<> LoginScreen::login() {
  // A sign-in that is already running is not sent again (Enter while "Sign In" is disabled).
  if (isLoading_) co_return;
  const QString email = email_->text().trimmed();
  const QString password = password_->text();
  if (email.isEmpty() || password.isEmpty()) {
    setError(QStringLiteral("Email and password are required"));
    co_return;
  }
  setLoginBusy(true);
  setError(std::nullopt);

  QPointer<LoginScreen> self(this);
  delete signInScope_;
  signInScope_ = new QObject(this);
  QPointer<QObject> scope(signInScope_);
  try {
    auto request = session_requests::postLogin(email, password, scope);
    const session_requests::Reply reply = co_await request;
    // A page that is gone (another sign-in got there first) stores nothing.
    if (!self) co_return;
    const Json data = reply.json();
    if (reply.status == 200) {
      if (!data.is_object()) throw AppError::type(QStringLiteral("The reply is not a JSON object"));
      const Json& token = json_read::member(data, "token");
      const Json& user = json_read::member(data, "user");
      if (token.is_null() || user.is_null()) {
        setError(QStringLiteral("Invalid server response"));
      } else {
        if (!token.is_string()) throw AppError::type(QStringLiteral("The reply's token is not a text"));
        const QString tokenText = qstr(token.get<std::string>());
        try {
          auto saving = AuthService::saveSession(tokenText, user);
          co_await saving;
        } catch (const CredentialStoreError& e) {
          spawn(giveBackToken(tokenText), QStringLiteral("token given back"));
          if (self) setError(AuthService::keyringStoreFailure(e.reason()));
          if (self) setLoginBusy(false);
          co_return;
        }
        if (!self) co_return;
        openDashboard();
        co_return;
      }
    } else {
      setError(refusalText(data));
    }
  } catch (const AppError& e) {
    if (self) {
      if (e.kind() == AppError::Kind::Exception && e.message() == session_requests::stoppedText()) {
        setError(std::nullopt);  // cancelled by the user: nothing to report
      } else if (e.kind() == AppError::Kind::Exception &&
                 (e.message() == reply_silence::text() || e.message() == reply_silence::slowText())) {
        setError(e.message());
      } else {
        setError(QStringLiteral("Network error: ") + e.userText());
      }
    }
  } catch (const std::exception& e) {
    if (self) setError(QStringLiteral("Network error: ") + userText(e));
  }
  if (!self) co_return;
  if (scope) delete scope.data();
  signInScope_ = nullptr;
  setLoginBusy(false);
}

QCoro::Task<> LoginScreen::signInWithGoogle() {
  if (isGoogleLoading_) co_return;
  setGoogleBusy(true);
  setError(std::nullopt);

  QPointer<LoginScreen> self(this);
  delete googleScope_;
  googleScope_ = new QObject(this);
  QPointer<QObject> scope(googleScope_);
  try {
    auto flow = GoogleAuthService::signIn(scope);
    const Json reply = co_await flow;
    // A page that is gone (another sign-in got there first) stores nothing.
    if (!self) co_return;
    delete scope.data();
    googleScope_ = nullptr;
    const Json& token = json_read::member(reply, "token");
    const Json& user = json_read::member(reply, "user");
    if (token.is_null() || user.is_null()) {
      setError(QStringLiteral("Invalid desktop auth response"));
      setGoogleBusy(false);
      co_return;
    }
    if (!token.is_string()) throw AppError::type(QStringLiteral("The reply's token is not a text"));
    const QString tokenText = qstr(token.get<std::string>());
    try {
      auto saving = AuthService::saveSession(tokenText, Json(user));
      co_await saving;
    } catch (const CredentialStoreError& e) {
      spawn(giveBackToken(tokenText), QStringLiteral("token given back"));
      throw AppError(AuthService::keyringStoreFailure(e.reason()));
    }
    if (!self) co_return;
    openDashboard();  // the Google button stays busy: the page is gone
  } catch (const std::exception& e) {
    if (!self) co_return;
    const auto* failure = dynamic_cast<const AppError*>(&e);
    const bool cancelled = !scope && failure && failure->kind() == AppError::Kind::Exception &&
                           failure->message() == DesktopAuthService::stoppedText();
    // Cancelled by the user: nothing to report.
    setError(cancelled ? std::nullopt : std::optional<QString>(userText(e)));
    if (scope) delete scope.data();
    googleScope_ = nullptr;
    setGoogleBusy(false);
  }
}

QCoro::Task<> LoginScreen::openSignup() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<LoginScreen> self(this);
  auto page = nav->pushPage(new SignupScreen());
  const QVariant result = co_await page;
  if (!self) co_return;
  if (ui::isConfirmed(result)) openDashboard();
}
