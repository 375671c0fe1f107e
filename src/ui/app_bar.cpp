#include "ui/app_bar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "theme/app_style.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/page_focus.h"
#include "ui/screen_helpers.h"

namespace ui {

namespace {
QToolButton* glyphButton(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(ui::icon(icon, Qt::white, 22));
  b->setIconSize(QSize(22, 22));
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setText(tooltip);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(40, 40);
  b->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; border-radius: 20px; background: transparent; }"
      "QToolButton:hover { background: rgba(255,255,255,30); }"
      "QToolButton:pressed { background: rgba(255,255,255,60); }"
      "QToolButton:focus { border: 2px solid white; }"));
  return b;
}
}  // namespace

AppBar::AppBar(const QString& title, bool showBack, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appBar"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleRole(this, "appBar");
  setFixedHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(showBack ? 8 : 16, 0, 8, 0);
  row->setSpacing(8);
  if (showBack) {
    auto* back = glyphButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("appBarBack"));
    connect(back, &QToolButton::clicked, this, [this] { closeCurrentRoute(this); });
    row->addWidget(back);
    back_ = back;
  }
  // The title sits outside the row so that it can be centred on the whole bar (placeTitle).
  title_ = new ElidedLabel(QString(), this);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setText(title);
  title_->setAlignment(Qt::AlignCenter);
  title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 500; color: white;"));
  markPageHeading(title_);
  row->addStretch(1);
  actions_ = new QHBoxLayout();
  actions_->setSpacing(4);
  row->addLayout(actions_);
}

void AppBar::setTitle(const QString& title) {
  title_->setText(title);
  placeTitle();
}

bool AppBar::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The row has laid out the back arrow and the actions by now (an action added or shown).
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish) placeTitle();
  return handled;
}

void AppBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTitle();
}

void AppBar::placeTitle() {
  constexpr int gap = 8;
  int left = back_ && !back_->isHidden() ? back_->geometry().right() + 1 + gap : 16;
  int right = width() - 8;
  const QRect actions = actions_->geometry();
  if (actions.isValid() && actions.width() > 0 && actions_->count() > 0) right = actions.left() - gap;
  const int room = std::max(0, right - left);
  title_->ensurePolished();  // the style sheet sets the font the width is measured in
  const int wanted = std::min(title_->sizeHint().width(), room);
  // Centred on the bar, pushed aside only as far as the arrow or the actions need.
  int x = (width() - wanted) / 2;
  x = std::max(left, std::min(x, right - wanted));
  title_->setGeometry(x, 0, wanted, height());
}

QString AppBar::title() const { return title_->text(); }

void AppBar::addAction(QWidget* action) { actions_->addWidget(action); }

QAbstractButton* AppBar::addIconAction(const QString& icon, const QString& tooltip) {
  auto* b = glyphButton(icon, tooltip, this);
  actions_->addWidget(b);
  return b;
}

namespace {

// Shows the bar while its page is the content of its own route.
class PushedBarSwitch : public QObject {
public:
  PushedBarSwitch(QWidget* page, AppBar* bar) : QObject(page), page_(page), bar_(bar) {
    page->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == page_ && (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)) {
      Navigator* nav = Navigator::of(page_);
      Route* route = nav ? nav->routeOf(page_) : nullptr;
      bar_->setVisible(route && route->content() == page_);
    }
    return false;
  }

private:
  QWidget* page_;
  AppBar* bar_;
};

}  // namespace

bool isPushedOverAnother(const QWidget* page) {
  Navigator* nav = page ? Navigator::of(page) : nullptr;
  Route* route = nav ? nav->routeOf(page) : nullptr;
  return route && route->content() == page && !nav->routes().isEmpty() && nav->routes().first() != route;
}

void showBackOnlyWhenPushed(const QWidget* page, QAbstractButton* back) {
  if (back) back->setVisible(isPushedOverAnother(page));
}

AppBar* addAppBarWhenPushed(QWidget* page, QVBoxLayout* column, const QString& title) {
  auto* bar = new AppBar(title, true, page);
  bar->setObjectName(QStringLiteral("pushedAppBar"));
  bar->hide();
  column->insertWidget(0, bar);
  new PushedBarSwitch(page, bar);
  return bar;
}

}  // namespace ui
