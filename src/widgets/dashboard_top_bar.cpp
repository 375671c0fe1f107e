#include "widgets/dashboard_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "theme/app_style.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/page_focus.h"
#include "ui/colours.h"
#include "ui/spinner.h"

namespace {

const QColor kIcon = colours::grey700;

QToolButton* glyphButton(const QString& name, const QString& icon, const QColor& colour, int iconSize,
                         int side, const QString& tooltip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(ui::icon(icon, colour, iconSize));
  b->setIconSize(QSize(iconSize, iconSize));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(side, side);
  if (!tooltip.isEmpty()) b->setToolTip(tooltip);
  b->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; border-radius: 8px; background: transparent; }"
      "QToolButton:hover { background: %1; }"
      "QToolButton:pressed { background: %2; }"
      "QToolButton:focus { border: 2px solid %3; }").arg(ui::hex(colours::grey100), ui::hex(colours::grey200), ui::hex(colours::indigo600)));
  return b;
}

}  // namespace

// The avatar: a circle of radius 18 in indigo holding the letter in white.
class DashboardAvatar : public QWidget {
public:
  explicit DashboardAvatar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topBarAvatar"));
    setFixedSize(36, 36);
  }
  void setName(const QString& name) {
    letter_ = DashboardTopBar::avatarLetter(name);
    setAccessibleName(name);
    setToolTip(name);
    update();
  }
  QString letter() const { return letter_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::indigo600);
    p.drawEllipse(QRectF(rect()));
    QFont f = font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

private:
  QString letter_;
};

QString DashboardTopBar::badgeText(int dueCount) {
  if (dueCount <= 0) return {};
  if (dueCount > 99) return QStringLiteral("99+");
  return QString::number(dueCount);
}

QString DashboardTopBar::refusedText(int refusedCount) {
  if (refusedCount <= 0) return {};
  return QStringLiteral("%1 refused").arg(refusedCount);
}

QString DashboardTopBar::avatarLetter(const QString& userName) {
  if (userName.isEmpty()) return QStringLiteral("R");
  // The first character as a person reads it (a surrogate pair stays whole).
  const int n = userName.at(0).isHighSurrogate() && userName.size() > 1 ? 2 : 1;
  return userName.left(n).toUpper();
}

