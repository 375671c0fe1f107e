#include "ui/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"

namespace ui {

QCoro::Task<bool> showConfirmDialog(QWidget* context, ConfirmDialogOptions options) {
  Navigator* nav = navigatorFor(context);
  if (!nav) co_return false;
  auto* content = new QWidget();
  content->setObjectName(options.name);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(24, 22, 24, 16);
  layout->setSpacing(12);
  auto* title = plainLabel(options.title,
                           QStringLiteral("color: #111827; font-size: 18px; font-weight: 700;"), content);
  title->setObjectName(options.name + QStringLiteral("Title"));
  auto* text = plainLabel(options.text, QStringLiteral("color: #374151; font-size: 14px;"), content);
  text->setObjectName(options.name + QStringLiteral("Text"));
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::Text, content);
  cancel->setObjectName(options.name + QStringLiteral("Cancel"));
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeDialogCancelled(content); });
  const ButtonVariant variant = options.filledRed ? ButtonVariant::Danger
                                : options.redText ? ButtonVariant::Text
                                                  : ButtonVariant::Raised;
  auto* confirm = makeButton(options.confirmLabel, variant, content);
  confirm->setObjectName(options.name + QStringLiteral("Confirm"));
  if (variant == ButtonVariant::Text) confirm->setStyleSheet(QStringLiteral("QPushButton { color: #EF4444; }"));
  QObject::connect(confirm, &QPushButton::clicked, content, [content] { closeDialogConfirmed(content); });
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  layout->addLayout(buttons);
  setFormKeys(content, confirm, cancel);  // Ctrl+Enter confirms, as the button does
  DialogOptions dialog;
  dialog.maxWidth = 420;
  auto route = std::make_unique<DialogRoute>(content, dialog);
  route->setName(options.routeName);
  auto asking = nav->push(std::move(route));  // awaited through a named task
  cancel->setFocus();
  const QVariant answer = co_await asking;
  co_return isConfirmed(answer);
}

std::function<QCoro::Task<bool>()> confirming(QWidget* context, ConfirmDialogOptions options) {
  return [context, options = std::move(options)]() { return showConfirmDialog(context, options); };
}

}  // namespace ui
