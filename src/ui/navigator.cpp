#include "ui/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "theme/theme_service.h"
#include "ui/accessible_widgets.h"
#include "ui/icons.h"
#include "ui/overlay.h"
#include "ui/page_focus.h"
#include "ui/painting.h"
#include "ui/spinner.h"

namespace ui {

namespace {

// The Back control of a page: the first shown, enabled button read as "Back" (the app bar's
// arrow, a settings page's back tile, a header's own).
QAbstractButton* backControlOf(QWidget* page) {
  for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
    const QString name = b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
    if (b->isVisible() && b->isEnabled() && name == QLatin1String("Back")) return b;
  }
  return nullptr;
}

bool focusable(QWidget* w, QWidget* within) {
  return w && within->isAncestorOf(w) && w->isVisibleTo(within) && w->isEnabled() &&
         (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// A widget that paints a rounded background behind its one child.
class CardFrame : public QWidget {
public:
  CardFrame(QWidget* parent, QColor background, int radius, bool topOnly)
      : QWidget(parent), background_(background), radius_(radius), topOnly_(topOnly) {}

protected:
  void paintEvent(QPaintEvent*) override {
    if (background_.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    if (!topOnly_) {
      p.drawRoundedRect(QRectF(rect()), radius_, radius_);
      return;
    }
    QPainterPath path;
    const QRectF r(rect());
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius_);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius_, 2 * radius_), 180, -90);
    path.lineTo(r.right() - radius_, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius_, r.top(), 2 * radius_, 2 * radius_), 90, -90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    p.drawPath(path);
  }

private:
  QColor background_;
  int radius_;
  bool topOnly_;
};

}  // namespace

// The host of a modal route: the barrier over the routes below, with the route's frame on it.
class ModalHost : public QWidget {
public:
  ModalHost(ModalRoute* route, QWidget* parent) : QWidget(parent), route_(route) {
    setFocusPolicy(Qt::ClickFocus);
  }
  const ModalRoute* route() const { return route_; }

protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) route_->relayout();
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (route_->barrierColor().alpha() > 0) p.fillRect(rect(), route_->barrierColor());
    if (QWidget* f = route_->frame()) route_->paintBehindFrame(p, f->geometry());
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    route_->relayout();
  }
  void mousePressEvent(QMouseEvent* e) override {
    pressedOutside_ = outside(e->position().toPoint());
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    const bool dismiss = pressedOutside_ && outside(e->position().toPoint());
    pressedOutside_ = false;
    if (dismiss) route_->dismiss();
  }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
      e->accept();
      route_->dismiss();
      return;
    }
    QWidget::keyPressEvent(e);
  }
  // Tab and Shift+Tab go round the controls of this route only.
  bool focusNextPrevChild(bool next) override {
    QWidget* start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start)) start = this;
    QWidget* w = start;
    for (int guard = 0; guard < 100000; ++guard) {
      w = next ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == start) break;
      if (focusable(w, this)) {
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return true;
  }

private:
  bool outside(const QPoint& pos) const {
    QWidget* f = route_->frame();
    return !f || !f->geometry().contains(pos);
  }
  ModalRoute* route_;
  bool pressedOutside_ = false;
};

// ---- Assistive technology -----------------------------------------------------------------

namespace {

// The name read for an overlay: the content's own name or title, else the first text it shows
// (a dialog's or sheet's heading comes first).
QString overlayTitle(const QWidget* host) {
  for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (!w->windowTitle().isEmpty()) return w->windowTitle();
    for (const QLabel* l : w->findChildren<QLabel*>()) {
      if (l->isVisibleTo(host) && !l->text().trimmed().isEmpty()) return l->text().trimmed();
    }
  }
  return QStringLiteral("Dialog");
}

// A dialog or sheet is read as a dialog with its title, a menu as a menu.
class ModalHostAccessible : public QAccessibleWidget {
public:
  explicit ModalHostAccessible(ModalHost* w)
      : QAccessibleWidget(w, w->route()->kind() == Route::Kind::Menu ? QAccessible::PopupMenu : QAccessible::Dialog) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return overlayTitle(widget());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.modal = true;
    return s;
  }
};

