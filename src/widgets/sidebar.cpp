#include "widgets/sidebar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/icons.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"

namespace {

const QColor kSelectedBackground = colours::blue50;
const QColor kSelectedIcon = colours::blue600;
const QColor kSelectedLabel = QColor::fromRgba(0xFF1E40AF);
const QColor kLabelDark = colours::grey800;

using ui::fontPx;

// The header's diagonal gradient, 0xFF2563EB at the top left to 0xFF1E40AF at the bottom right.
class GradientBox : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, colours::blue600);
    g.setColorAt(1, QColor::fromRgba(0xFF1E40AF));
    p.fillRect(rect(), g);
  }
};

// The white rounded square with the blue shop front.
QLabel* shopTile(int side, int radius, int glyph, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(side, side);
  l->setAlignment(Qt::AlignCenter);
  l->setPixmap(ui::iconPixmap(QStringLiteral("storefront"), kSelectedIcon, glyph));
  l->setStyleSheet(QStringLiteral("background-color: white; border-radius: %1px;").arg(radius));
  return l;
}

QWidget* line(QWidget* parent) {
  auto* l = new QWidget(parent);
  l->setFixedHeight(1);
  l->setAttribute(Qt::WA_StyledBackground);
  l->setStyleSheet(QStringLiteral("background-color: %1;").arg(ui::hex(colours::grey200)));
  return l;
}

}  // namespace

// The user's name in the expanded header: white, 17 pixels, extra bold, line height 1.2, at most
// two lines, the second cut with an ellipsis. text() stays the whole name.
class SidebarNameLabel : public QLabel {
public:
  explicit SidebarNameLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(fontPx(17, 800));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(lineHeight());
  }
  int lineHeight() const { return qMax(QFontMetrics(font()).height(), qRound(17 * 1.2)); }
  void setName(const QString& name) {
    setText(name);
    fitHeight();
    update();
  }
  // The lines as drawn: at most two, the second cut with an ellipsis when the name is longer.
  QStringList shownLines() const {
    QStringList out;
    const QString text = this->text();
    if (text.isEmpty()) return out;
    const int w = qMax(1, width());
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
      QTextLine l = layout.createLine();
      if (!l.isValid()) break;
      l.setLineWidth(w);
      if (out.size() == 1) {
        // The second line takes the rest of the name, cut to fit.
        out << QFontMetrics(font()).elidedText(text.mid(l.textStart()).trimmed(), Qt::ElideRight, w);
        break;
      }
      out << text.mid(l.textStart(), l.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    fitHeight();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(Qt::white);
    const QFontMetrics fm(font());
    int y = (lineHeight() - fm.height()) / 2 + fm.ascent();
    for (const QString& l : shownLines()) {
      p.drawText(0, y, l);
      y += lineHeight();
    }
  }

private:
  void fitHeight() { setFixedHeight(lineHeight() * int(qMax<qsizetype>(1, shownLines().size()))); }
};

// --- SidebarTile ---------------------------------------------------------------------------

SidebarTile::SidebarTile(Kind kind, const QString& icon, const QString& label, bool danger,
                         QWidget* parent)
    : QAbstractButton(parent), kind_(kind), icon_(icon), danger_(danger) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  if (kind_ == Kind::Icon) {
    setToolTip(label);
    tooltipDelay_.setSingleShot(true);
    tooltipDelay_.setInterval(400);
    connect(&tooltipDelay_, &QTimer::timeout, this, [this] {
      if (underMouse()) QToolTip::showText(mapToGlobal(QPoint(width() + 4, height() / 2 - 12)), text(), this);
    });
    setFixedHeight(46 + 4);
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(kind_ != Kind::Icon);
  setSizePolicy(policy);
}

void SidebarTile::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QFont SidebarTile::labelFont() const {
  int weight = 500;
  if (danger_) {
    weight = 600;
  } else if (selected_) {
    weight = 700;
  }
  return fontPx(14.5, weight);
}

QRect SidebarTile::labelRect(int width, int height) const {
  const int iconSize = kind_ == Kind::Menu ? 22 : 21;
  const int padX = kind_ == Kind::Menu ? 18 : 20;
  const int left = padX + iconSize + 16;
  const int right = kind_ == Kind::Menu ? width - padX - 20 - 8 : width - padX;
  return QRect(left, 0, qMax(1, right - left), height);
}

