/*
 * Builds the frame the settings pages share: a header row with a way back, a centred column, and a
 * stack that swaps spinner, error view and form. A page gives PageShell a function that makes
 * header rows, then calls showLoading, showError or showForm as its data comes in. Each of these
 * finds out where the keyboard focus is before the stack switches, and showPane acts on that
 * answer afterwards. scrollingForm lays out a form that brings its own header row, since the shell
 * adds one only to the spinner and the error view.
 */
#include "screens/settings/settings_page_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/page_focus.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace settings_parts {

QAbstractButton* backButton(QWidget* page) {
  auto* back = new QToolButton();
  back->setObjectName(QStringLiteral("backButton"));
  back->setAccessibleName(QStringLiteral("Back"));
  back->setToolTip(QStringLiteral("Back"));
  back->setIcon(ui::icon(QStringLiteral("arrow_back"), QColor(0x37, 0x41, 0x51), 20));
  back->setIconSize(QSize(20, 20));
  back->setFixedSize(40, 40);
  back->setCursor(Qt::PointingHandCursor);
  // arg fills %1 and %2 only; @primary stays in the text handed to setThemedStyleSheet.
  ui::setThemedStyleSheet(back, QStringLiteral(
      "QToolButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
      "QToolButton:hover { background: %2; } QToolButton:focus { border: 2px solid @primary; }").arg(ui::hex(colours::grey100), ui::hex(colours::grey200)));
  // The page is the connection's context, so the captured pointer is not used once the page is
  // destroyed.
  QObject::connect(back, &QToolButton::clicked, page, [page] { ui::closeCurrentRoute(page); });
  return back;
}

QWidget* header(QWidget* page, const QString& icon, const QString& subtitle, int tileSize) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("settingsHeader"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 16);
  layout->setSpacing(14);
  layout->addWidget(backButton(page));
  layout->addWidget(ui::gradientIconTile(icon, tileSize, row));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  // Shown as "Settings" over the subtitle, read as the page's own name.
  auto* title = new ui::PageHeading(QStringLiteral("Settings"), row);
  title->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 800;").arg(ui::hex(colours::grey900)));
  title->setObjectName(QStringLiteral("settingsTitle"));
  title->setAccessibleName(QStringLiteral("Settings: ") + subtitle);
  texts->addWidget(title);
  auto* sub = ui::plainLabel(subtitle, QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), row);
  sub->setObjectName(QStringLiteral("settingsSubtitle"));
  texts->addWidget(sub);
  layout->addLayout(texts, 1);
  return row;
}

// The content has the only stretch factor, so it grows first; once it reaches maxWidth, the two
// spacers share what is left. With a margin of 24 and a maxWidth of 900, an outer width of 1200
// leaves 1152: 900 for the content and 126 on either side.
QWidget* centredColumn(QWidget* content, int maxWidth, int margin) {
  auto* outer = new QWidget();
  auto* layout = new QHBoxLayout(outer);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->addStretch(0);
  content->setMaximumWidth(maxWidth);
  layout->addWidget(content, 1);
  layout->addStretch(0);
  return outer;
}

namespace {
QWidget* shellPaneWithHeader(QWidget* headerRow, QWidget* inner) {
  auto* pane = new QWidget();
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(headerRow);
  layout->addWidget(inner, 1);
  return pane;
}
}  // namespace

PageShell::PageShell(const std::function<QWidget*()>& makeHeader, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
  // makeHeader runs once per pane, because a widget can have only one parent. The first pane added
  // to a QStackedWidget becomes the current one, so the shell starts on the spinner.
  loading_ = shellPaneWithHeader(makeHeader(), new ui::LoadingView());
  loading_->setObjectName(QStringLiteral("loadingPane"));
  stack_->addWidget(loading_);
  error_ = new ui::ErrorView(QString(), std::move(onRetry));
  errorPane_ = shellPaneWithHeader(makeHeader(), error_);
  errorPane_->setObjectName(QStringLiteral("errorPane"));
  stack_->addWidget(errorPane_);
}

// Switching hides the old pane, and a hidden widget loses the focus, so hadFocus has to be worked
// out before this call.
void PageShell::showPane(QWidget* pane, bool hadFocus) {
  stack_->setCurrentWidget(pane);
  // The keyboard on the face that went away moves to the one that comes: the form's heading
  // ("Settings: Print Settings"), also over the spinner and the error view.
  if (hadFocus) ui::focusPage(pane);
}

// A null pane makes any focus inside the shell count. isAncestorOf is false for the widget itself,
// so focus on the pane itself, not on a child, also counts as outside.
bool PageShell::holdsFocusOutside(const QWidget* pane) const {
  const QWidget* focus = QApplication::focusWidget();
  return focus && isAncestorOf(focus) && !(pane && pane->isAncestorOf(focus));
}

void PageShell::showLoading() { showPane(loading_, holdsFocusOutside(loading_)); }

void PageShell::showError(const QString& text) {
  error_->setText(text);
  showPane(errorPane_, holdsFocusOutside(errorPane_));
}

void PageShell::showForm(QWidget* form) {
  // Showing the same form again leaves focus inside it alone. For a new form the null pane is
  // passed, so focus in the old form counts and moves on to the new one.
  const bool hadFocus = holdsFocusOutside(form_ == form ? form : nullptr);
  if (form_ != form) {
    if (form_) {
      // removeWidget only takes the old form out of the stack. deleteLater waits for the event
      // loop, so a handler started by one of the old form's own buttons can still finish.
      stack_->removeWidget(form_);
      form_->deleteLater();
    }
    form_ = form;
    stack_->addWidget(form_);
  }
  showPane(form_, hadFocus);
}

QWidget* scrollingForm(QWidget* headerRow, QWidget* body, QWidget* footer, int maxWidth) {
  auto* column = new QWidget();
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(headerRow);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The child selectors reach the scroll area, its viewport and the body but nothing deeper, so
  // widgets inside the body keep their own backgrounds.
  scroll->setStyleSheet(QStringLiteral("QScrollArea#settingsScroll, QScrollArea#settingsScroll > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);
  if (footer) layout->addWidget(footer);
  return centredColumn(column, maxWidth);
}

}  // namespace settings_parts