// The navigator lists its routes' hosts and the overlay entries, leaving out what an open
// dialog, sheet or menu covers.
class NavigatorAccessible : public QAccessibleWidget {
public:
  explicit NavigatorAccessible(Navigator* n) : QAccessibleWidget(n, QAccessible::Client) {}
  int childCount() const override { return int(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> list = shown();
    if (index < 0 || index >= list.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object()) return -1;
    return int(shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

private:
  QList<QWidget*> shown() const {
    auto* nav = static_cast<Navigator*>(widget());
    QList<QWidget*> out;
    for (QObject* o : nav->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && !w->isWindow() && !nav->isCoveredByModal(w)) out << w;
    }
    return out;
  }
};

// An entry of a menu: a menu item under its label, which Press chooses.
class MenuItemAccessible : public QAccessibleWidget {
public:
  explicit MenuItemAccessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::MenuItem) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QAbstractButton*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return QStringList{pressAction()} << QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (widget()->isEnabled()) static_cast<QAbstractButton*>(widget())->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* navigatorAccessibleFactory(const QString& key, QObject* object);

}  // namespace

bool Navigator::isCoveredByModal(const QWidget* child) const {
  qsizetype topModal = -1;
  for (qsizetype i = qsizetype(routes_.size()) - 1; i >= 0; --i) {
    if (routes_[size_t(i)]->kind() != Route::Kind::Page) {
      topModal = i;
      break;
    }
  }
  if (topModal < 0) return false;
  for (qsizetype i = 0; i < topModal; ++i) {
    if (routes_[size_t(i)]->host() == child) return true;
  }
  return false;
}

// ---- Route -------------------------------------------------------------------------------

Route::Route(Kind kind, QWidget* content) : kind_(kind), content_(content) {}

Route::~Route() = default;

bool Route::isCurrent() const { return navigator_ && navigator_->isCurrent(this); }

void Route::close(const QVariant& result) {
  if (active_ && navigator_) navigator_->close(this, result);
}

void Route::dismiss() {
  if (!active_ || !navigator_ || !barrierDismissible_ || !canPop()) return;
  navigator_->close(this);
}

// ---- PageRoute ---------------------------------------------------------------------------

PageRoute::PageRoute(QWidget* page) : Route(Kind::Page, page) {}

QWidget* PageRoute::createHost(QWidget* navigatorWidget) {
  QWidget* page = content();
  // A page made inside the navigator stays as it is: setting the same parent again would still
  // restyle each of its widgets.
  if (page->parentWidget() != navigatorWidget) page->setParent(navigatorWidget);
  return page;
}

// ---- ModalRoute --------------------------------------------------------------------------

ModalRoute::ModalRoute(Kind kind, QWidget* content, QColor barrierColor)
    : Route(kind, content), barrierColor_(barrierColor) {}

QWidget* ModalRoute::createHost(QWidget* navigatorWidget) {
  auto* host = new ModalHost(this, navigatorWidget);
  frame_ = makeFrame(host);
  frame_->setParent(host);
  frame_->show();
  return host;
}

QWidget* ModalRoute::makeFrame(QWidget*) { return content(); }

void ModalRoute::paintBehindFrame(QPainter&, const QRect&) const {}

void ModalRoute::relayout() {
  QWidget* h = host();
  if (!h || !frame_) return;
  frame_->setGeometry(contentGeometry(h->size()));
  h->update();
}

// ---- DialogRoute -------------------------------------------------------------------------

DialogRoute::DialogRoute(QWidget* content, DialogOptions options)
    : ModalRoute(Kind::Dialog, content, options.barrierColor), options_(options) {
  setBarrierDismissible(options.barrierDismissible);
}

QWidget* DialogRoute::makeFrame(QWidget* host) {
  auto* card = new CardFrame(host, options_.background, options_.radius, false);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content());
  return card;
}

