/*
 * Shows a placeholder page: an app bar, then an icon and a line of text centred in the space left.
 * The constructor builds it once, and showEvent() decides at each showing whether the bar's back
 * arrow is visible, by the page's place in the navigator.
 */
#include "screens/coming_soon_screen.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "theme/app_theme.h"
#include "theme/theme_service.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/navigator.h"

ComingSoonScreen::ComingSoonScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComingSoonScreen"));
  // Without this attribute a QWidget subclass does not paint a style sheet background.
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("Coming Soon"), true, this));
  column->addStretch(1);
  auto* icon = new QLabel(this);
  icon->setPixmap(ui::iconPixmap(QStringLiteral("construction"), AppTheme::indigo().primary, 64));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  column->addSpacing(16);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("comingSoonText"));
  text->setTextFormat(Qt::PlainText);
  text->setText(QStringLiteral("This module is under development"));
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("font-size: 18px; color: #424242;"));
  column->addWidget(text);
  column->addStretch(1);
}

void ComingSoonScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  bool ownPage = false;
  if (ui::Navigator* nav = ui::Navigator::of(this)) {
    ui::Route* route = nav->routeOf(this);
    // Inside a frame the route's content is not this widget, and the route at index 0 has none
    // beneath it to return to.
    ownPage = route && route->content() == this && nav->routes().indexOf(route) > 0;
  }
  if (auto* back = findChild<QToolButton*>(QStringLiteral("appBarBack"))) back->setVisible(ownPage);
}
