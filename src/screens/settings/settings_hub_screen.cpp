#include "screens/settings/settings_hub_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/screen_factory.h"
#include "screens/settings/settings_page_parts.h"
#include "screens/settings/settings_screens.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/page_focus.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"

namespace settings_hub {

namespace {

QColor hubRgb(unsigned v) { return QColor::fromRgb(v); }

QColor hubTint(QColor c, qreal alpha) {
  c.setAlphaF(alpha);
  return c;
}

// The group header: its icon on a tinted tile, the title and a grey pill with the card count.
QWidget* hubGroupHeader(const Group& group) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("hubGroupHeader"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* tile = new QLabel(row);
  tile->setFixedSize(32, 32);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(group.icon, group.colour, 18));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(hubTint(group.colour, 0.12).name(QColor::HexArgb)));
  layout->addWidget(tile);
  auto* title = ui::plainLabel(group.title, QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(ui::hex(colours::grey900)), row);
  title->setObjectName(QStringLiteral("hubGroupTitle"));
  layout->addWidget(title);
  auto* pill = ui::plainLabel(QString::number(group.cards.size()),
                              QStringLiteral("color: %1; background: %2; border-radius: 9px;"
                                             " padding: 1px 8px; font-size: 12px; font-weight: 600;").arg(ui::hex(colours::grey600), ui::hex(colours::grey200)),
                              row);
  pill->setObjectName(QStringLiteral("hubGroupCount"));
  layout->addWidget(pill);
  layout->addStretch();
  return row;
}

}  // namespace

const QList<Group>& groups() {
  using namespace screens;
  using namespace settings_pages;
  static const QList<Group> table = [] {
    const QColor indigo = colours::indigo600, violet = colours::violet600, emerald = colours::emerald500,
                 amber = colours::amber500, teal = colours::teal600;
    // Rose 600, sky 600 and slate 600: the hub alone uses them.
    const QColor rose = hubRgb(0xE11D48), sky = hubRgb(0x0284C7), slate = hubRgb(0x475569);
    return QList<Group>{
        {"Appearance & Layout", "palette", violet,
         {{"Appearance / Theme", "Choose color theme for your app", "palette", violet, [] { return themePicker(); }},
          {"Sidebar Modules", "Choose which modules appear in the menu", "menu", indigo, [] { return sidebarSettings(); }},
          {"Dashboard Cards", "Choose which cards appear on dashboard", "dashboard", sky, [] { return dashboardCardsSettings(); }},
          {"Quick Actions", "Choose quick action buttons", "bolt", amber, [] { return quickActionsSettings(); }}}},
        {"Forms & Fields", "description", indigo,
         {{"Rental Form Fields", "Customize fields on Create Rental page", "description", indigo, [] { return rentalFormFields(); }},
          {"Return Form Fields", "Fields in Return Rental modal", "assignment_return", emerald, [] { return returnFormFields(); }},
          {"Payment Form Fields", "Fields in Receive Payment modal", "payments", teal, [] { return paymentFormFields(); }}}},
        {"Extra Form Fields", "tune", teal,
         {{"Item Form Fields", "Customize fields on Item form", "inventory", indigo,
           [] { return formFields(QStringLiteral("items"), QStringLiteral("Item Form Fields")); }},
          {"Customer Form Fields", "Customize fields on Customer form", "people", sky,
           [] { return formFields(QStringLiteral("customers"), QStringLiteral("Customer Form Fields")); }},
          {"Loader Income Fields", "Customize Loader Income form", "local_shipping", amber,
           [] { return formFields(QStringLiteral("loader_incomes"), QStringLiteral("Loader Income Fields")); }},
          {"Partner Payment Fields", "Customize Partner Payment form", "payments", emerald,
           [] { return formFields(QStringLiteral("partner_payments"), QStringLiteral("Partner Payment Fields")); }},
          {"Purchase Form Fields", "Customize Purchase form", "shopping_cart", rose,
           [] { return formFields(QStringLiteral("purchases"), QStringLiteral("Purchase Form Fields")); }}}},
        {"Tables & Columns", "table_chart", sky,
         {{"Rental Table Columns", "Choose which columns appear in rentals list", "table_chart", sky,
           [] { return rentalTableColumns(); }}}},
        {"Printer & Receipts", "print", slate,
         {{"Print Settings", "Printer, paper size, receipt header/footer", "print", slate, [] { return printSettings(); }}}},
        {"Reports", "bar_chart", emerald,
         {{"Item Revenue Report", "Top items by rental revenue", "inventory", emerald, [] { return itemReportScreen(); }},
          {"Category Report", "Revenue grouped by category", "category", violet, [] { return categoryReportScreen(); }},
          {"Stock Summary", "Current stock value breakdown", "analytics", sky, [] { return stockSummaryReportScreen(); }}}},
        {"Actions & Security", "shield", rose,
         {{"Rental Action Buttons", "Choose which buttons appear (Return, Edit, etc.)", "touch_app", indigo,
           [] { return rentalActions(); }},
          {"Security & PIN", "Protect sensitive actions with a PIN", "shield", rose, [] { return passwordSettings(); }}}},
        {"Business", "business_center", amber,
         {{"Recycle Bin", "Restore or permanently delete items/rentals", "delete_outline", rose, [] { return recycleBinScreen(); }},
          {"Team Members", "Manage users who can access this business", "groups", indigo, [] { return usersScreen(); }},
          {"Item Categories", "Manage item categories (chairs, tables, tents)", "category", amber,
           [] { return itemCategoriesScreen(); }},
          {"Business Profile", "Business name, phone, address", "storefront", emerald, [] { return businessProfile(); }}}},
    };
  }();
  return table;
}

