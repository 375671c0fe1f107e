#include "screens/support/support_chat_button.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QtMath>
#include <cmath>
#include <utility>

#include "core/spawn.h"
#include "screens/support/support_chat_sheet.h"
#include "services/support_api_service.h"
#include "ui/colours.h"
#include "ui/first_paint.h"
#include "ui/icons.h"
#include "ui/screen_helpers.h"

namespace support_chat {

QString badgeText(qint64 count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

namespace halo {

namespace {
constexpr double kRestRadius = 31.0;  // 62 pixels across
constexpr double kGrowth = 0.08;
constexpr qint64 kWayMs = kCycleMs / 2;
constexpr qint64 kLookStepMs = 1;
}  // namespace

double radiusAt(qint64 ms) {
  const qint64 at = ((ms % kCycleMs) + kCycleMs) % kCycleMs;
  const bool growing = at < kWayMs;
  const double way = double(growing ? at : at - kWayMs) / double(kWayMs);
  const double eased = (1.0 - std::cos(M_PI * way)) / 2.0;  // in and out
  const double scale = 1.0 + kGrowth * (growing ? eased : 1.0 - eased);
  return std::round(kRestRadius * scale * 2.0) / 2.0;
}

qint64 nextChangeAfter(qint64 ms) {
  const double now = radiusAt(ms);
  for (qint64 later = ms + kLookStepMs; later <= ms + kCycleMs; later += kLookStepMs) {
    if (radiusAt(later) != now) return later;
  }
  return ms + kCycleMs;
}

}  // namespace halo

}  // namespace support_chat

SupportChatButton::SupportChatButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("supportChatButton"));
  setText(QStringLiteral("Support Chat"));
  setToolTip(QStringLiteral("Support Chat"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());

  // The halo breathes while messages are unread and the button is shown (support_chat::halo).
  halo_.setSingleShot(true);
  connect(&halo_, &QTimer::timeout, this, &SupportChatButton::stepHalo);

  press_ = new QVariantAnimation(this);
  press_->setDuration(120);
  connect(press_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    pressScale_ = v.toDouble();
    update();
  });
  connect(this, &QAbstractButton::pressed, this, [this] { animatePress(0.92); });
  connect(this, &QAbstractButton::released, this, [this] { animatePress(1.0); });
  connect(this, &QAbstractButton::clicked, this, [this] { spawn(open(), QStringLiteral("support chat")); });

  refreshTimer_.setInterval(refreshInterval);
  // A turn of the timer while the last count is still on its way is skipped.
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    if (!refreshing_) spawn(refreshUnread(), QStringLiteral("support unread count"));
  });
  ui::afterFirstPaint(this, [this] {
    spawn(refreshUnread(), QStringLiteral("support unread count"));
    refreshTimer_.start();
  }, kCountWithoutPaint);
}

SupportChatButton::~SupportChatButton() {
  refreshTimer_.stop();
  halo_.stop();
}

QSize SupportChatButton::sizeHint() const { return QSize(kDiameter + 2 * kMargin, kDiameter + 2 * kMargin); }

bool SupportChatButton::haloRunning() const { return halo_.isActive(); }

void SupportChatButton::setUnread(qint64 count) {
  if (count == unread_) return;
  unread_ = count;
  setText(count > 0 ? QStringLiteral("Support Chat, %1 unread").arg(support_chat::badgeText(count))
                    : QStringLiteral("Support Chat"));
  followHalo();
  update();
  Q_EMIT unreadChanged(count);
}

void SupportChatButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  followHalo();
}

void SupportChatButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  followHalo();
}

void SupportChatButton::followHalo() {
  // Only while it shows something: a button under a page pushed over the frame is hidden.
  const bool run = unread_ > 0 && isVisible();
  if (!run) {
    halo_.stop();
    return;
  }
  if (halo_.isActive()) return;
  if (!haloClock_.isValid()) haloClock_.start();
  const qint64 at = haloClock_.elapsed();
  halo_.start(int(support_chat::halo::nextChangeAfter(at) - at));
}

void SupportChatButton::stepHalo() {
  update(haloRect());
  followHalo();
}

QRect SupportChatButton::haloRect() const {
  const int r = int(std::ceil(support_chat::halo::radiusAt(support_chat::halo::kCycleMs / 2))) + 1;
  const QPoint centre = rect().center();
  return QRect(centre.x() - r, centre.y() - r, 2 * r + 2, 2 * r + 2);
}

QCoro::Task<> SupportChatButton::refreshUnread() {
  // One request at a time: a count asked for while one is on its way is asked for once that one
  // has ended (the answer may be older than the reason to ask).
  if (refreshing_) {
    refreshAgain_ = true;
    co_return;
  }
  QPointer<SupportChatButton> self(this);
  refreshing_ = true;
  auto reading = SupportApiService::fetchUnreadCount();
  const qint64 count = co_await reading;
  if (!self) co_return;
  refreshing_ = false;
  self->setUnread(count);
  if (std::exchange(refreshAgain_, false)) spawn(refreshUnread(), QStringLiteral("support unread count"));
}

QCoro::Task<> SupportChatButton::open() {
  if (opening_) co_return;
  opening_ = true;
  QPointer<SupportChatButton> self(this);
  auto showing = showSupportChat(this);
  co_await showing;
  if (!self) co_return;
  opening_ = false;
  Q_EMIT chatClosed();
  spawn(refreshUnread(), QStringLiteral("support unread count"));
}