DashboardTopBar::DashboardTopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dashboardTopBar"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#dashboardTopBar { background-color: white; }"));
  setFixedHeight(64);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 0, 24, 0);
  row->setSpacing(0);

  // 1. The menu button.
  menu_ = glyphButton(QStringLiteral("topBarMenu"), QStringLiteral("menu"), colours::grey800, 22, 38, QString(), this);
  menu_->setAccessibleName(QStringLiteral("Menu"));
  connect(menu_, &QToolButton::clicked, this, &DashboardTopBar::menuClicked);
  row->addWidget(menu_);
  row->addSpacing(12);

  // 3. "Back" (only while a module page is shown), then 16 pixels.
  backBox_ = new QWidget(this);
  auto* backRow = new QHBoxLayout(backBox_);
  backRow->setContentsMargins(0, 0, 16, 0);
  auto* back = new QPushButton(QStringLiteral("Back"), backBox_);
  back->setObjectName(QStringLiteral("topBarBack"));
  back->setIcon(ui::icon(QStringLiteral("arrow_back"), colours::indigo600, 18));
  back->setIconSize(QSize(18, 18));
  back->setCursor(Qt::PointingHandCursor);
  back->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: %1; color: %2; border: none; border-radius: 10px; "
      "padding: 8px 12px; font-size: 13px; font-weight: bold; }"
      "QPushButton:hover { background-color: %3; }"
      "QPushButton:pressed { background-color: %4; }").arg(ui::hex(colours::indigo50), ui::hex(colours::indigo600), ui::hex(colours::indigo100), ui::hex(colours::indigo200)));
  connect(back, &QPushButton::clicked, this, &DashboardTopBar::backClicked);
  backRow->addWidget(back);
  backBox_->hide();
  row->addWidget(backBox_);

  // 4. The title.
  // The frame's page title, read as a heading: the keyboard goes to it when the content area
  // changes.
  title_ = new ui::PageHeading(QString(), this);
  title_->setObjectName(QStringLiteral("topBarTitle"));
  title_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800; color: %1;").arg(ui::hex(colours::grey900)));
  row->addWidget(title_);

  // 5. The gap that pushes the rest to the right.
  row->addStretch(1);

  // The changes the server refused, while there are any.
  refused_ = new QPushButton(this);
  refused_->setObjectName(QStringLiteral("topBarRefused"));
  refused_->setIcon(ui::icon(QStringLiteral("warning"), QColor::fromRgba(0xFFB91C1C), 18));
  refused_->setIconSize(QSize(18, 18));
  refused_->setCursor(Qt::PointingHandCursor);
  refused_->setToolTip(QStringLiteral("Changes the server refused"));
  refused_->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: %1; color: #B91C1C; border: none; border-radius: 10px; "
      "padding: 8px 12px; font-size: 13px; font-weight: bold; }"
      "QPushButton:hover { background-color: %2; }"
      "QPushButton:pressed { background-color: #FCA5A5; }"
      "QPushButton:focus { border: 2px solid #B91C1C; }").arg(ui::hex(colours::red100), ui::hex(colours::red200)));
  connect(refused_, &QPushButton::clicked, this, &DashboardTopBar::refusedClicked);
  refused_->hide();
  row->addWidget(refused_);
  row->addSpacing(12);

  // 6. The search box.
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("topBarSearch"));
  search_->setFixedSize(320, 40);
  search_->setPlaceholderText(QStringLiteral("Search..."));
  search_->setAccessibleName(QStringLiteral("Search"));
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), colours::grey500, 20),
                   QLineEdit::LeadingPosition, 20);
  search_->setStyleSheet(QStringLiteral(
      "QLineEdit { background-color: %1; border: none; border-radius: 10px; padding: 0 8px; "
      "font-size: 14px; color: %2; }"
      "QLineEdit:focus { border: none; padding: 0 8px; }").arg(ui::hex(colours::grey100), ui::hex(colours::grey900)));
  QPalette pal = search_->palette();
  pal.setColor(QPalette::PlaceholderText, colours::grey400);
  search_->setPalette(pal);
  row->addWidget(search_);
  row->addSpacing(8);

  // 8. Refresh, with a spinner in its place while a refresh runs.
  refresh_ = glyphButton(QStringLiteral("topBarRefresh"), QStringLiteral("refresh"), kIcon, 22, 40,
                         QStringLiteral("Refresh (F5)"), this);
  refresh_->setAccessibleName(QStringLiteral("Refresh"));
  connect(refresh_, &QToolButton::clicked, this, &DashboardTopBar::refreshClicked);
  refreshSpinner_ = new ui::Spinner(refresh_, 20, kIcon, 2);
  refreshSpinner_->move(10, 10);
  refreshSpinner_->hide();
  row->addWidget(refresh_);
  row->addSpacing(8);

  // 10. The notifications bell with its badge.
  bell_ = glyphButton(QStringLiteral("topBarBell"), QStringLiteral("notifications"), kIcon, 26, 44,
                      QStringLiteral("Notifications"), this);
  bell_->setAccessibleName(QStringLiteral("Notifications"));
  connect(bell_, &QToolButton::clicked, this, &DashboardTopBar::notificationsClicked);
  badge_ = new QLabel(bell_);
  badge_->setObjectName(QStringLiteral("topBarBadge"));
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setFixedHeight(18);
  badge_->setMinimumWidth(18);
  badge_->setStyleSheet(QStringLiteral(
      "QLabel { background-color: %1; color: white; border-radius: 9px; padding: 0 4px; "
      "font-size: 9px; font-weight: bold; }").arg(ui::hex(colours::red500)));
  badge_->hide();
  row->addWidget(bell_);
  row->addSpacing(8);

  // 12. The avatar.
  avatar_ = new DashboardAvatar(this);
  row->addWidget(avatar_);
}

void DashboardTopBar::setView(const View& view) {
  view_ = view;
  menu_->setIcon(ui::icon(view.sidebarExpanded ? QStringLiteral("menu_open") : QStringLiteral("menu"), colours::grey800, 22));
  backBox_->setVisible(view.showBack);
  title_->setText(view.title);

  refresh_->setEnabled(!view.isRefreshing);
  refresh_->setIcon(view.isRefreshing ? QIcon() : ui::icon(QStringLiteral("refresh"), kIcon, 22));
  refreshSpinner_->setVisible(view.isRefreshing);

  const QString badge = badgeText(view.dueCount);
  badge_->setText(badge);
  badge_->setVisible(!badge.isEmpty());
  badge_->adjustSize();
  badge_->move(bell_->width() - 6 - badge_->width(), 6);
  bell_->setAccessibleDescription(badge.isEmpty() ? QString() : badge + QStringLiteral(" due"));

  avatar_->setName(view.userName);

  const QString refused = refusedText(view.refusedCount);
  refused_->setText(refused);  // its accessible name as well
  refused_->setAccessibleDescription(QStringLiteral("Changes the server refused: opens the list"));
  refused_->setVisible(!refused.isEmpty());
}
