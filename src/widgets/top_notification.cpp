/*
 * Shows a coloured error banner that slides in over the page area, waits and slides back out.
 * showTopNotification inserts a TopBanner into the navigator's overlay together with a placement
 * function, then starts it. From then on the banner changes its slide progress t_ and asks the
 * overlay to lay out again; the placement function turns t_ into a position through slideOffset.
 * The display timer, a click on the card and the cross all end in dismiss, which acts once and
 * calls the removal callback when the slide back is over.
 */
#include "widgets/top_notification.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>
#include <memory>

#include "ui/app_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/painting.h"

namespace {

// The two shadows of the card.
constexpr qreal kGlowBlur = 18;
const QPointF kGlowOffset(0, 8);
constexpr qreal kDropBlur = 6;
const QPointF kDropOffset(0, 2);
constexpr int kBannerRadius = 12;
constexpr int kSideGap = 12;  // between the card and the page area's sides
constexpr int kTopGap = 10;   // between the top inset and the card
constexpr int kTopInset = 0;  // desktop windows have no inset at the top

// Room left around the card for its shadows, taken from the glow, whose blur and offset both
// exceed those of the drop shadow. The layout margins, painting, click test and placement all use
// this value and have to agree.
int shadowMargin() { return ui::shadowExtent(kGlowBlur, kGlowOffset); }

// Sets a font size given in (possibly fractional) pixels.
void setPixelSizeF(QFont& font, qreal px, const QWidget* widget) {
  // Points are used because QFont::setPixelSize takes whole pixels only: 12.5 px at 96 dpi become
  // 12.5 * 72 / 96 = 9.375 pt. A dpi of zero or less counts as 96.
  const qreal dpi = widget->logicalDpiY() > 0 ? widget->logicalDpiY() : 96;
  font.setPointSizeF(px * 72.0 / dpi);
}

class CloseCross : public QAbstractButton {
public:
  explicit CloseCross(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("topNotificationClose"));
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button as the pointer enters and leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 40));
      p.drawEllipse(rect());
    }
    p.drawPixmap((width() - 18) / 2, (height() - 18) / 2,
                 ui::iconPixmap(QStringLiteral("close"), Qt::white, 18));
  }
};

class TopBanner : public QWidget {
public:
  TopBanner(const QString& title, const QString& message, NotificationType type,
            TopNotificationTiming timing, std::function<void()> remove)
      : type_(type), timing_(timing), remove_(std::move(remove)) {
    setObjectName(QStringLiteral("topNotification"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    const int m = shadowMargin();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(m + 14, m + 12, m + 14, m + 12);
    row->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setPixmap(ui::iconPixmap(notificationIcon(type), Qt::white, 22));
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("topNotificationTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setText(title);
    QFont tf = titleLabel->font();
    setPixelSizeF(tf, 14, this);
    tf.setWeight(QFont::ExtraBold);
    titleLabel->setFont(tf);
    titleLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    texts->addWidget(titleLabel);
    auto* messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("topNotificationMessage"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    messageLabel->setText(message);
    QFont mf = messageLabel->font();
    setPixelSizeF(mf, 12.5, this);
    mf.setWeight(QFont::Medium);
    messageLabel->setFont(mf);
    messageLabel->setStyleSheet(
        QStringLiteral("color: rgba(255, 255, 255, 237); background: transparent;"));
    // A blank message is hidden rather than left empty, so the layout gives it neither height nor
    // spacing.
    messageLabel->setVisible(!message.trimmed().isEmpty());
    texts->addWidget(messageLabel);
    row->addLayout(texts, 1);

    auto* cross = new CloseCross(this);
    QObject::connect(cross, &QAbstractButton::clicked, this, [this] { dismiss(); });
    row->addWidget(cross, 0, Qt::AlignTop);
  }

  // How far a banner of that height (its shadow included) stands above its place now, in
  // pixels (0 when fully shown): 1.2 times its height when hidden, along an ease-out-cubic curve.
  int slideOffset(int height) const {
    // Halfway, at t_ = 0.5, the curve gives 1 - 0.125 = 0.875, so a banner 100 pixels high gets
    // -0.125 * 1.2 * 100 = -15.
    const qreal shown = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t_);
    return qRound(-(1.0 - shown) * 1.2 * height);
  }

  // Slides in and starts the display timer (from this moment, the slide included).
  void start(ui::Overlay* overlay) {
    overlay_ = overlay;
    animateTo(1.0, timing_.slideMs, nullptr);
    // The banner is the timer's context, so the timer cannot fire after it is destroyed. After an
    // earlier click the call finds dismissing_ set and returns.
    QTimer::singleShot(timing_.displayMs, this, [this] { dismiss(); });
  }

  // Slides back up from where the banner stands and removes it; once only.
  void dismiss() {
    if (dismissing_) return;
    dismissing_ = true;
    // The way back takes time in proportion to the progress made: with 350 ms and t_ = 0.5 it
    // lasts 175 ms. At t_ = 0 the duration is 0 and remove_ runs before dismiss returns.
    animateTo(0.0, int(timing_.slideMs * t_), [this] {
      if (remove_) remove_();
    });
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = shadowMargin();
    const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);
    QColor glow = notificationColor(type_);
    glow.setAlphaF(0.35);
    ui::paintBoxShadow(p, card, kBannerRadius, glow, kGlowBlur, kGlowOffset);
    ui::paintBoxShadow(p, card, kBannerRadius, QColor(0, 0, 0, 20), kDropBlur, kDropOffset);
    p.setPen(Qt::NoPen);
    p.setBrush(notificationColor(type_));
    p.drawRoundedRect(card, kBannerRadius, kBannerRadius);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    const int m = shadowMargin();
    // The widget is larger than the visible card by the shadow margin; a release in that margin is
    // accepted but does not dismiss.
    if (rect().adjusted(m, m, -m, -m).contains(e->position().toPoint())) dismiss();
  }

private:
  // Moves t_ evenly from its current value to the target, so a dismissal during the slide in
  // starts from where the banner stands. The easing is left to slideOffset. An animation stopped
  // midway does not emit finished, so done runs only when the target is reached.
  void animateTo(qreal target, int durationMs, std::function<void()> done) {
    if (anim_) {
      anim_->stop();
      anim_->deleteLater();
    }
    if (durationMs <= 0) {
      t_ = target;
      relayout();
      if (done) done();
      return;
    }
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(t_);
    anim_->setEndValue(target);
    anim_->setDuration(durationMs);
    QObject::connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toReal();
      relayout();
    });
    if (done) QObject::connect(anim_, &QVariantAnimation::finished, this, std::move(done));
    anim_->start();
  }
  void relayout() {
    if (overlay_) overlay_->relayout();
  }