void SupportChatButton::animatePress(double to) {
  press_->stop();
  press_->setStartValue(pressScale_);
  press_->setEndValue(to);
  press_->start();
}

void SupportChatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double halo = unread_ > 0 ? support_chat::halo::radiusAt(haloClock_.isValid() ? haloClock_.elapsed() : 0) : 0;
  if (pressScale_ != 1.0) {
    // Pressed: for the 120 ms of the press, drawn as it shrinks.
    draw(p, halo, pressScale_);
    return;
  }
  // At rest the button is one of a few pictures (the halo's steps, with the badge and the
  // keyboard's ring), each drawn once: Qt fills an antialiased circle this size in parts on the
  // thread pool and waits for them, which each step of the halo would otherwise pay.
  const qreal dpr = devicePixelRatioF();
  const QString look = QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(halo)
                           .arg(unread_ > 0 ? support_chat::badgeText(unread_) : QString())
                           .arg(hasFocus())
                           .arg(dpr)
                           .arg(width());
  auto it = pictures_.constFind(look);
  if (it == pictures_.constEnd()) {
    if (pictures_.size() > 32) pictures_.clear();
    QPixmap picture(QSize(qCeil(width() * dpr), qCeil(height() * dpr)));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter q(&picture);
    draw(q, halo, 1.0);
    q.end();
    it = pictures_.insert(look, picture);
  }
  p.drawPixmap(0, 0, *it);
}

void SupportChatButton::draw(QPainter& p, double halo, double scale) const {
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);

  if (halo > 0) {
    const qreal r = halo * scale;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(79, 70, 229, 56));
    p.drawEllipse(centre, r, r);
  }

  const qreal r = kDiameter / 2.0 * scale;
  QLinearGradient gradient(centre - QPointF(r, r), centre + QPointF(r, r));
  gradient.setColorAt(0, colours::indigo600);
  gradient.setColorAt(1, colours::violet600);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawEllipse(centre, r, r);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawEllipse(centre, r - 4, r - 4);
  }
  const int glyph = qRound(26 * scale);
  p.drawPixmap(QPointF(centre.x() - glyph / 2.0, centre.y() - glyph / 2.0),
               ui::iconPixmap(QStringLiteral("chat"), Qt::white, glyph, devicePixelRatioF()));

  if (unread_ > 0) {
    const QString label = support_chat::badgeText(unread_);
    QFont f = ui::fontPx(11, QFont::Bold);
    p.setFont(f);
    const int textWidth = QFontMetrics(f).horizontalAdvance(label);
    const qreal h = 22;
    const qreal w = qMax(h, textWidth + 12.0);
    // Over the circle's top-right corner.
    const QRectF badge(centre.x() + kDiameter / 2.0 - w + 6, centre.y() - kDiameter / 2.0 - 4, w, h);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(colours::red500);
    p.drawRoundedRect(badge, h / 2, h / 2);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, label);
  }
}

// --- Placement in the frame ----------------------------------------------------------------

void SupportChatButton::placeInCorner(QWidget* frame, QStackedWidget* content) {
  frame_ = frame;
  content_ = content;
  frame->installEventFilter(this);
  connect(content, &QStackedWidget::currentChanged, this, [this] {
    watchPage(content_ ? content_->currentWidget() : nullptr);
    schedulePlace();
  });
  watchPage(content->currentWidget());
  place();
  show();
}

void SupportChatButton::watchPage(QWidget* page) {
  if (watchedPage_ == page) return;
  if (watchedPage_) watchedPage_->removeEventFilter(this);
  watchedPage_ = page;
  if (page) page->installEventFilter(this);
}

void SupportChatButton::schedulePlace() {
  if (placeScheduled_) return;
  placeScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    placeScheduled_ = false;
    place();
  });
}

bool SupportChatButton::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
      if (watched == frame_ || watched == watchedPage_) schedulePlace();
      break;
    default:
      break;
  }
  return QAbstractButton::eventFilter(watched, event);
}

void SupportChatButton::place() {
  if (!frame_) return;
  const QSize s = size();
  int x = frame_->width() - kEdge - s.width() + kMargin;
  int bottom = frame_->height() - kEdge + kMargin;
  QRect mine(x, bottom - s.height(), s.width(), s.height());

  // A floating button of the page shown: a visible button child of the page that the page's
  // layout does not place. While one lies where the support button would stand, it stands above.
  QList<QRect> floating;
  if (QWidget* page = content_ ? content_->currentWidget() : nullptr) {
    const QLayout* layout = page->layout();
    for (QObject* o : page->children()) {
      auto* b = qobject_cast<QAbstractButton*>(o);
      if (!b || b->isHidden() || (layout && layout->indexOf(b) >= 0)) continue;
      floating.append(QRect(b->mapTo(frame_, QPoint(0, 0)), b->size()));
    }
  }
  // The circle itself (without the room for the badge and halo) keeps clear of them.
  for (bool moved = true; moved;) {
    moved = false;
    const QRect circle = mine.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    for (const QRect& r : floating) {
      if (!r.adjusted(-kGap, -kGap, kGap, kGap).intersects(circle)) continue;
      mine.moveBottom(r.top() - kGap + kMargin - 1);
      moved = true;
    }
  }
  bottom = mine.bottom() + 1;
  mine.moveBottom(bottom - 1);
  setGeometry(mine);
  raise();
}
