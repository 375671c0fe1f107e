#pragma once
// The navigator: a stack of routes drawn inside the window below the title bar.
//
// Every page, dialog, bottom sheet, popup menu and progress overlay of the program is a route
// of the one application-wide navigator (appNavigatorKey, ui/app_keys.h). Nothing opens a
// window of its own, so the title bar stays uncovered and the keyboard shortcuts work while
// anything is open.
//
// Routes
//   PageRoute      fills the page area; pages below it are hidden but stay alive.
//   DialogRoute    a card centred over a dimmed barrier; barrier click and Escape dismiss it
//                  when DialogOptions::barrierDismissible is true.
//   SheetRoute     a bottom sheet that slides up over a dimmed barrier; barrier click, Escape
//                  and dragging the sheet down dismiss it (SheetOptions).
//   MenuRoute      a popup menu at an anchor rectangle; answers the chosen entry's value.
//   ProgressRoute  a white spinner in the centre on a transparent barrier; not dismissible.
//
// Results
//   push() returns a QCoro::Task<QVariant> that completes exactly once:
//     - with `result` when the route is closed by pop(result) / close(route, result);
//     - with an empty QVariant when it is dismissed (barrier, Escape, drag) or removed by
//       popUntilFirst() / replaceAll(), or when the navigator itself is destroyed.
//   The task resumes its awaiter from the event loop, after the call that closed the route has
//   returned; a discarded task is fine (the route still works, its result is dropped).
//   The route's widgets are deleted (deleteLater) when it closes: a coroutine that awaits a
//   route keeps a QPointer to its own page and checks it after the co_await.
//
// Making routes (the page or content widget is handed over; the navigator owns it):
//
//   auto showing = nav->pushPage(new CustomerFormScreen(...));        // a page
//   auto showing = nav->showDialog(content, {.maxWidth = 360});       // a dialog
//   auto showing = nav->showSheet(content);                           // a sheet
//   auto showing = nav->showMenu(entries, anchorRectInNavigator);     // a menu
//   const QVariant result = co_await showing;
//   nav->showProgress();                                   // not awaited; close it later
//   or, for full control: nav->push(std::make_unique<DialogRoute>(content, options)).
//
// Closing from inside a route (bound to the route a widget sits in, see also the close
// actions in ui/screen_helpers.h):
//
//   Navigator::closeRouteOf(this, true);   // a page or dialog closes itself with `true`
//   Navigator::closeRouteOf(this);         // ... with no result
//
// Tests: nav->top() is the route on top (top()->kind(), top()->content(), top()->name());
// nav->dismissTop() dismisses it the way a barrier click does; nav->depth() counts routes;
// the routesChanged() signal fires after every change of the stack.
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace ui {

class Navigator;
class Overlay;

namespace detail {
struct RouteCompletion {
  bool done = false;
  QVariant result;
  std::coroutine_handle<> waiter;
};
struct RouteAwaiter {
  std::shared_ptr<RouteCompletion> completion;
  bool await_ready() const noexcept { return completion->done; }
  void await_suspend(std::coroutine_handle<> h) noexcept { completion->waiter = h; }
  QVariant await_resume() const { return completion->result; }
};
}  // namespace detail

class Route : public QObject {
  Q_OBJECT
public:
  enum class Kind { Page, Dialog, Sheet, Menu, Progress };
  ~Route() override;

  Kind kind() const { return kind_; }
  // The widget the route shows: the page, the dialog's or sheet's content, the menu panel,
  // the spinner. Deleted when the route closes.
  QWidget* content() const { return content_; }
  // The widget inside the navigator that holds the content (the page itself for a page).
  QWidget* host() const { return host_; }
  Navigator* navigator() const { return navigator_; }
  // On the navigator's stack (pushed and not yet closed).
  bool isActive() const { return active_; }
  // Whether this route is the one on top of its navigator.
  bool isCurrent() const;

  // A click on the barrier and the Escape key close the route (with no result) when true.
  bool barrierDismissible() const { return barrierDismissible_; }
  void setBarrierDismissible(bool on) { barrierDismissible_ = on; }
  // Asked by Navigator::maybePop() and by barrier/Escape dismissal; returning false refuses.
  // Not asked by pop(), close(), popUntilFirst() or replaceAll().
  void setCanPop(std::function<bool()> canPop) { canPop_ = std::move(canPop); }
  bool canPop() const { return !canPop_ || canPop_(); }

  // A name for logs and tests ("help_menu", "about_dialog").
  QString name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  // Closes this route with the result; does nothing when it is not active.
  void close(const QVariant& result = {});

protected:
  Route(Kind kind, QWidget* content);
  // Builds the widget that the navigator shows for this route; called once by push.
  virtual QWidget* createHost(QWidget* navigatorWidget) = 0;
  // Called after the host was shown on top (animations).
  virtual void didPush() {}
  // Called when the route is dismissed by its barrier, Escape or a drag.
  void dismiss();
  // For routes that build their own content.
  void setContent(QWidget* content) { content_ = content; }

private:
  friend class Navigator;
  Kind kind_;
  QPointer<QWidget> content_;
  QPointer<QWidget> host_;
  Navigator* navigator_ = nullptr;
  bool active_ = false;
  bool barrierDismissible_ = false;
  std::function<bool()> canPop_;
  QString name_;
  QPointer<QWidget> focusBefore_;
  std::shared_ptr<detail::RouteCompletion> completion_ = std::make_shared<detail::RouteCompletion>();
};

// A page: fills the page area; routes below it are hidden while it is shown.
class PageRoute : public Route {
  Q_OBJECT
public:
  explicit PageRoute(QWidget* page);

protected:
  QWidget* createHost(QWidget* navigatorWidget) override;
};

// The look of modal routes: a barrier over the routes below and the content placed on it.
class ModalRoute : public Route {
  Q_OBJECT
public:
  QColor barrierColor() const { return barrierColor_; }
  // Where the content (or its decoration) goes inside an area of this size.
  virtual QRect contentGeometry(const QSize& area) const = 0;
  // The widget placed at contentGeometry (the content or a card around it).
  QWidget* frame() const { return frame_; }
  // Paints what lies between the barrier and the frame (shadows).
  virtual void paintBehindFrame(QPainter& painter, const QRect& frameRect) const;

protected:
  ModalRoute(Kind kind, QWidget* content, QColor barrierColor);
  QWidget* createHost(QWidget* navigatorWidget) override;
  // Wraps the content in its decoration; the default places the content as it is.
  virtual QWidget* makeFrame(QWidget* host);
  void relayout();

private:
  friend class ModalHost;
  QColor barrierColor_;
  QPointer<QWidget> frame_;
};

struct DialogOptions {
  bool barrierDismissible = true;
  // At most this wide (0: as wide as the content asks, within the insets).
  int maxWidth = 0;
  // Space kept free between the dialog and the page area's edges.
  QMargins insets{40, 24, 40, 24};
  // The card around the content; a transparent background leaves the look to the content.
  QColor background = Qt::white;
  int radius = 16;
  QColor barrierColor = QColor(0, 0, 0, 138);
};

class DialogRoute : public ModalRoute {
  Q_OBJECT
public:
  DialogRoute(QWidget* content, DialogOptions options = {});
  QRect contentGeometry(const QSize& area) const override;
  void paintBehindFrame(QPainter& painter, const QRect& frameRect) const override;

protected:
  QWidget* makeFrame(QWidget* host) override;

private:
  DialogOptions options_;
};

struct SheetOptions {
  bool isDismissible = true;  // barrier click and Escape
  bool enableDrag = true;     // dragging the sheet down dismisses it
  int maxWidth = 0;           // 0: the full width of the page area
  // At most this part of the page area's height.
  double maxHeightFactor = 0.9;
  // The sheet's background with its two upper corners rounded; transparent leaves the look
  // to the content.
  QColor background = Qt::white;
  int topRadius = 16;
  QColor barrierColor = QColor(0, 0, 0, 138);
};

class SheetRoute : public ModalRoute {
  Q_OBJECT
public:
  SheetRoute(QWidget* content, SheetOptions options = {});
  QRect contentGeometry(const QSize& area) const override;
  // 0 while the sheet rests in place, up to 1 while it is dragged down by its full height.
  double dragOffset() const { return dragOffset_; }

protected:
  QWidget* makeFrame(QWidget* host) override;
  void didPush() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  SheetOptions options_;
  double slide_ = 1.0;  // 1: fully shown
  double dragOffset_ = 0;
  bool dragging_ = false;
  int dragStartY_ = 0;
};

// One entry of a popup menu.
struct MenuEntry {
  QVariant value;    // what the menu answers when the entry is chosen
  QString label;
  QString icon;      // a glyph name of ui/icons.h, or empty
  QString keyHint;   // a key combination shown as a small grey chip, or empty
  bool divider = false;  // a thin separator line instead of an entry

  static MenuEntry separator() {
    MenuEntry e;
    e.divider = true;
    return e;
  }
};

class MenuRoute : public ModalRoute {
  Q_OBJECT
public:
  // `anchor`: the rectangle (in the navigator's coordinates) the menu opens from; it may lie
  // partly outside the navigator, as the title bar's buttons do. The menu's top-left goes to the
  // anchor's top-left, moved inside the page area with 8 pixels to spare.
  MenuRoute(const QList<MenuEntry>& entries, const QRect& anchor);
  QRect contentGeometry(const QSize& area) const override;
  void paintBehindFrame(QPainter& painter, const QRect& frameRect) const override;

protected:
  // The first entry takes the keyboard: the arrow keys move through the entries at once.
  void didPush() override;

private:
  QRect anchor_;
};

// A white spinner in the centre of the page area on a transparent barrier; a click outside it
// does nothing and Escape does not close it.
class ProgressRoute : public ModalRoute {
  Q_OBJECT
public:
  ProgressRoute();
  QRect contentGeometry(const QSize& area) const override;
};

class Navigator : public QWidget {
  Q_OBJECT
public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator that holds `widget` (walking up its parents), or null.
  static Navigator* of(const QWidget* widget);
  // Closes the route that holds `widget` with the result. Does nothing when `widget` lies in
  // no route.
  static void closeRouteOf(const QWidget* widget, const QVariant& result = {});

  // Shows the route on top and waits until it closes (see the top of this file).
  QCoro::Task<QVariant> push(std::unique_ptr<Route> route);
  QCoro::Task<QVariant> pushPage(QWidget* page);
  QCoro::Task<QVariant> showDialog(QWidget* content, DialogOptions options = {});
  QCoro::Task<QVariant> showSheet(QWidget* content, SheetOptions options = {});
  QCoro::Task<QVariant> showMenu(const QList<MenuEntry>& entries, const QRect& anchor);
  QCoro::Task<QVariant> showProgress();

  // Closes the top route with the result. The first route is never popped (returns false).
  bool pop(const QVariant& result = {});
  // Closes the top route only when it allows it (Route::canPop) and it is not the first.
  bool maybePop(const QVariant& result = {});
  // Closes the given route with the result, wherever it lies in the stack.
  void close(Route* route, const QVariant& result = {});
  // Closes every route above the first one (pages, dialogs, menus), each with no result.
  void popUntilFirst();
  // Closes every route (each with no result) and shows `route` as the only one.
  QCoro::Task<QVariant> replaceAll(std::unique_ptr<Route> route);
  // Dismisses the top route the way a barrier click does (only when it is dismissible).
  bool dismissTop();
  // What Esc does: dismisses the top route as dismissTop() does, or leaves the page on top
  // through its Back control (a shown button read as "Back"), as a click on it does: a page pushed
  // over another, and the first page while it shows a Back of its own (the dashboard frame with a
  // module page in it).
  bool escapeTop();

  Route* top() const;
  int depth() const { return int(routes_.size()); }
  QList<Route*> routes() const;
  // The route that holds `widget`, or null.
  Route* routeOf(const QWidget* widget) const;
  // Whether `route` is the one on top.
  bool isCurrent(const Route* route) const { return route && top() == route; }

  // The layer above every route (banners, badges, snack bars).
  Overlay* overlay() const { return overlay_; }

  // Whether `child` (a route's host) lies under a dialog, sheet or menu: assistive technology
  // does not list it while the overlay is open, as Tab does not reach it.
  bool isCoveredByModal(const QWidget* child) const;

Q_SIGNALS:
  // After every change of the stack (push, close).
  void routesChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void install(std::unique_ptr<Route> route);
  void remove(Route* route, const QVariant& result, bool restoreFocus = true);
  void updateStacking();
  void scheduleResume(const std::shared_ptr<detail::RouteCompletion>& completion);
  // The keyboard to the first control of the top route (its heading when it has no control).
  void focusTopControl();
  void onFocusChanged(QWidget* old, QWidget* now);
  void resumePending();
  // The control that opened a closed route is off for now (still busy with what the route was
  // for, as "Scan CNIC" while its photo is read): it takes the keyboard back as soon as it is on
  // again, unless the keyboard has moved on from where the navigator put it meanwhile.
  void awaitOpener(QWidget* opener);
  void dropOpener();

  std::vector<std::unique_ptr<Route>> routes_;
  Overlay* overlay_ = nullptr;
  std::vector<std::shared_ptr<detail::RouteCompletion>> pendingResume_;
  bool resumeScheduled_ = false;
  bool closing_ = false;
  // A control turned off while it had the keyboard, and the control Qt gave the keyboard to then:
  // a route opened meanwhile counts the first as its opener.
  QPointer<QWidget> turnedOff_;
  QPointer<QWidget> turnedOffSuccessor_;
  // The opener waited for (awaitOpener) and where the keyboard is kept until then.
  QPointer<QWidget> opener_;
  QPointer<QWidget> openerPlaceholder_;
};

}  // namespace ui
