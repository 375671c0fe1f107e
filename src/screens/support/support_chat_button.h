#pragma once
// The floating support button of the dashboard frame: a round indigo-to-violet button with a chat
// glyph that opens the support chat. While support messages are unread it shows their number in a
// red badge ("99+" from 100) and a faint halo breathes behind it. The count is read once the
// button has first been painted (or `kCountWithoutPaint` ms after it was first shown, when no
// paint comes), every `refreshInterval` from then on for as long as it lives, and after the chat
// closes; never twice at once (a turn of the timer while a count is on its way is skipped).
//
// placeInCorner() keeps it in the frame's bottom-right corner; when the page shown in the frame's
// content area has a floating button of its own in that corner (a button child of the page that
// its layout does not place), the support button stands above it instead of covering it.
//
// objectName "supportChatButton"; its text (read by assistive technology) is "Support Chat",
// followed by the unread count when there is one.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "ui/floating_room.h"

class QPainter;
class QStackedWidget;
class QVariantAnimation;

namespace support_chat {
// The badge's text: the count, or "99+" from 100.
QString badgeText(qint64 count);

// The halo behind the button while messages are unread: it grows to 1.08 of its 62 pixels and
// back, 1.4 s each way with an ease-in-out curve. It is drawn only when its radius has moved by
// half a pixel, about four times a second, rather than at every frame of the screen: a halo that
// faint shows no finer steps, and the window's thread sleeps in between.
namespace halo {
inline constexpr qint64 kCycleMs = 2800;
// The radius `ms` after the halo began (at the button's rest size), to the half pixel.
double radiusAt(qint64 ms);
// The first moment after `ms` at which radiusAt() answers otherwise.
qint64 nextChangeAfter(qint64 ms);
}  // namespace halo
}  // namespace support_chat

class SupportChatButton : public QAbstractButton {
  Q_OBJECT
public:
  static inline std::chrono::milliseconds refreshInterval{std::chrono::seconds(30)};
  // The count is read after the button's first paint: the session is known by then (the
  // dashboard, and this button with it, is made while start-up still reads the stored session),
  // and the frame is on the screen first. Shown and not painted, it is read after this long.
  static constexpr int kCountWithoutPaint = 300;
  // The circle's diameter and the room around it for the badge and the halo.
  static constexpr int kDiameter = ui::floating::kChatButton;
  static constexpr int kMargin = 10;
  // Space between the button and the frame's edges, and above a page's floating button.
  // (The lists under them leave room for the stack by the same figures: ui/floating_room.h.)
  static constexpr int kEdge = ui::floating::kEdge;
  static constexpr int kGap = ui::floating::kGap;

  explicit SupportChatButton(QWidget* parent = nullptr);
  ~SupportChatButton() override;

  qint64 unreadCount() const { return unread_; }
  // Whether the halo moves: while messages are unread and the button is shown.
  bool haloRunning() const;
  QTimer& refreshTimer() { return refreshTimer_; }

  // Asks the server for the unread count and shows it; while a count is on its way, asks again
  // once it has arrived.
  QCoro::Task<> refreshUnread();
  bool isRefreshing() const { return refreshing_; }
  // Opens the chat and, once it has closed, reads the count again.
  QCoro::Task<> open();

  // Keeps the button in `frame`'s bottom-right corner (the button must be a child of `frame`),
  // above any floating button of the page `content` shows.
  void placeInCorner(QWidget* frame, QStackedWidget* content);
  // Places it now.
  void place();

  QSize sizeHint() const override;

Q_SIGNALS:
  void unreadChanged(qint64 count);
  void chatClosed();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void setUnread(qint64 count);
  // Starts or stops the halo as the count and the button's being shown say.
  void followHalo();
  // Draws the halo's next step, and waits for the one after.
  void stepHalo();
  // Where the halo is drawn, at its largest.
  QRect haloRect() const;
  // Draws the button with a halo of radius `halo` (0: none) at `scale` of its size.
  void draw(QPainter& painter, double halo, double scale) const;
  void animatePress(double to);
  void watchPage(QWidget* page);
  void schedulePlace();

  qint64 unread_ = 0;
  QTimer refreshTimer_;
  QHash<QString, QPixmap> pictures_;  // the button at rest, by look
  QTimer halo_;           // the halo's next step
  QElapsedTimer haloClock_;  // since the halo began
  QVariantAnimation* press_ = nullptr;
  double pressScale_ = 1.0;
  bool opening_ = false;
  bool refreshing_ = false;
  bool refreshAgain_ = false;
  QPointer<QWidget> frame_;
  QPointer<QStackedWidget> content_;
  QPointer<QWidget> watchedPage_;
  bool placeScheduled_ = false;
};
