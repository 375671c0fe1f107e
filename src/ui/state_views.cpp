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

EmptyView::EmptyView(const QString& icon, const QString& title, const QString& message,
                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("emptyView"));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(8);
  layout->addStretch();
  if (!icon.isEmpty()) layout->addWidget(glyph(icon, QColor(0xD1, 0xD5, 0xDB), 64, this));
  title_ = textLabel(title, QStringLiteral("color: #6B7280; font-size: 16px; font-weight: 600;"), this);
  title_->setObjectName(QStringLiteral("emptyTitle"));
  layout->addWidget(title_);
  message_ = textLabel(message, QStringLiteral("color: #9CA3AF; font-size: 13px;"), this);
  message_->setObjectName(QStringLiteral("emptyMessage"));
  message_->setVisible(!message.isEmpty());
  layout->addWidget(message_);
  layout->addStretch();
}

QString EmptyView::title() const { return title_->text(); }
QString EmptyView::message() const { return message_->text(); }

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
