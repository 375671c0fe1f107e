#include "ui/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <exception>

#include "core/app_error.h"
#include "ui/painting.h"
#include "ui/spinner.h"

namespace ui {

namespace {

constexpr int kDisc = 40;
constexpr int kRestY = 16;

// A white disc with a spinner (while refreshing) or a partial arc (while pulling).
class Indicator : public QWidget {
public:
  explicit Indicator(PullToRefresh* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    const int m = shadowExtent(6, QPointF(0, 2));
    setFixedSize(kDisc + 2 * m, kDisc + 2 * m);
    spinner_ = new Spinner(this, 22, {}, 3);
    spinner_->move((width() - 22) / 2, (height() - 22) / 2);
    spinner_->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setSpinning(bool on) { spinner_->setVisible(on); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = (width() - kDisc) / 2;
    const QRectF disc(m, m, kDisc, kDisc);
    paintBoxShadow(p, disc, kDisc / 2.0, QColor(0, 0, 0, 50), 6, QPointF(0, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    if (!spinner_->isVisible()) {
      QPen pen(QColor(0x4F, 0x46, 0xE5), 3);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      const double progress = owner_->pullProgress();
      p.drawArc(disc.adjusted(9, 9, -9, -9), 90 * 16, int(-progress * 300 * 16));
    }
  }

private:
  PullToRefresh* owner_;
  Spinner* spinner_;
};

}  // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Refresh onRefresh)
    : QObject(area), area_(area), onRefresh_(std::move(onRefresh)) {
  indicator_ = new Indicator(this, area);
  indicator_->setObjectName(QStringLiteral("refreshIndicator"));
  indicator_->hide();
  area_->viewport()->installEventFilter(this);
  area_->installEventFilter(this);
  idle_.setSingleShot(true);
  idle_.setInterval(400);
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (!refreshing_) resetPull();
  });
}

double PullToRefresh::pullProgress() const {
  return refreshing_ ? 1.0 : qBound(0.0, double(pull_) / kPullThreshold, 1.0);
}

void PullToRefresh::resetPull() {
  pull_ = 0;
  indicator_->hide();
}

void PullToRefresh::placeIndicator() {
  const int m = (indicator_->width() - kDisc) / 2;
  const int restY = kRestY - m;
  const int hiddenY = -indicator_->height();
  const int y = hiddenY + int((restY - hiddenY) * pullProgress());
  indicator_->move((area_->width() - indicator_->width()) / 2, y);
  indicator_->raise();
  indicator_->update();
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize && indicator_->isVisible()) {
    placeIndicator();
  }
  if (watched == area_->viewport() && event->type() == QEvent::Wheel && !refreshing_) {
    auto* e = static_cast<QWheelEvent*>(event);
    const QScrollBar* bar = area_->verticalScrollBar();
    const int dy = e->angleDelta().y();
    if (bar->value() > bar->minimum() || dy <= 0) {
      if (pull_ > 0) resetPull();
    } else {
      pull_ += dy;
      indicator_->show();
      placeIndicator();
      idle_.start();
      if (pull_ >= kPullThreshold) refresh();
    }
  }
  return QObject::eventFilter(watched, event);
}

QCoro::Task<> PullToRefresh::refresh() {
  if (refreshing_) co_return;
  refreshing_ = true;
  idle_.stop();
  static_cast<Indicator*>(indicator_)->setSpinning(true);
  indicator_->show();
  placeIndicator();
  Q_EMIT refreshStarted();
  QPointer<PullToRefresh> self(this);
  try {
    if (onRefresh_) {
      auto refreshing = onRefresh_();
      co_await refreshing;
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "Refresh failed:" << errorText(e);
  } catch (...) {
    qWarning() << "Refresh failed";
  }
  if (!self) co_return;
  refreshing_ = false;
  static_cast<Indicator*>(indicator_)->setSpinning(false);
  resetPull();
  Q_EMIT refreshFinished();
}

}  // namespace ui