int SidebarTile::heightForWidth(int width) const {
  if (kind_ == Kind::Icon) return 46 + 4;
  const int padY = kind_ == Kind::Menu ? 12 : 14;
  const int iconSize = kind_ == Kind::Menu ? 22 : 21;
  // A long label wraps onto a second line rather than being cut (bold measured: the widest).
  QFont f = fontPx(14.5, 700);
  const QRect need = QFontMetrics(f).boundingRect(labelRect(width, 10000), Qt::TextWordWrap, text());
  return padY + qMax(iconSize, need.height()) + padY;
}

QSize SidebarTile::sizeHint() const {
  if (kind_ == Kind::Icon) return {Sidebar::kCollapsedWidth, 46 + 4};
  return {Sidebar::kExpandedWidth, heightForWidth(Sidebar::kExpandedWidth)};
}

bool SidebarTile::event(QEvent* e) {
  if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
  if (kind_ == Kind::Icon) {
    switch (e->type()) {
      case QEvent::ToolTip:
        return true;  // shown after 400 ms by the timer instead
      case QEvent::HoverEnter:
        tooltipDelay_.start();
        break;
      case QEvent::HoverLeave:
        tooltipDelay_.stop();
        QToolTip::hideText();
        break;
      default:
        break;
    }
  }
  return QAbstractButton::event(e);
}

void SidebarTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool hover = underMouse() || isDown() || hasFocus();
  const QColor iconColour = danger_ ? colours::red600 : (selected_ ? kSelectedIcon : colours::grey500);
  const qreal dpr = devicePixelRatioF();

  if (kind_ == Kind::Icon) {
    const QRectF tile = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (selected_ || hover) {
      p.setPen(Qt::NoPen);
      p.setBrush(selected_ ? kSelectedBackground : colours::grey100);
      p.drawRoundedRect(tile, 10, 10);
    }
    p.drawPixmap(QPointF(tile.center().x() - 11, tile.center().y() - 11),
                 ui::iconPixmap(icon_, iconColour, 22, dpr));
    return;
  }

  if (selected_ || hover) p.fillRect(rect(), selected_ ? kSelectedBackground : colours::grey100);
  const int iconSize = kind_ == Kind::Menu ? 22 : 21;
  const int padX = kind_ == Kind::Menu ? 18 : 20;
  p.drawPixmap(QPointF(padX, (height() - iconSize) / 2.0), ui::iconPixmap(icon_, iconColour, iconSize, dpr));

  QColor labelColour = kLabelDark;
  if (danger_) {
    labelColour = colours::red600;
  } else if (selected_) {
    labelColour = kSelectedLabel;
  }
  p.setFont(labelFont());
  p.setPen(labelColour);
  if (kind_ == Kind::Menu) {
    p.drawPixmap(QPointF(width() - padX - 20, (height() - 20) / 2.0),
                 ui::iconPixmap(QStringLiteral("chevron_right"), colours::grey300, 20, dpr));
  }
  p.drawText(labelRect(width(), height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
}

// --- Sidebar -------------------------------------------------------------------------------

const QList<Sidebar::MenuItem>& Sidebar::menu() {
  static const QList<MenuItem> items = {
      {0, QStringLiteral("Dashboard"), QStringLiteral("grid_view"), QStringLiteral("dashboard")},
      {1, QStringLiteral("Tillora"), QStringLiteral("bolt"), QStringLiteral("tillora")},
      {2, QStringLiteral("Assets"), QStringLiteral("inventory"), QStringLiteral("items")},
      {3, QStringLiteral("Customers"), QStringLiteral("people"), QStringLiteral("customers")},
      {4, QStringLiteral("Rentals"), QStringLiteral("handshake"), QStringLiteral("rentals")},
      {5, QStringLiteral("Reports"), QStringLiteral("bar_chart"), QStringLiteral("reports")},
      {6, QStringLiteral("Partners"), QStringLiteral("groups"), QStringLiteral("partners")},
      {7, QStringLiteral("Partner Payments"), QStringLiteral("payments"), QStringLiteral("partner_payments")},
      {11, QStringLiteral("Loader Income"), QStringLiteral("local_shipping"), QStringLiteral("loader_income")},
      {8, QStringLiteral("Locations"), QStringLiteral("place"), QStringLiteral("locations")},
      {9, QStringLiteral("Separation Calculator"), QStringLiteral("calculate"), QStringLiteral("separation_calculator")},
      {10, QStringLiteral("Savings Account"), QStringLiteral("savings"), QStringLiteral("savings_account")},
      {12, QStringLiteral("Suppliers"), QStringLiteral("factory"), QStringLiteral("suppliers")},
      {13, QStringLiteral("Purchases"), QStringLiteral("shopping_cart"), QStringLiteral("purchases")},
      {14, QStringLiteral("Profit Splits"), QStringLiteral("pie_chart"), QStringLiteral("daily_profit_splits")},
      {15, QStringLiteral("Stock Transfers"), QStringLiteral("sync_alt"), QStringLiteral("stock_transfers")},
      {16, QStringLiteral("Maintenance"), QStringLiteral("build"), QStringLiteral("maintenance_logs")},
  };
  return items;
}

Sidebar::Sidebar(int selectedIndex, std::function<void(int)> onSelect, bool collapsed,
                 const QString& userName, std::function<void()> onLogout,
                 std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent),
      selectedIndex_(selectedIndex),
      onSelect_(std::move(onSelect)),
      collapsed_(collapsed),
      userName_(userName),
      onLogout_(std::move(onLogout)),
      onSettings_(std::move(onSettings)) {
  setObjectName(QStringLiteral("Sidebar"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#Sidebar { background-color: white; }"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  connect(&SettingsCache::instance(), &SettingsCache::changed, this, [this] { rebuild(); });
  rebuild();
}

void Sidebar::setParameters(int selectedIndex, bool collapsed, const QString& userName) {
  const bool formChanged = collapsed != collapsed_;
  selectedIndex_ = selectedIndex;
  collapsed_ = collapsed;
  if (userName != userName_) {
    userName_ = userName;
    if (name_) name_->setName(userName_);
  }
  if (formChanged) {
    rebuild();
  } else {
    applySelection();
  }
}

QList<Sidebar::MenuItem> Sidebar::visibleItems() const {
  QList<MenuItem> out;
  const SettingsCache& cache = SettingsCache::instance();
  for (const MenuItem& item : menu()) {
    if (cache.isModuleVisible(item.moduleKey)) out << item;
  }
  return out;
}

QStringList Sidebar::userNameLines() const { return name_ ? name_->shownLines() : QStringList(); }

QList<SidebarTile*> Sidebar::menuTiles() const {
  QList<SidebarTile*> out;
  for (const auto& t : tiles_) {
    if (t) out << t.data();
  }
  return out;
}

void Sidebar::rebuild() {
  // The old form goes later: a click on one of its tiles may be what asked for the rebuild.
  if (body_) {
    body_->hide();
    layout_->removeWidget(body_);
    body_->deleteLater();
  }
  tiles_.clear();
  name_ = nullptr;
  const QList<MenuItem> entries = visibleItems();
  body_ = collapsed_ ? buildCollapsed(entries) : buildExpanded(entries);
  layout_->addWidget(body_);
  body_->show();
  applySelection();
}

void Sidebar::applySelection() {
  for (const auto& t : tiles_) {
    if (t) t->setSelected(t->property("moduleIndex").toInt() == selectedIndex_);
  }
}

QWidget* Sidebar::header() {
  auto* box = new GradientBox();
  box->setObjectName(QStringLiteral("sidebarHeader"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(18, 18, 8, 16);
  row->setSpacing(12);
  row->addWidget(shopTile(46, 12, 26, box), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  name_ = new SidebarNameLabel(box);
  name_->setObjectName(QStringLiteral("sidebarUserName"));
  name_->setName(userName_);
  texts->addWidget(name_);
  auto* sub = new QLabel(box);
  sub->setTextFormat(Qt::PlainText);
  sub->setText(QStringLiteral("Rental Management"));
  sub->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179); font-size: 12px;"));
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  return box;
}

SidebarTile* Sidebar::menuTile(const MenuItem& entry, QWidget* parent) {
  auto* tile = new SidebarTile(collapsed_ ? SidebarTile::Kind::Icon : SidebarTile::Kind::Menu,
                               entry.icon, entry.label, false, parent);
  tile->setObjectName(QStringLiteral("sidebarTile_%1").arg(entry.index));
  tile->setProperty("moduleIndex", entry.index);
  const int index = entry.index;
  connect(tile, &QAbstractButton::clicked, this, [this, index] {
    if (onSelect_) onSelect_(index);
  });
  tiles_ << tile;
  return tile;
}

SidebarTile* Sidebar::bottomTile(const QString& icon, const QString& label,
                                 std::function<void()> action, bool danger, QWidget* parent) {
  auto* tile = new SidebarTile(SidebarTile::Kind::Bottom, icon, label, danger, parent);
  connect(tile, &QAbstractButton::clicked, this, [action] {
    if (action) action();
  });
  return tile;
}

SidebarTile* Sidebar::collapsedBottom(const QString& icon, const QString& label,
                                      std::function<void()> action, bool danger, QWidget* parent) {
  auto* tile = new SidebarTile(SidebarTile::Kind::Icon, icon, label, danger, parent);
  connect(tile, &QAbstractButton::clicked, this, [action] {
    if (action) action();
  });
  return tile;
}

namespace {
// The scrolling area of the menu entries.
QScrollArea* entryArea(QWidget* parent, QWidget** listOut, QVBoxLayout** layoutOut, int vpad) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("sidebarEntries"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A slim scroll bar, so that the collapsed strip keeps its icons centred.
  scroll->setStyleSheet(QStringLiteral(
      "QScrollArea { background: white; }"
      "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
      "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 30px; margin: 0; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }").arg(ui::hex(colours::grey300)));
  auto* list = new QWidget();
  list->setObjectName(QStringLiteral("sidebarEntryList"));
  list->setAttribute(Qt::WA_StyledBackground);
  list->setStyleSheet(QStringLiteral("#sidebarEntryList { background: white; }"));
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, vpad, 0, vpad);
  layout->setSpacing(0);
  scroll->setWidget(list);
  *listOut = list;
  *layoutOut = layout;
  return scroll;
}
}  // namespace

QWidget* Sidebar::buildExpanded(const QList<MenuItem>& entries) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 6);
  column->setSpacing(0);
  column->addWidget(header());

  QWidget* list = nullptr;
  QVBoxLayout* items = nullptr;
  column->addWidget(entryArea(body, &list, &items, 4), 1);
  if (entries.isEmpty()) {
    auto* empty = new QLabel(list);
    empty->setObjectName(QStringLiteral("sidebarEmpty"));
    empty->setTextFormat(Qt::PlainText);
    empty->setText(QStringLiteral("No modules enabled.\nGo to Settings to enable."));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; padding: 20px;").arg(ui::hex(colours::grey500)));
    items->addWidget(empty);
  }
  for (const MenuItem& entry : entries) items->addWidget(menuTile(entry, list));
  items->addStretch(1);

  column->addWidget(line(body));
  auto* settings = bottomTile(QStringLiteral("settings"), QStringLiteral("Settings"), onSettings_, false, body);
  settings->setObjectName(QStringLiteral("sidebarSettings"));
  column->addWidget(settings);
  column->addWidget(line(body));
  auto* logout = bottomTile(QStringLiteral("logout"), QStringLiteral("Logout"), onLogout_, true, body);
  logout->setObjectName(QStringLiteral("sidebarLogout"));
  column->addWidget(logout);
  return body;
}

QWidget* Sidebar::buildCollapsed(const QList<MenuItem>& entries) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 6);
  column->setSpacing(0);

  auto* strip = new GradientBox(body);
  strip->setObjectName(QStringLiteral("sidebarHeader"));
  strip->setFixedHeight(62);
  auto* centre = new QHBoxLayout(strip);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(shopTile(40, 10, 22, strip), 0, Qt::AlignCenter);
  column->addWidget(strip);

  QWidget* list = nullptr;
  QVBoxLayout* items = nullptr;
  column->addWidget(entryArea(body, &list, &items, 6), 1);
  for (const MenuItem& entry : entries) items->addWidget(menuTile(entry, list));
  items->addStretch(1);

  column->addWidget(line(body));
  auto* settings = collapsedBottom(QStringLiteral("settings"), QStringLiteral("Settings"), onSettings_, false, body);
  settings->setObjectName(QStringLiteral("sidebarSettings"));
  column->addWidget(settings);
  auto* logout = collapsedBottom(QStringLiteral("logout"), QStringLiteral("Logout"), onLogout_, true, body);
  logout->setObjectName(QStringLiteral("sidebarLogout"));
  column->addWidget(logout);
  return body;
}