QRect DialogRoute::contentGeometry(const QSize& area) const {
  const QRect avail = QRect(QPoint(0, 0), area).marginsRemoved(options_.insets);
  QWidget* f = frame();
  const QSize hint = f->sizeHint();
  int w = options_.maxWidth > 0 ? options_.maxWidth : hint.width();
  w = qMin(w, content()->maximumWidth());
  w = qMin(w, avail.width());
  w = qMax(w, qMin(f->minimumSizeHint().width(), avail.width()));
  int h = f->hasHeightForWidth() ? f->heightForWidth(w) : hint.height();
  h = qMin(h, qMin(content()->maximumHeight(), avail.height()));
  h = qMax(h, 0);
  return QRect(avail.left() + (avail.width() - w) / 2, avail.top() + (avail.height() - h) / 2, w,
               h);
}

void DialogRoute::paintBehindFrame(QPainter& painter, const QRect& frameRect) const {
  if (options_.background.alpha() == 0) return;
  paintBoxShadow(painter, frameRect, options_.radius, QColor(0, 0, 0, 60), 24, QPointF(0, 8));
}

// ---- SheetRoute --------------------------------------------------------------------------

SheetRoute::SheetRoute(QWidget* content, SheetOptions options)
    : ModalRoute(Kind::Sheet, content, options.barrierColor), options_(options) {
  setBarrierDismissible(options.isDismissible);
}

QWidget* SheetRoute::makeFrame(QWidget* host) {
  auto* card = new CardFrame(host, options_.background, options_.topRadius, true);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content());
  card->installEventFilter(this);
  slide_ = 0;
  return card;
}

void SheetRoute::didPush() {
  auto* anim = new QVariantAnimation(this);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setDuration(250);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    slide_ = v.toDouble();
    relayout();
  });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QRect SheetRoute::contentGeometry(const QSize& area) const {
  const int w = options_.maxWidth > 0 ? qMin(options_.maxWidth, area.width()) : area.width();
  QWidget* f = frame();
  int h = f->hasHeightForWidth() ? f->heightForWidth(w) : f->sizeHint().height();
  h = qMin(h, int(area.height() * options_.maxHeightFactor));
  const int y = area.height() - int(h * slide_) + int(h * dragOffset_);
  return QRect((area.width() - w) / 2, y, w, h);
}

bool SheetRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched != frame() || !options_.enableDrag) return ModalRoute::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      dragging_ = true;
      dragStartY_ = int(e->globalPosition().y());
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) break;
      auto* e = static_cast<QMouseEvent*>(event);
      const int h = qMax(1, frame()->height());
      dragOffset_ = qBound(0.0, (e->globalPosition().y() - dragStartY_) / double(h), 1.0);
      relayout();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!dragging_) break;
      dragging_ = false;
      if (dragOffset_ > 0.3) {
        if (isActive() && navigator()) navigator()->close(this);
      } else {
        dragOffset_ = 0;
        relayout();
      }
      return true;
    }
    default:
      break;
  }
  return ModalRoute::eventFilter(watched, event);
}

// ---- MenuRoute ---------------------------------------------------------------------------

namespace {

class MenuItemButton : public QAbstractButton {
public:
  MenuItemButton(const MenuEntry& entry, QWidget* parent)
      : QAbstractButton(parent), icon_(entry.icon), hint_(entry.keyHint) {
    setText(entry.label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(48);
    hintFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    hintFont_.setPixelSize(11);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
  }

  QSize sizeHint() const override {
    int w = 16 + (icon_.isEmpty() ? 0 : 20 + 12) + fontMetrics().horizontalAdvance(text()) + 4 + 16;
    if (!hint_.isEmpty()) w += 16 + QFontMetrics(hintFont_).horizontalAdvance(hint_) + 12;
    return {w, 48};
  }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus() || isDown()) p.fillRect(rect(), QColor(0xF3, 0xF4, 0xF6));
    int x = 16;
    if (!icon_.isEmpty()) {
      p.drawPixmap(x, (height() - 20) / 2, iconPixmap(icon_, QColor(0x4B, 0x55, 0x63), 20));
      x += 20 + 12;
    }
    int right = width() - 16;
    if (!hint_.isEmpty()) {
      const QFontMetrics fm(hintFont_);
      const int cw = fm.horizontalAdvance(hint_) + 12;
      const QRect chip(right - cw, (height() - 20) / 2, cw, 20);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xF3, 0xF4, 0xF6));
      p.drawRoundedRect(chip, 4, 4);
      p.setPen(QColor(0x6B, 0x72, 0x80));
      p.setFont(hintFont_);
      p.drawText(chip, Qt::AlignCenter, hint_);
      right = chip.left() - 16;
    }
    p.setFont(font());
    p.setPen(QColor(0x1F, 0x29, 0x37));
    const QRect textRect(x, 0, qMax(0, right - x), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  }

