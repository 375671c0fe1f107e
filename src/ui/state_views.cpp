#include "ui/state_views.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/wrapped_label.h"

namespace ui {

namespace {
QLabel* glyph(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(iconPixmap(name, color, size));
  l->setAlignment(Qt::AlignCenter);
  return l;
}
QLabel* textLabel(const QString& s, const QString& style, QWidget* parent) {
  auto* l = new WrappedLabel(parent);
  l->setText(s);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(style);
  return l;
}
}  // namespace

LoadingView::LoadingView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadingView"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(new Spinner(this), 0, Qt::AlignCenter);
  layout->addStretch();
}

EmptyView::EmptyView(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : EmptyView(icon, title, message, EmptyLook(), parent) {}

EmptyView::EmptyView(const QString& icon, const QString& title, const QString& message, const EmptyLook& look,
                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("emptyView"));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(look.spacing);
  QMargins margins = look.margins.value_or(layout->contentsMargins());
  margins.setTop(margins.top() - look.lift);
  layout->setContentsMargins(margins);
  if (look.centred) layout->addStretch();
  if (!icon.isEmpty()) {
    QLabel* picture = glyph(icon, colours::grey300, look.glyphSize, this);
    if (!look.glyphName.isEmpty()) picture->setObjectName(look.glyphName);
    layout->addWidget(picture);
  }
  title_ = textLabel(title,
                     QStringLiteral("color: %1; font-size: 16px; font-weight: %2;")
                         .arg(hex(look.titleColour), QString::number(look.titleWeight)),
                     this);
  title_->setObjectName(look.titleName);
  layout->addWidget(title_);
  message_ = textLabel(message,
                       QStringLiteral("color: %1; font-size: %2px;").arg(hex(look.messageColour), QString::number(look.messageSize)),
                       this);
  message_->setObjectName(look.messageName);
  message_->setVisible(!message.isEmpty());
  layout->addWidget(message_);
  if (!look.button.text.isEmpty()) {
    button_ = makeButton(look.button.text, ButtonVariant::Outlined, this);
    button_->setObjectName(look.button.name);
    if (look.button.action) connect(button_, &QPushButton::clicked, this, [action = look.button.action] { action(); });
    layout->addWidget(button_, 0, Qt::AlignCenter);
  }
  layout->addStretch(look.centred ? 0 : 1);
}

QString EmptyView::title() const { return title_->text(); }
QString EmptyView::message() const { return message_->text(); }
void EmptyView::setTitle(const QString& title) { title_->setText(title); }

ErrorView::ErrorView(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("errorView"));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(12);
  layout->addStretch();
  layout->addWidget(glyph(QStringLiteral("error"), QColor(0xEF, 0x44, 0x44), 48, this));
  text_ = textLabel(message, QStringLiteral("color: #DC2626; font-size: 14px;"), this);
  text_->setObjectName(QStringLiteral("errorText"));
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text_);
  if (onRetry) {
    retry_ = makeButton(QStringLiteral("Retry"), ButtonVariant::Raised, this);
    retry_->setObjectName(QStringLiteral("retryButton"));
    connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
    layout->addWidget(retry_, 0, Qt::AlignCenter);
  }
  layout->addStretch();
}

QString ErrorView::text() const { return text_->text(); }
void ErrorView::setText(const QString& s) { text_->setText(s); }

}  // namespace ui
