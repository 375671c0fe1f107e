#include "ui/spinner.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

#include "theme/theme_service.h"

namespace ui {

Spinner::Spinner(QWidget* parent, int diameter, QColor color, qreal strokeWidth)
    : QWidget(parent), diameter_(diameter), color_(color), stroke_(strokeWidth) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Loading"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  clock_.start();
  connect(&ThemeService::current(), &ThemeNotifier::changed, this, [this] { update(); });
}

void Spinner::setColor(const QColor& color) {
  color_ = color;
  update();
}

QSize Spinner::sizeHint() const { return {diameter_, diameter_}; }

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!timerId_) timerId_ = startTimer(16);
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
}

void Spinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) update();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = color_.isValid() ? color_ : ThemeService::current().value().primary;
  QPen pen(c, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const qreal side = qMin(width(), height()) - stroke_;
  const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  // One turn every 1.4 s; the arc's length swings between 20 and 270 degrees.
  const qreal t = clock_.elapsed() / 1000.0;
  const qreal rotation = std::fmod(t * 360.0 / 1.4, 360.0);
  const qreal phase = std::fmod(t / 1.4, 1.0);
  const qreal span = 20.0 + 250.0 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
  p.drawArc(r, int(-rotation * 16), int(-span * 16));
}

ButtonSpinner::ButtonSpinner(QAbstractButton* button, QColor color, int diameter)
    : QObject(button), button_(button), spinner_(new Spinner(button, diameter, color, 2.5)) {
  spinner_->setObjectName(QStringLiteral("buttonSpinner"));
  spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  spinner_->hide();
  button->installEventFilter(this);
}

ButtonSpinner* ButtonSpinner::of(QAbstractButton* button) {
  if (auto* own = button->findChild<ButtonSpinner*>(QString(), Qt::FindDirectChildrenOnly)) return own;
  return new ButtonSpinner(button);
}

void ButtonSpinner::setBusy(bool busy) {
  if (busy == busy_) {
    place();
    return;
  }
  busy_ = busy;
  if (busy) {
    icon_ = button_->icon();
    button_->setIcon(QIcon());
    spinner_->show();
    place();
  } else {
    spinner_->hide();
    button_->setIcon(icon_);
  }
}

bool ButtonSpinner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == button_ && busy_ && (event->type() == QEvent::Resize || event->type() == QEvent::DynamicPropertyChange ||
                                      event->type() == QEvent::FontChange || event->type() == QEvent::Paint)) {
    place();
  }
  return QObject::eventFilter(watched, event);
}

void ButtonSpinner::place() {
  if (!busy_) return;
  // The text stays centred on the button; the spinner stands 8 pixels before it.
  const int textWidth = button_->fontMetrics().horizontalAdvance(button_->text());
  const int d = spinner_->sizeHint().width();
  const QPoint at(std::max(4, (button_->width() - textWidth) / 2 - 8 - d), (button_->height() - d) / 2);
  if (spinner_->pos() != at) spinner_->move(at);
  spinner_->raise();
}

}  // namespace ui