private:
  QString icon_;
  QString hint_;
  QFont hintFont_;
};

class MenuDivider : public QWidget {
public:
  explicit MenuDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(16); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, height() / 2, width(), 1), QColor(0xE5, 0xE7, 0xEB));
  }
};

class MenuPanel : public QWidget {
public:
  MenuPanel(const QList<MenuEntry>& entries, Route* route) {
    setObjectName(QStringLiteral("menuPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    for (const MenuEntry& entry : entries) {
      if (entry.divider) {
        layout->addWidget(new MenuDivider(this));
        continue;
      }
      auto* item = new MenuItemButton(entry, this);
      const QVariant value = entry.value;
      QObject::connect(item, &QAbstractButton::clicked, route, [route, value] { route->close(value); });
      items_.append(item);
      layout->addWidget(item);
    }
  }

  QSize sizeHint() const override {
    int w = 112;
    for (QWidget* item : items_) w = qMax(w, item->sizeHint().width());
    return {qMin(w, 320), QWidget::sizeHint().height()};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && !items_.isEmpty()) {
      qsizetype i = items_.indexOf(QApplication::focusWidget());
      if (i < 0) {
        i = e->key() == Qt::Key_Down ? 0 : items_.size() - 1;
      } else {
        i = (i + (e->key() == Qt::Key_Down ? 1 : items_.size() - 1)) % items_.size();
      }
      items_[i]->setFocus(Qt::TabFocusReason);
      return;
    }
    QWidget::keyPressEvent(e);
  }

private:
  QList<QWidget*> items_;
};

QAccessibleInterface* navigatorAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("ui::Navigator")) {
    if (auto* n = qobject_cast<Navigator*>(object)) return new NavigatorAccessible(n);
  }
  if (key == QLatin1String("QWidget")) {
    if (auto* h = dynamic_cast<ModalHost*>(object)) return new ModalHostAccessible(h);
  }
  if (key == QLatin1String("QAbstractButton")) {
    if (auto* item = dynamic_cast<MenuItemButton*>(object)) return new MenuItemAccessible(item);
  }
  return nullptr;
}

}  // namespace

MenuRoute::MenuRoute(const QList<MenuEntry>& entries, const QRect& anchor)
    : ModalRoute(Kind::Menu, nullptr, Qt::transparent), anchor_(anchor) {
  setContent(new MenuPanel(entries, this));
  setBarrierDismissible(true);
}

QRect MenuRoute::contentGeometry(const QSize& area) const {
  constexpr int kPad = 8;
  QSize s = frame()->sizeHint();
  s.setHeight(qMin(s.height(), area.height() - 2 * kPad));
  s.setWidth(qMin(s.width(), area.width() - 2 * kPad));
  const int x = qBound(kPad, anchor_.left(), qMax(kPad, area.width() - kPad - s.width()));
  const int y = qBound(kPad, anchor_.top(), qMax(kPad, area.height() - kPad - s.height()));
  return QRect(QPoint(x, y), s);
}

void MenuRoute::didPush() {
  if (auto* first = content()->findChild<QAbstractButton*>()) first->setFocus(Qt::OtherFocusReason);
}

void MenuRoute::paintBehindFrame(QPainter& painter, const QRect& frameRect) const {
  paintBoxShadow(painter, frameRect, 12, QColor(0, 0, 0, 50), 16, QPointF(0, 4));
}

// ---- ProgressRoute -----------------------------------------------------------------------

ProgressRoute::ProgressRoute() : ModalRoute(Kind::Progress, nullptr, Qt::transparent) {
  setContent(new Spinner(nullptr, 36, Qt::white));
  setBarrierDismissible(false);
}

