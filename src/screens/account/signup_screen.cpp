/*
 * Builds the sign-up page and runs the registration behind it. The constructor puts a top bar over
 * a scrolling list that holds the header card, the inputs, the error box and the "Create Account"
 * button, whose click spawns signup(). That coroutine checks the inputs, registers through
 * ApiService, stores the session through AuthService and closes the route with true. isLoading_ is
 * set for the length of the request and turns a second signup() away, while setError() keeps
 * error_ and the error box alike. The page can be destroyed during a wait, so signup() looks at
 * its QPointer after each one before touching a member.
 */
#include "screens/account/signup_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/account/auth_form_parts.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/page_focus.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"

namespace {


// The header card: a blue gradient with a soft shadow, a rocket in a translucent white square,
// the title and the line under it.
class HeaderCard : public QWidget {
public:
  // Keep it at 20 or below: the page subtracts it from its 20-pixel margins and its 24-pixel gap,
  // and a larger value would turn those margins negative.
  static constexpr int kShadow = 16;  // room for the shadow on every side
  explicit HeaderCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signupHeader"));
    auto* row = new QHBoxLayout(this);
    // The margins count from the widget's edge, not the painted card's: 16 of shadow room plus 20
    // puts the content 36 pixels in, which is 20 inside the card.
    row->setContentsMargins(kShadow + 20, kShadow + 20, kShadow + 20, kShadow + 20);
    row->setSpacing(16);
    auto* tile = new QLabel(this);
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ui::iconPixmap(QStringLiteral("rocket"), Qt::white, 28));
    tile->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 51); border-radius: 12px;"));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(ui::plainLabel(QStringLiteral("Create Your Account"),
                                    QStringLiteral("color: white; font-size: 20px; font-weight: bold;"), this));
    texts->addWidget(ui::plainLabel(QStringLiteral("Set up your rental business in seconds"),
                                    QStringLiteral("color: rgba(255, 255, 255, 217); font-size: 13px;"), this));
    // The stretch gives the texts all the width that the fixed 52-pixel tile leaves.
    row->addLayout(texts, 1);
  }

protected:
  // The card is the widget's rectangle less kShadow on each side, since a widget cannot paint
  // outside itself. The shadow goes first so that the card lies over it; the tile and the texts
  // are child widgets and are drawn after this method, on top of both.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    ui::paintBoxShadow(p, card, 16, QColor(37, 99, 235, 64), 12, QPointF(0, 4));
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, colours::blue500);
    fill.setColorAt(1, colours::blue700);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(card, 16, 16);
  }
};

}  // namespace