  NotificationType type_;
  TopNotificationTiming timing_;
  std::function<void()> remove_;
  QPointer<ui::Overlay> overlay_;
  QPointer<QVariantAnimation> anim_;
  qreal t_ = 0;  // the slide's linear progress, 0 = hidden above, 1 = in place
  bool dismissing_ = false;
};

}  // namespace

QString notificationIcon(NotificationType type) {
  switch (type) {
    case NotificationType::success: return QStringLiteral("check_circle");
    case NotificationType::error: return QStringLiteral("error");
    case NotificationType::warning: return QStringLiteral("warning");
    case NotificationType::info: return QStringLiteral("info");
  }
  return QStringLiteral("info");
}

QColor notificationColor(NotificationType type) {
  switch (type) {
    case NotificationType::success: return QColor::fromRgba(0xFF059669);
    case NotificationType::error: return QColor::fromRgba(0xFFDC2626);
    case NotificationType::warning: return QColor::fromRgba(0xFFD97706);
    case NotificationType::info: return QColor::fromRgba(0xFF2563EB);
  }
  return QColor::fromRgba(0xFF2563EB);
}

void showTopNotification(QWidget* context, const QString& message, const QString& title,
                         TopNotificationTiming timing) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav || !nav->overlay()) return;
  ui::Overlay* overlay = nav->overlay();

  // Removes the banner the first time it is called, and does nothing afterwards.
  auto removed = std::make_shared<bool>(false);
  // The callback must exist before the banner it removes, so it shares a slot that is filled after
  // construction. The QPointers turn null if the banner or the overlay is destroyed first, and the
  // removal is then skipped.
  auto banner = std::make_shared<QPointer<QWidget>>();
  QPointer<ui::Overlay> where(overlay);
  auto safeRemove = [removed, banner, where] {
    if (*removed) return;
    *removed = true;
    if (where && *banner) where->remove(*banner);
  };
  auto* widget = new TopBanner(title, message, NotificationType::error, timing, safeRemove);
  *banner = widget;
  overlay->insert(widget, [](const QRect& area, QWidget* entry) {
    auto* b = static_cast<TopBanner*>(entry);
    const int m = shadowMargin();
    // In an area 400 pixels wide the card gets 400 - 24 = 376 and the widget 2 * m more. The
    // margin is then subtracted from left and top, so that the card and not its shadow keeps the
    // gaps. The width comes first because wrapped labels make the height depend on it.
    const int w = qMax(0, area.width() - 2 * kSideGap) + 2 * m;
    const int h = b->hasHeightForWidth() ? b->heightForWidth(w) : b->sizeHint().height();
    return QRect(area.left() + kSideGap - m,
                 area.top() + kTopInset + kTopGap - m + b->slideOffset(h), w, h);
  });
  // Comes after the insertion, so that the overlay already holds the banner, with t_ still 0, when
  // the slide asks for a new layout.
  widget->start(overlay);
}
