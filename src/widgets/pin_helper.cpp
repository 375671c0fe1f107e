#include "widgets/pin_helper.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "core/app_error.h"
#include "core/json_read.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_actions.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"
#include "widgets/pin_dialog.h"

Q_LOGGING_CATEGORY(lcPinGuard, "kestrelle.pin")

namespace {


QString flagKey(const QString& action) { return QStringLiteral("require_password_for_") + action; }

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// For whoever reads the log; staff see the action's own confirmation. (A function of its own: the
// logging macro's holder type has no linkage, and a coroutine's frame must not hold one.)
void logSkipped(const QString& notice) { qCDebug(lcPinGuard).noquote() << notice; }

// "PIN Check Failed" with the action and the failure; completes when it is closed.
QCoro::Task<> showCheckFailed(ui::Navigator* nav, QString action, QString failure) {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("pinCheckFailed"));
  content->setFixedWidth(400);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(24, 22, 24, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(content);
  title->setTextFormat(Qt::PlainText);
  title->setText(QStringLiteral("PIN Check Failed"));
  title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(ui::hex(colours::grey900)));
  layout->addWidget(title);
  auto* text = new QLabel(content);
  text->setObjectName(QStringLiteral("pinCheckFailedText"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setText(QStringLiteral("Action: ") + action + QStringLiteral("\nError: ") + failure);
  text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey700)));
  layout->addWidget(text);
  auto* ok = ui::makeButton(QStringLiteral("OK"), ui::ButtonVariant::Text, content);
  ok->setObjectName(QStringLiteral("pinCheckFailedOk"));
  QObject::connect(ok, &QPushButton::clicked, content, [content] { ui::closeCurrentRoute(content); });
  layout->addWidget(ok, 0, Qt::AlignRight);
  auto route = std::make_unique<ui::DialogRoute>(content, ui::DialogOptions{});
  route->setName(QStringLiteral("pin_check_failed"));
  auto showing = nav->push(std::move(route));
  co_await showing;
}

}  // namespace

bool PinHelper::hasPin(const Json& settings) {
  return json_read::isFlagOn(settings, "has_pin_set") || json_read::isFlagOn(settings, "has_pin");
}

bool PinHelper::flagOn(const Json& settings, const QString& action) {
  const std::string key = flagKey(action).toStdString();
  return json_read::isFlagOn(settings, key.c_str());
}

bool PinHelper::pinRequired(const Json& settings, const QString& action) {
  return hasPin(settings) && flagOn(settings, action);
}

QString PinHelper::skipNotice(const Json& settings, const QString& action) {
  const QString key = flagKey(action);
  const std::string k = key.toStdString();
  return QStringLiteral("PIN skip [") + action + QStringLiteral("] hasPin=") +
         boolText(hasPin(settings)) + QStringLiteral(", ") + key +
         QStringLiteral("=") + json_read::textForm(json_read::member(settings, k.c_str()));
}

QCoro::Task<bool> PinHelper::requirePin(QWidget* contextWidget, QString action, QString message,
                                        QString title, bool askWheneverPinSet) {
  auto checking = check(contextWidget, std::move(action), std::move(message), std::move(title), askWheneverPinSet);
  const Check answer = co_await checking;
  co_return answer.allowed;
}

QCoro::Task<PinHelper::Check> PinHelper::check(QWidget* contextWidget, QString action, QString message,
                                               QString title, bool askWheneverPinSet) {
  QPointer<QWidget> context(contextWidget);
  qDebug().noquote() << QStringLiteral("[PIN] requirePin START for action=") + action;

  Json settings;
  std::optional<QString> failure;
  try {
    auto loading = ApiService::fetchPasswordSettings();
    settings = co_await loading;
    qDebug().noquote() << QStringLiteral("[PIN] settings fetched: ") + json_read::textForm(settings);
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("[PIN] fetch FAILED: ") + errorText(e);
    failure = userText(e);
  }
  if (failure) {
    if (context) {
      if (ui::Navigator* nav = ui::navigatorFor(context)) {
        auto telling = showCheckFailed(nav, action, *failure);
        co_await telling;
      }
    }
    co_return Check{};
  }

  const QString key = flagKey(action);
  const std::string k = key.toStdString();
  const bool pinSet = hasPin(settings);
  const bool required = askWheneverPinSet ? pinSet : pinRequired(settings, action);
  qDebug().noquote() << QStringLiteral("[PIN] hasPin=") + boolText(pinSet) + QStringLiteral(" key=") +
                            key + QStringLiteral(" value=") +
                            json_read::textForm(json_read::member(settings, k.c_str())) +
                            QStringLiteral(" required=") + boolText(required);

  if (appActions().storePasswordSettings) appActions().storePasswordSettings(settings);

  if (required) {
    qDebug().noquote() << "[PIN] showing PinDialog now...";
    auto asking = PinDialog::show(context, message, title);
    const bool ok = co_await asking;
    qDebug().noquote() << QStringLiteral("[PIN] PinDialog returned: ") + boolText(ok);
    co_return Check{ok, std::move(settings)};
  }
  logSkipped(skipNotice(settings, action));
  co_return Check{true, std::move(settings)};
}