SignupScreen::SignupScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SignupScreen"));

  // The card's content; the card itself (white, rounded) is painted by the form frame, so
  // nothing in here paints a background of its own.
  auto* inner = new QWidget();
  inner->setObjectName(QStringLiteral("signupCard"));
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Added to the column and not to the list, so the bar stays in view while the form scrolls.
  column->addWidget(buildTopBar());

  auto* scroll = new QScrollArea(inner);
  scroll->setFrameShape(QFrame::NoFrame);
  // The list takes the viewport's width, so its rows are laid out to fit; with the horizontal
  // scroll bar off, a wider list would be cut at the right.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector reaches the viewport's child, which is the list. A scroll area has the
  // widget it is given fill its own background, and that would cover the card painted by the
  // frame.
  scroll->setStyleSheet(QStringLiteral(
      "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  auto* list = new QWidget();
  list->setAutoFillBackground(false);
  scroll->setWidget(list);
  auto* items = new QVBoxLayout(list);
  // The header's shadow takes 16 of the list's 20-pixel margin; the other rows keep all 20.
  const int k = HeaderCard::kShadow;
  // With k at 16 the left, top and right margins are 4. The header's card then starts at 4 + 16 =
  // 20 pixels, and the rows below, which add k themselves, at 20 as well. No shadow reaches the
  // bottom, so that margin is the full 20.
  items->setContentsMargins(20 - k, 20 - k, 20 - k, 20);
  items->setSpacing(0);

  // 2. The header card (its shadow takes the outer margin).
  items->addWidget(buildHeader());
  // 24 - 16 = 8 pixels here, plus the 16 of shadow room under the card, leave 24 between the card
  // and the first label.
  items->addSpacing(24 - k);

  // Appends a labelled input and a 16-pixel gap to the list, so the order of the calls is the
  // order on the page. It captures the constructor's locals by reference and must not outlive it.
  const auto fieldRow = [&](const QString& label, QWidget* field) {
    auto* box = auth_form::labelled(label, field, list);
    auto* pad = new QHBoxLayout();
    pad->setContentsMargins(k, 0, k, 0);
    pad->addWidget(box);
    items->addLayout(pad);
    items->addSpacing(16);
  };

  // 3. The six fields.
  businessName_ = auth_form::textField(QStringLiteral("e.g. City Tool Rentals"), QStringLiteral("storefront"), list);
  businessName_->setObjectName(QStringLiteral("signupBusiness"));
  fieldRow(QStringLiteral("Business Name *"), businessName_);

  name_ = auth_form::textField(QStringLiteral("Full name"), QStringLiteral("person"), list);
  name_->setObjectName(QStringLiteral("signupName"));
  fieldRow(QStringLiteral("Your Name *"), name_);

  email_ = auth_form::textField(QStringLiteral("you@example.com"), QStringLiteral("email"), list);
  email_->setObjectName(QStringLiteral("signupEmail"));
  // A hint for on-screen keyboards; it does not restrict what a keyboard types, so signup() still
  // looks for the '@' itself.
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  fieldRow(QStringLiteral("Email Address *"), email_);

  phone_ = auth_form::textField(QStringLiteral("03XX-XXXXXXX"), QStringLiteral("phone"), list);
  phone_->setObjectName(QStringLiteral("signupPhone"));
  // Also just a hint: the number is optional and signup() sends it as typed, less the blanks at
  // its ends.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  fieldRow(QStringLiteral("Phone Number"), phone_);

  password_ = auth_form::passwordField(QStringLiteral("Min 6 characters"), QStringLiteral("signupPasswordEye"), list);
  password_->setObjectName(QStringLiteral("signupPassword"));
  fieldRow(QStringLiteral("Password *"), password_);

  confirm_ = auth_form::passwordField(QStringLiteral("Re-enter password"), QStringLiteral("signupConfirmEye"), list);
  confirm_->setObjectName(QStringLiteral("signupConfirm"));
  fieldRow(QStringLiteral("Confirm Password *"), confirm_);
  items->addSpacing(4);

  // 4. The error box (only while there is an error).
  errorBox_ = new auth_form::ErrorBox(list);
  auto* errorRow = new QVBoxLayout();
  errorRow->setContentsMargins(k, 0, k, 16);
  errorRow->addWidget(errorBox_);
  items->addLayout(errorRow);

  // 5. "Create Account".
  create_ = new auth_form::BusyButton(QStringLiteral("Create Account"), list);
  create_->setObjectName(QStringLiteral("createAccountButton"));
  connect(create_, &QPushButton::clicked, this, [this] { spawn(signup(), QStringLiteral("sign-up")); });
  auto* createRow = new QHBoxLayout();
  createRow->setContentsMargins(k, 0, k, 0);
  createRow->addWidget(create_);
  items->addLayout(createRow);
  items->addSpacing(20);

  // 6. "Already have an account?  Sign In".
  items->addWidget(buildBackRow(), 0, Qt::AlignHCenter);
  // Takes up the spare height of a tall window, so the rows stay together at the top.
  items->addStretch(1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ui::desktopFormFrame(inner));
}

// The bar starts as a child of the page; adding it to the constructor's column moves it under the
// card's content. The header and the back row move under the list in the same way.
QWidget* SignupScreen::buildTopBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("signupTopBar"));
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 16, 0);
  row->setSpacing(8);
  auto* back = new QToolButton(bar);
  back->setObjectName(QStringLiteral("signupBack"));
  back->setIcon(ui::icon(QStringLiteral("arrow_back"), colours::grey900, 22));
  back->setIconSize(QSize(22, 22));
  back->setToolTip(QStringLiteral("Back"));
  back->setAccessibleName(QStringLiteral("Back"));
  // Not drawn, because a QToolButton shows just its icon by default.
  back->setText(QStringLiteral("Back"));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setFixedSize(40, 40);
  // A radius of 20 is half of the 40-pixel button, so the hover and pressed backgrounds are
  // circles.
  back->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; border-radius: 20px; background: transparent; }"
      "QToolButton:hover { background: %1; }"
      "QToolButton:pressed { background: %2; }").arg(ui::hex(colours::grey100), ui::hex(colours::grey200)));
  // Closes without a result, where signup() closes with true. If a request is still waiting,
  // signup() ends at its next check of self once the page is destroyed.
  connect(back, &QToolButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  row->addWidget(back);
  auto* title = ui::plainLabel(QStringLiteral("Create Account"),
                               QStringLiteral("font-size: 20px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey900)), bar);
  title->setObjectName(QStringLiteral("signupTitle"));
  ui::markPageHeading(title);
  row->addWidget(title, 1);
  return bar;
}

QWidget* SignupScreen::buildHeader() { return new HeaderCard(this); }

QWidget* SignupScreen::buildBackRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // No spacing, because the two blanks at the end of the text already part it from the link.
  layout->setSpacing(0);
  layout->addWidget(ui::plainLabel(QStringLiteral("Already have an account?  "),
                                   QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey500)), row));
  auto* link = auth_form::linkButton(QStringLiteral("Sign In"), row);
  link->setObjectName(QStringLiteral("signInLink"));
  connect(link, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  layout->addWidget(link);
  return row;
}