QRect ProgressRoute::contentGeometry(const QSize& area) const {
  const QSize s = frame()->sizeHint();
  return QRect((area.width() - s.width()) / 2, (area.height() - s.height()) / 2, s.width(),
               s.height());
}

// ---- Navigator ---------------------------------------------------------------------------

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(navigatorAccessibleFactory);
    installAccessibleWidgets();
    return true;
  }();
  installPaneRule();
  (void)accessibleInstalled;
  setObjectName(QStringLiteral("navigator"));
  setFocusPolicy(Qt::ClickFocus);
  connect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
  overlay_ = new Overlay(this);
  connect(&ThemeService::current(), &ThemeNotifier::changed, this, [this] { update(); });
}

Navigator::~Navigator() {
  closing_ = true;
  // The focus changes while the routes' widgets go are no business of a navigator being closed.
  disconnect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
  // Every route still open completes with no result, after its widgets are gone.
  while (!routes_.empty()) {
    std::unique_ptr<Route> route = std::move(routes_.back());
    routes_.pop_back();
    route->active_ = false;
    route->completion_->done = true;
    route->completion_->result = QVariant();
    pendingResume_.push_back(route->completion_);
    delete route->host_.data();
  }
  resumePending();
}

Navigator* Navigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
  }
  return nullptr;
}

void Navigator::closeRouteOf(const QWidget* widget, const QVariant& result) {
  Navigator* nav = of(widget);
  if (!nav) return;
  if (Route* route = nav->routeOf(widget)) nav->close(route, result);
}

QCoro::Task<QVariant> Navigator::push(std::unique_ptr<Route> route) {
  if (closing_ || !route) co_return QVariant();
  // A named awaiter: g++ 12 may destroy a temporary in a co_await expression twice.
  detail::RouteAwaiter awaiter{route->completion_};
  install(std::move(route));
  QVariant result = co_await awaiter;
  co_return result;
}

QCoro::Task<QVariant> Navigator::pushPage(QWidget* page) {
  return push(std::make_unique<PageRoute>(page));
}

QCoro::Task<QVariant> Navigator::showDialog(QWidget* content, DialogOptions options) {
  return push(std::make_unique<DialogRoute>(content, options));
}

QCoro::Task<QVariant> Navigator::showSheet(QWidget* content, SheetOptions options) {
  return push(std::make_unique<SheetRoute>(content, options));
}

QCoro::Task<QVariant> Navigator::showMenu(const QList<MenuEntry>& entries, const QRect& anchor) {
  return push(std::make_unique<MenuRoute>(entries, anchor));
}

QCoro::Task<QVariant> Navigator::showProgress() { return push(std::make_unique<ProgressRoute>()); }

void Navigator::install(std::unique_ptr<Route> owned) {
  Route* route = owned.get();
  route->navigator_ = this;
  QWidget* focus = QApplication::focusWidget();
  // A control that turned itself off as it opened the route (Qt has moved the keyboard on) is
  // still the route's opener.
  if (focus && focus == turnedOffSuccessor_.data() && turnedOff_) focus = turnedOff_;
  route->focusBefore_ = (focus && isAncestorOf(focus)) ? focus : nullptr;
  QWidget* host = route->createHost(this);
  route->host_ = host;
  route->active_ = true;
  routes_.push_back(std::move(owned));
  host->setGeometry(rect());
  host->show();
  updateStacking();
  // A page that leads the keyboard itself (a focus proxy) gets it; any other page puts it on its
  // heading or first control, so that a screen reader says where the user is. A dialog or sheet
  // puts it on its first field, so that what is typed at once lands there; one without a field
  // (a confirmation) keeps it itself, read by its title, until its content says otherwise.
  if (route->kind() == Route::Kind::Page) {
    if (host->focusProxy() || !focusPage(host)) host->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* field = route->kind() == Route::Kind::Dialog || route->kind() == Route::Kind::Sheet ? firstField(host) : nullptr) {
    // As Tab would put it there: a field's text is selected, so that what is typed replaces it.
    field->setFocus(Qt::TabFocusReason);
  } else {
    host->setFocus(Qt::OtherFocusReason);
  }
  route->didPush();
  Q_EMIT routesChanged();
}

