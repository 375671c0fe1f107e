#include "widgets/pin_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/haptics.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/form_keys.h"
#include "ui/app_keys.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"

namespace {


// The round red badge with a white lock.
class LockBadge : public QWidget {
public:
  explicit LockBadge(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::red500);
    p.drawEllipse(rect());
    p.drawPixmap((width() - 30) / 2, (height() - 30) / 2,
                 ui::iconPixmap(QStringLiteral("lock"), Qt::white, 30));
  }
};

// Whether `w` still lies in an open route of its navigator.
bool stillOpen(const QWidget* w) {
  ui::Navigator* nav = w ? ui::Navigator::of(w) : nullptr;
  return nav && nav->routeOf(w) && nav->routeOf(w)->isActive();
}

class PinDialogView : public QWidget {
public:
  PinDialogView(const QString& message, const QString& title) {
    setObjectName(QStringLiteral("pinDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 26, 24, 22);
    layout->setSpacing(0);
    layout->addWidget(new LockBadge(this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    auto* titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("pinTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 19px; font-weight: bold;").arg(ui::hex(colours::grey900)));
    layout->addWidget(titleLabel);
    layout->addSpacing(6);
    auto* messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("pinMessage"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setText(message);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)));
    layout->addWidget(messageLabel);
    layout->addSpacing(20);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("pinField"));
    field_->setAccessibleName(QStringLiteral("PIN"));
    field_->setMaxLength(10);
    field_->setEchoMode(QLineEdit::Password);
    field_->setAlignment(Qt::AlignCenter);
    field_->setPlaceholderText(QStringLiteral("****"));
    field_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    QFont f = field_->font();
    f.setPixelSize(20);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    field_->setFont(f);
    field_->setMinimumHeight(54);
    visibility_ = field_->addAction(ui::icon(QStringLiteral("visibility"), QColor(0x6B, 0x72, 0x80), 20),
                                    QLineEdit::TrailingPosition);
    visibility_->setObjectName(QStringLiteral("pinVisibility"));
    visibility_->setText(QStringLiteral("Show PIN"));
    visibility_->setToolTip(ui::revealKeyTip(QStringLiteral("Show PIN")));
    QObject::connect(visibility_, &QAction::triggered, this, [this] { setPinHidden(!hidden_); });
    ui::bindRevealKey(field_, visibility_);
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { verify(); });
    layout->addWidget(field_);

    errorRow_ = new QWidget(this);
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(2, 10, 2, 0);
    errorLayout->setSpacing(6);
    auto* errorIcon = new QLabel(errorRow_);
    errorIcon->setPixmap(ui::iconPixmap(QStringLiteral("error"), colours::red600, 16));
    errorIcon->setFixedSize(16, 16);
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    error_ = new QLabel(errorRow_);
    error_->setObjectName(QStringLiteral("pinError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::red600)));
    errorLayout->addWidget(error_, 1);
    errorRow_->hide();
    layout->addWidget(errorRow_);
    layout->addSpacing(22);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    cancel_ = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, this);
    cancel_->setObjectName(QStringLiteral("pinCancel"));
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
      if (!busy_) ui::closeDialogCancelled(this);
    });
    unlock_ = ui::makeButton(QStringLiteral("Unlock"), ui::ButtonVariant::Danger, this);
    unlock_->setObjectName(QStringLiteral("pinUnlock"));
    unlock_->setAccessibleName(QStringLiteral("Unlock"));
    QObject::connect(unlock_, &QPushButton::clicked, this, [this] { verify(); });
    spinner_ = new ui::Spinner(unlock_, 18, Qt::white, 2.5);
    spinner_->hide();
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(unlock_, 2);
    layout->addLayout(buttons);
    ui::setFormKeys(this, unlock_, cancel_);  // Ctrl+Enter unlocks, as the button does

    applyFieldStyle();
    // The field takes the keyboard focus once the dialog is on screen.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
  }

  void verify() {
    if (busy_) return;
    spawn(runVerify(QPointer<PinDialogView>(this)), QStringLiteral("PIN verification"));
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    placeSpinner();
  }

private:
  static QCoro::Task<> runVerify(QPointer<PinDialogView> self) {
    const QString pin = self->field_->text().trimmed();
    if (pin.isEmpty()) {
      self->setError(QStringLiteral("Please enter PIN"));
      co_return;
    }
    if (pin.size() < 4) {
      self->setError(QStringLiteral("PIN must be at least 4 digits"));
      co_return;
    }
    self->setBusy(true);
    self->setError(QString());

    Json reply;
    std::optional<QString> failure;
    try {
      auto verifying = ApiService::verifyPin(pin);
      reply = co_await verifying;
    } catch (const std::exception& e) {
      failure = userText(e);
    }
    if (!self || !stillOpen(self)) co_return;
    if (failure) {
      self->setBusy(false);
      self->setError(QStringLiteral("Verification failed: ") + *failure);
      co_return;
    }
    if (json_read::isTrue(reply, "valid")) {
      ui::closeDialogConfirmed(self);
      co_return;
    }
    self->setBusy(false);
    const Json& message = json_read::member(reply, "message");
    self->setError(message.is_null() ? QStringLiteral("Incorrect PIN") : json_read::textForm(message));
    if (Haptics::isInstalled()) Haptics::instance().vibrate();
  }

  void setError(const QString& text) {
    error_->setText(text);
    errorRow_->setVisible(!text.isEmpty());
    applyFieldStyle();
  }

  void setBusy(bool busy) {
    busy_ = busy;
    unlock_->setText(busy ? QString() : QStringLiteral("Unlock"));
    spinner_->setVisible(busy);
    placeSpinner();
  }

  void setPinHidden(bool hidden) {
    hidden_ = hidden;
    field_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    const QString label = hidden ? QStringLiteral("Show PIN") : QStringLiteral("Hide PIN");
    visibility_->setIcon(ui::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                  QColor(0x6B, 0x72, 0x80), 20));
    visibility_->setText(label);
    visibility_->setToolTip(ui::revealKeyTip(label));
  }

  void applyFieldStyle() {
    const bool error = errorRow_ && errorRow_->isVisibleTo(this);
    const QString border = error ? QStringLiteral("#DC2626") : QStringLiteral("#D1D5DB");
    const QString focused = error ? QStringLiteral("#DC2626") : QStringLiteral("#9CA3AF");
    field_->setStyleSheet(
        QStringLiteral("QLineEdit#pinField { border: 1.5px solid %1; border-radius: 12px; "
                       "padding: 10px 12px; lineedit-password-character: 8226; }"
                       "QLineEdit#pinField:focus { border: 2px solid %2; padding: 9px 11px; }")
            .arg(border, focused));
  }

  void placeSpinner() {
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry((unlock_->width() - s.width()) / 2, (unlock_->height() - s.height()) / 2,
                          s.width(), s.height());
  }

  QLineEdit* field_ = nullptr;
  QAction* visibility_ = nullptr;
  QWidget* errorRow_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* unlock_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
  bool busy_ = false;
  bool hidden_ = true;
};

}  // namespace

QCoro::Task<bool> PinDialog::show(QWidget* context, QString message, QString title) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return false;
  ui::DialogOptions options;
  options.barrierDismissible = false;
  options.maxWidth = 380;
  auto route = std::make_unique<ui::DialogRoute>(new PinDialogView(message, title), options);
  route->setName(QStringLiteral("pin_dialog"));
  auto showing = nav->push(std::move(route));
  const QVariant result = co_await showing;
  co_return ui::isConfirmed(result);
}
