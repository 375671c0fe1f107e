#include "ui/messenger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/overlay.h"

namespace ui {

namespace {

class SnackBarWidget : public QWidget {
public:
  SnackBarWidget(const SnackBar& bar, Messenger* messenger) : background_(bar.background) {
    setObjectName(QStringLiteral("snackBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, bar.actionLabel.isEmpty() ? 16 : 8, 14);
    layout->setSpacing(8);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(bar.text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 14px; background: transparent;"));
    layout->addWidget(label, 1);
    if (!bar.actionLabel.isEmpty()) {
      auto* action = new QPushButton(bar.actionLabel, this);
      action->setObjectName(QStringLiteral("snackBarAction"));
      action->setCursor(Qt::PointingHandCursor);
      action->setStyleSheet(QStringLiteral(
          "QPushButton { background: transparent; color: #A5B4FC; border: none; "
          "padding: 6px 10px; font-weight: 600; }"));
      auto onAction = bar.onAction;
      QObject::connect(action, &QPushButton::clicked, messenger, [messenger, onAction] {
        messenger->hideCurrentSnackBar();
        if (onAction) onAction();
      });
      layout->addWidget(action);
    }
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), background_);
  }

private:
  QColor background_;
};

}  // namespace

Messenger::Messenger(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &Messenger::hideCurrentSnackBar);
}

Messenger::~Messenger() {
  if (current_ && overlay_) overlay_->remove(current_);
}

void Messenger::setOverlay(Overlay* overlay) {
  overlay_ = overlay;
  if (!current_) showNext();
}

void Messenger::showSnackBar(const SnackBar& snackBar) {
  queue_.append(snackBar);
  if (!current_) showNext();
}

void Messenger::hideCurrentSnackBar() {
  timer_.stop();
  if (current_ && overlay_) overlay_->remove(current_);
  current_ = nullptr;
  currentText_.clear();
  showNext();
}

void Messenger::clearSnackBars() {
  queue_.clear();
  hideCurrentSnackBar();
}

QString Messenger::currentText() const { return current_ ? currentText_ : QString(); }

void Messenger::showNext() {
  if (current_ || queue_.isEmpty() || !overlay_) return;
  const SnackBar bar = queue_.takeFirst();
  auto* widget = new SnackBarWidget(bar, this);
  current_ = widget;
  currentText_ = bar.text;
  overlay_->insert(widget, [](const QRect& area, QWidget* entry) {
    const int h = entry->hasHeightForWidth() ? entry->heightForWidth(area.width())
                                             : entry->sizeHint().height();
    return QRect(area.left(), area.bottom() + 1 - h, area.width(), h);
  });
  timer_.start(qMax(1, bar.durationMs));
  Q_EMIT snackBarShown(bar.text);
}

}  // namespace ui