// An empty optional clears the error. The text is stored first, since shownError() answers from
// error_ and the box is given the same value.
void SignupScreen::setError(std::optional<QString> text) {
  error_ = std::move(text);
  errorBox_->setError(error_);
}

// Sets the flag that signup() tests together with the button's look, so the two cannot disagree.
void SignupScreen::setBusy(bool busy) {
  isLoading_ = busy;
  create_->setBusy(busy);
}

QCoro::Task<> SignupScreen::signup() {
  // Nothing suspends between this test and setBusy(true), so two quick clicks cannot both get
  // through to a request.
  if (isLoading_) co_return;
  // 1. The texts: the first four without blanks at either end, the passwords as typed.
  const QString businessName = businessName_->text().trimmed();
  const QString name = name_->text().trimmed();
  const QString email = email_->text().trimmed();
  const QString phone = phone_->text().trimmed();
  // Not trimmed, since a blank can be part of a password: " abcd " counts as six characters. All
  // the texts are copied before the first wait, so typing during the request does not change what
  // is sent.
  const QString password = password_->text();
  const QString confirmation = confirm_->text();

  // 2 to 5. The checks, in this order; the first that fails shows its message.
  if (businessName.isEmpty() || name.isEmpty() || email.isEmpty()) {
    setError(QStringLiteral("Please fill all required fields"));
    co_return;
  }
  // Looks for the sign and nothing more: "a@b" passes, "ab.com" does not.
  if (!email.contains(QLatin1Char('@'))) {
    setError(QStringLiteral("Please enter a valid email"));
    co_return;
  }
  if (password.size() < 6) {
    setError(QStringLiteral("Password must be at least 6 characters"));
    co_return;
  }
  // An exact comparison, so "Secret1" and "secret1" differ.
  if (password != confirmation) {
    setError(QStringLiteral("Passwords do not match"));
    co_return;
  }

  // 6. Busy; an empty phone number is sent as null.
  setBusy(true);
  setError(std::nullopt);
  std::optional<QString> phoneOrNull;
  if (!phone.isEmpty()) phoneOrNull = phone;

  QPointer<SignupScreen> self(this);
  try {
    auto registering = ApiService::register_(businessName, name, email, password, confirmation, phoneOrNull);
    const Json reply = co_await registering;
    // A page that is gone stores nothing (the account exists; its owner can sign in with it).
    if (!self) co_return;
    // Both refer into reply, a local of this coroutine, and so stay valid through the wait for
    // saveSession().
    const Json& token = json_read::member(reply, "token");
    const Json& user = json_read::member(reply, "user");
    if (token.is_null() || user.is_null()) {
      setError(QStringLiteral("Invalid server response"));
    } else {
      // Checked before anything is stored: a token sent as a number, such as 12345, is refused.
      if (!token.is_string()) throw AppError::type(QStringLiteral("The reply's token is not a text"));
      auto saving = AuthService::saveSession(qstr(token.get<std::string>()), user);
      // Saving comes before the notice and the closing, so whoever opened the page gets true when
      // the session is already stored.
      co_await saving;
      if (!self) co_return;
      // Through the application's messenger, so that it stays over the page that follows.
      ui::notify(ui::Notice::Success, QStringLiteral("Account created successfully!"), {.background = colours::materialGreen700});
      ui::Navigator::closeRouteOf(this, true);
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    // The inputs keep their texts, so the user can correct one and try again.
    setError(userText(e));
  }
  // Tested once more because closing the route may have destroyed the page.
  if (self) setBusy(false);
}