HubCard::HubCard(const Card& card, QWidget* parent) : QAbstractButton(parent), colour_(card.colour) {
  setObjectName(QStringLiteral("hubCard"));
  setText(card.title);
  setAccessibleName(card.title);
  setAccessibleDescription(card.subtitle);
  setFixedSize(320, 92);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 14, 14, 14);
  layout->setSpacing(14);
  auto* tile = new QLabel(this);
  tile->setFixedSize(48, 48);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(card.icon, card.colour, 24));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(hubTint(card.colour, 0.12).name(QColor::HexArgb)));
  tile->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(tile);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  auto* title = new ui::ElidedLabel(card.title, this);
  title->setObjectName(QStringLiteral("hubCardTitle"));
  title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(ui::hex(colours::grey900)));
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(title);
  auto* subtitle = new QLabel(this);
  subtitle->setObjectName(QStringLiteral("hubCardSubtitle"));
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setWordWrap(true);
  subtitle->setMaximumHeight(2 * subtitle->fontMetrics().lineSpacing() + 4);  // at most two lines
  subtitle->setText(card.subtitle);
  subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::grey500)));
  subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(subtitle);
  texts->addStretch();
  layout->addLayout(texts, 1);
  auto* chevron = new QLabel(this);
  chevron->setPixmap(ui::iconPixmap(QStringLiteral("chevron_right"), QColor(0x9C, 0xA3, 0xAF), 18));
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(chevron);
}

void HubCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -3);
  ui::paintBoxShadow(p, r, 14, QColor(0, 0, 0, 14), 6, QPointF(0, 2));
  p.setPen(QPen(hasFocus() ? QColor(0x4F, 0x46, 0xE5) : QColor(0xE5, 0xE7, 0xEB), hasFocus() ? 2 : 1));
  p.setBrush(isDown() ? QColor(0xF3, 0xF4, 0xF6) : (underMouse() ? QColor(0xFA, 0xFA, 0xFB) : Qt::white));
  p.drawRoundedRect(r, 14, 14);
}

void HubCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace settings_hub

SettingsHubScreen::SettingsHubScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsHubScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "lightPage");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("hubScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  ui::setStyleRole(scroll, "lightPage");
  outer->addWidget(scroll);
  auto* body = new QWidget();
  ui::setStyleRole(body, "lightPage");
  scroll->setWidget(body);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(0);

  auto* head = new QHBoxLayout();
  head->setSpacing(14);
  back_ = settings_parts::backButton(this);
  back_->setObjectName(QStringLiteral("hubBackButton"));
  back_->hide();  // shown once the hub is known to be a page of its own
  head->addWidget(back_, 0, Qt::AlignVCenter);
  auto* tile = new QWidget(body);
  tile->setFixedSize(48, 48);
  tile->setObjectName(QStringLiteral("hubHeaderTile"));
  tile->setAttribute(Qt::WA_StyledBackground);
  tile->setStyleSheet(QStringLiteral("QWidget#hubHeaderTile { border-radius: 13px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }").arg(ui::hex(colours::indigo600), ui::hex(colours::violet600)));
  auto* tileLayout = new QVBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  auto* glyph = new QLabel(tile);
  glyph->setAlignment(Qt::AlignCenter);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("settings"), Qt::white, 24));
  glyph->setStyleSheet(QStringLiteral("background: transparent;"));
  tileLayout->addWidget(glyph);
  head->addWidget(tile);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  // The page's heading: the hub opens on it.
  auto* title = new ui::PageHeading(QStringLiteral("Settings"), body);
  title->setObjectName(QStringLiteral("hubTitle"));
  title->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: 800;").arg(ui::hex(colours::grey900)));
  texts->addWidget(title);
  texts->addWidget(ui::plainLabel(QStringLiteral("Customize your business preferences"),
                                  QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), body));
  head->addLayout(texts, 1);
  layout->addLayout(head);
  layout->addSpacing(28);

  for (const settings_hub::Group& group : settings_hub::groups()) {
    auto* groupBox = new QWidget(body);
    groupBox->setObjectName(QStringLiteral("hubGroup"));
    groupBox->setAccessibleName(group.title);
    auto* g = new QVBoxLayout(groupBox);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    g->addWidget(settings_hub::hubGroupHeader(group));
    auto* cards = new QWidget(groupBox);
    auto* flow = new ui::FlowLayout(cards, 0, 14, 14);
    for (const settings_hub::Card& card : group.cards) {
      auto* button = new settings_hub::HubCard(card, cards);
      connect(button, &QAbstractButton::clicked, this, [this, card] { open(card); });
      flow->addWidget(button);
    }
    g->addWidget(cards);
    layout->addWidget(groupBox);
    layout->addSpacing(28);
  }
  layout->addSpacing(40);
  layout->addStretch();
}

bool SettingsHubScreen::isOwnPage() const {
  ui::Navigator* nav = ui::Navigator::of(this);
  ui::Route* route = nav ? nav->routeOf(this) : nullptr;
  // The first page has nowhere to go back to.
  return route && route->content() == this && nav->routes().first() != route;
}

void SettingsHubScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  back_->setVisible(isOwnPage());
}

void SettingsHubScreen::open(const settings_hub::Card& card) {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) return;
  // The page's result is dropped: the hub stays as it is and reloads nothing.
  nav->pushPage(card.open());
}
