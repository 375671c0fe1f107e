/*
 * Paints a red pill holding an icon and a text, and keeps it on an overlay for a limited time. The
 * widget is larger than the pill: its layout margins leave room for the shadow, and painting and
 * placement both allow for that same margin. A single-shot timer ends the badge's stay.
 */
#include "ui/no_internet_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "ui/icons.h"
#include "ui/overlay.h"
#include "ui/painting.h"

namespace ui {

namespace {

constexpr qreal kBlur = 8;
const QPointF kOffset(0, 4);

class NoInternetBadge : public QWidget {
public:
  NoInternetBadge() {
    setObjectName(QStringLiteral("noInternetBadge"));
    // Half the blur (4) plus the offset (4) makes m 8, so the side margins are 22.
    const int m = shadowExtent(kBlur, kOffset);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(m + 14, m + 10, m + 14, m + 10);
    layout->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(iconPixmap(QStringLiteral("wifi_off"), Qt::white, 16));
    icon->setFixedSize(16, 16);
    auto* text = new QLabel(QStringLiteral("No Internet"), this);
    text->setObjectName(QStringLiteral("noInternetText"));
    text->setTextFormat(Qt::PlainText);
    QFont f = text->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    layout->addWidget(icon);
    layout->addWidget(text);
  }
  // The space the shadow takes around the pill.
  static int margin() { return shadowExtent(kBlur, kOffset); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = margin();
    const QRectF pill = QRectF(rect()).adjusted(m, m, -m, -m);
    paintBoxShadow(p, pill, 10, QColor(0, 0, 0, 66), kBlur, kOffset);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFFE11D48));
    p.drawRoundedRect(pill, 10, 10);
  }
};

}  // namespace

QWidget* showNoInternetBadge(Overlay& overlay) {
  auto* badge = new NoInternetBadge();
  overlay.insert(badge, [](const QRect& area, QWidget* entry) {
    const QSize s = entry->sizeHint();
    const int m = NoInternetBadge::margin();
    // right() is the last column inside, hence the + 1. In an area from 0 to 999, a widget 150
    // wide starts at 838 and its pill ends at 980.
    return QRect(area.right() + 1 - 20 - s.width() + m, area.top() + 70 - m, s.width(),
                 s.height());
  });
  QPointer<Overlay> where(&overlay);
  QPointer<QWidget> which(badge);
  // As the context object, the badge cancels the timer when destroyed; the guarded pointer covers
  // an overlay that goes first.
  QTimer::singleShot(kNoInternetBadgeMs, badge, [where, which] {
    if (where && which) where->remove(which);
  });
  return badge;
}

}  // namespace ui