void Navigator::remove(Route* route, const QVariant& result, bool restoreFocus) {
  auto it = std::find_if(routes_.begin(), routes_.end(),
                         [route](const std::unique_ptr<Route>& r) { return r.get() == route; });
  if (it == routes_.end()) return;
  std::unique_ptr<Route> owned = std::move(*it);
  routes_.erase(it);
  const auto completion = owned->completion_;
  owned->active_ = false;
  owned->completion_->done = true;
  owned->completion_->result = result;
  if (QWidget* host = owned->host_) {
    host->hide();
    host->deleteLater();
  }
  const QPointer<QWidget> focusBefore = owned->focusBefore_;
  owned.release()->deleteLater();
  updateStacking();
  if (restoreFocus && !routes_.empty()) {
    // The control that opened the route, while the user can still see it; else the first
    // control of what is on top now.
    const bool openerShown = focusBefore && isAncestorOf(focusBefore) && focusBefore->isVisible() &&
                             !focusBefore->size().isEmpty();
    if (openerShown && focusBefore->isEnabled()) {
      focusBefore->setFocus(Qt::OtherFocusReason);
    } else {
      if (QWidget* h = routes_.back()->host_) {
        QWidget* f = QApplication::focusWidget();
        if (!f || !h->isAncestorOf(f)) focusTopControl();
      }
      // Shown but off: it takes the keyboard back once it is on again.
      if (openerShown) awaitOpener(focusBefore);
    }
  }
  scheduleResume(completion);
  Q_EMIT routesChanged();
}

void Navigator::updateStacking() {
  // Routes from the topmost page upwards are visible; the ones below it are hidden.
  qsizetype firstVisible = 0;
  for (qsizetype i = qsizetype(routes_.size()) - 1; i >= 0; --i) {
    if (routes_[i]->kind() == Route::Kind::Page) {
      firstVisible = i;
      break;
    }
  }
  for (qsizetype i = 0; i < qsizetype(routes_.size()); ++i) {
    QWidget* host = routes_[i]->host_;
    if (!host) continue;
    if (i < firstVisible) {
      host->hide();
    } else {
      host->show();
      host->raise();
    }
  }
  overlay_->raiseAll();
}

void Navigator::scheduleResume(const std::shared_ptr<detail::RouteCompletion>& completion) {
  pendingResume_.push_back(completion);
  if (resumeScheduled_ || closing_) return;
  resumeScheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { resumePending(); }, Qt::QueuedConnection);
}

void Navigator::resumePending() {
  resumeScheduled_ = false;
  auto pending = std::move(pendingResume_);
  pendingResume_.clear();
  for (auto& c : pending) {
    if (auto h = c->waiter) {
      c->waiter = {};
      h.resume();
    }
  }
}

bool Navigator::pop(const QVariant& result) {
  if (routes_.size() <= 1) return false;
  remove(routes_.back().get(), result);
  return true;
}

bool Navigator::maybePop(const QVariant& result) {
  if (routes_.size() <= 1 || !routes_.back()->canPop()) return false;
  remove(routes_.back().get(), result);
  return true;
}

void Navigator::close(Route* route, const QVariant& result) {
  if (!route || route->navigator_ != this || !route->active_) return;
  if (routes_.size() <= 1 || routes_.front().get() == route) return;  // the first route stays
  remove(route, result);
}

void Navigator::popUntilFirst() {
  if (routes_.size() <= 1) return;
  while (routes_.size() > 1) remove(routes_.back().get(), QVariant(), false);
  // Back on the first page, as on any page change: its heading or first control.
  if (QWidget* h = routes_.back()->host_; h && !focusPage(h)) h->setFocus(Qt::OtherFocusReason);
}

void Navigator::focusTopControl() {
  QWidget* h = routes_.empty() ? nullptr : routes_.back()->host_.data();
  if (!h) return;
  QWidget* target = firstControl(h);
  if (!target) target = pageHeading(h);
  if (!target) target = h;
  // An opener waited for still takes the keyboard back from here.
  if (opener_) openerPlaceholder_ = target;
  target->setFocus(Qt::OtherFocusReason);
}

void Navigator::awaitOpener(QWidget* opener) {
  dropOpener();
  opener_ = opener;
  openerPlaceholder_ = QApplication::focusWidget();
  opener->installEventFilter(this);
}

void Navigator::dropOpener() {
  if (opener_) opener_->removeEventFilter(this);
  opener_ = nullptr;
  openerPlaceholder_ = nullptr;
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == opener_.data() && event->type() == QEvent::EnabledChange && opener_->isEnabled()) {
    QWidget* opener = opener_;
    QWidget* f = QApplication::focusWidget();
    const bool kept = !f || f == openerPlaceholder_.data();
    dropOpener();
    if (kept && opener->isVisible() && !routes_.empty() && routeOf(opener) == top()) opener->setFocus(Qt::OtherFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void Navigator::onFocusChanged(QWidget* old, QWidget* now) {
  if (closing_) return;
  // A control turned off while it had the keyboard: Qt has moved the keyboard to the next one.
  if (old && isAncestorOf(old) && !old->isEnabled() && old->isVisible()) {
    turnedOff_ = old;
    turnedOffSuccessor_ = now;
  } else if (now != turnedOffSuccessor_.data()) {
    turnedOff_ = nullptr;
    turnedOffSuccessor_ = nullptr;
  }
  // The keyboard moved on from where the navigator keeps it for an opener: the opener is let go.
  if (opener_ && now && now != openerPlaceholder_.data() && now != opener_.data()) dropOpener();
  // Only a move forced by the focused control vanishing (hidden, or deleted with the part of a
  // page that is made again) is mended; where the user moves the keyboard (Tab, a click) stays.
  if (!old || !isAncestorOf(old)) return;
  // Hidden; or deleted while shown, which clears the focus in a window that stays active.
  const bool vanished = !old->isVisible() || (!now && window()->isActiveWindow());
  if (!vanished) return;
  if (now && isAncestorOf(now) && !now->size().isEmpty()) return;
  // Qt has put the keyboard on the next control of the window (the title bar's first button) or
  // on nothing: it goes to the first control of what is on top instead, once the change is done.
  QMetaObject::invokeMethod(
      this,
      [this, now = QPointer<QWidget>(now), wasNull = !now] {
        QWidget* f = QApplication::focusWidget();
        if (f == now.data() && (f || wasNull)) focusTopControl();
      },
      Qt::QueuedConnection);
}

QCoro::Task<QVariant> Navigator::replaceAll(std::unique_ptr<Route> route) {
  while (!routes_.empty()) remove(routes_.back().get(), QVariant(), false);
  return push(std::move(route));
}

bool Navigator::dismissTop() {
  Route* t = top();
  if (!t || routes_.size() <= 1 || !t->barrierDismissible() || !t->canPop()) return false;
  remove(t, QVariant());
  return true;
}

Route* Navigator::top() const { return routes_.empty() ? nullptr : routes_.back().get(); }

QList<Route*> Navigator::routes() const {
  QList<Route*> out;
  for (const auto& r : routes_) out.append(r.get());
  return out;
}

Route* Navigator::routeOf(const QWidget* widget) const {
  if (!widget) return nullptr;
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    QWidget* host = (*it)->host_;
    if (host && (host == widget || host->isAncestorOf(widget))) return it->get();
  }
  return nullptr;
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const auto& r : routes_) {
    if (r->host_) r->host_->setGeometry(rect());
  }
}

void Navigator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeService::current().value().background);
}

bool Navigator::escapeTop() {
  if (dismissTop()) return true;
  // A page leaves by Esc as by its Back control, wherever it is shown: pushed over another, or
  // inside the first page (a module page in the dashboard frame, whose Back the frame shows).
  Route* t = top();
  if (!t || t->kind() != Route::Kind::Page || !t->host_) return false;
  if (QAbstractButton* back = backControlOf(t->host_)) {
    back->click();
    return true;
  }
  return false;
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    escapeTop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace ui
