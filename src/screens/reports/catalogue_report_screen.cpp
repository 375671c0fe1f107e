#include "screens/reports/catalogue_report_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "screens/finance/finance_look.h"
#include "services/api_service.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/painting.h"

namespace catalogue_report {

namespace {

const QColor kPurple(0x8B, 0x5C, 0xF6);

// What an entry's card says; `rank` counts the rows from 1.
QString entrySaid(Kind kind, const Row& r, size_t rank) {
  if (kind == Kind::Stock) {
    return QStringLiteral("%1, %2, %3, %4").arg(r.name).arg(r.quantity).arg(catalogueMoneyText(r.purchasePrice), catalogueMoneyText(r.value));
  }
  QString text = r.name + QStringLiteral(", ") + QString::number(r.quantity) + QStringLiteral(" units rented, ") + catalogueMoneyText(r.revenue);
  if (kind == Kind::Items) text = QString::number(rank) + QStringLiteral(". ") + text;
  return text;
}

struct StockColumns {
  QRect item, qty, price, value;
};
StockColumns stockColumns(const QRect& r) {
  const QRect in = r.adjusted(14, 0, -14, 0);
  const int unit = in.width() / 12;
  StockColumns c;
  c.item = QRect(in.left(), in.top(), unit * 4, in.height());
  c.qty = QRect(c.item.right() + 1, in.top(), unit * 2, in.height());
  c.price = QRect(c.qty.right() + 1, in.top(), unit * 3, in.height());
  c.value = QRect(c.price.right() + 1, in.top(), in.right() - c.price.right(), in.height());
  return c;
}

class EntryDelegate : public QStyledItemDelegate {
public:
  explicit EntryDelegate(const CatalogueReportScreen* page) : page_(page) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), page_->kind() == Kind::Stock ? 56 : 92);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    const Row* r = model ? page_->rowOf(model->recordAt(index.row())) : nullptr;
    if (!r) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(0, 4, 0, -4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(shape, Qt::white);
    p->setPen(QPen(colours::grey200, 1));
    p->drawPath(shape);
    if (ui::keyboardOn(option)) ui::paintFocusRing(*p, QRectF(card), 12);
    const auto elide = [p](const QString& t, int w) { return QFontMetrics(p->font()).elidedText(t, Qt::ElideRight, w); };
    if (page_->kind() == Kind::Stock) {
      const StockColumns c = stockColumns(card);
      p->setFont(ui::fontPx(13.5, 700));
      p->setPen(colours::grey900);
      p->drawText(c.item, Qt::AlignLeft | Qt::AlignVCenter, elide(r->name, c.item.width() - 6));
      p->setPen(colours::emerald500);
      p->drawText(c.qty, Qt::AlignCenter, QString::number(r->quantity));
      p->setFont(ui::fontPx(13));
      p->setPen(colours::grey500);
      p->drawText(c.price, Qt::AlignRight | Qt::AlignVCenter, elide(catalogueMoneyText(r->purchasePrice), c.price.width()));
      p->setFont(ui::fontPx(13.5, 700));
      p->setPen(colours::indigo600);
      p->drawText(c.value, Qt::AlignRight | Qt::AlignVCenter, elide(catalogueMoneyText(r->value), c.value.width()));
      p->restore();
      return;
    }
    const bool items = page_->kind() == Kind::Items;
    const QRect badge(card.left() + 14, card.top() + 14, 40, 40);
    QColor badgeColour = kPurple;
    QColor badgeFill = kPurple;
    badgeFill.setAlphaF(0.12);
    if (items) {
      const int i = index.row();
      badgeColour = i == 0 ? colours::amber500 : i == 1 ? colours::grey500 : i == 2 ? QColor(0x92, 0x40, 0x0E) : colours::grey500;
      badgeFill = badgeColour;
      badgeFill.setAlphaF(0.15);
      if (i >= 3) badgeFill = colours::grey100;
    }
    p->setPen(Qt::NoPen);
    p->setBrush(badgeFill);
    p->drawRoundedRect(badge, 10, 10);
    if (items) {
      p->setFont(ui::fontPx(15, 700));
      p->setPen(badgeColour);
      p->drawText(badge, Qt::AlignCenter, QString::number(index.row() + 1));
    } else {
      p->drawPixmap(badge.center().x() - 10, badge.center().y() - 10, ui::iconPixmap(QStringLiteral("label"), kPurple, 20));
    }
    const QString money = catalogueMoneyText(r->revenue);
    p->setFont(ui::fontPx(14.5, 700));
    const int moneyWidth = QFontMetrics(p->font()).horizontalAdvance(money) + 4;
    const int left = badge.right() + 14;
    const int right = card.right() - 14;
    p->setPen(items ? colours::emerald500 : kPurple);
    p->drawText(QRect(right - moneyWidth, card.top() + 14, moneyWidth, 22), Qt::AlignRight | Qt::AlignVCenter, money);
    p->setPen(colours::grey900);
    p->drawText(QRect(left, card.top() + 14, right - moneyWidth - 10 - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
                elide(r->name, right - moneyWidth - 10 - left));
    const QString units = QString::number(r->quantity) + QStringLiteral(" units rented");
    p->setFont(ui::fontPx(12));
    p->setPen(colours::grey500);
    const QRect bar(items ? left : card.left() + 14, items ? card.top() + 44 : card.bottom() - 18, 0, items ? 5 : 6);
    const QRect barRect(bar.left(), bar.top(), right - bar.left(), bar.height());
    p->drawText(QRect(left, items ? card.top() + 56 : card.top() + 38, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, units);
    p->setPen(Qt::NoPen);
    p->setBrush(colours::grey100);
    p->drawRoundedRect(barRect, barRect.height() / 2.0, barRect.height() / 2.0);
    if (r->bar > 0) {
      QRectF filled(barRect);
      filled.setWidth(barRect.width() * r->bar);
      p->setBrush(items ? colours::indigo600 : kPurple);
      p->drawRoundedRect(filled, barRect.height() / 2.0, barRect.height() / 2.0);
    }
    p->restore();
  }

private:
  const CatalogueReportScreen* page_;
};

struct KindLook {
  QString objectName, title, heading, emptyIcon, emptyTitle, emptyHint;
  QString moneyLabel, moneyIcon;
  QColor moneyColour;
  QColor qtyColour;
  QString qtyIcon;
};

KindLook lookOf(Kind kind) {
  switch (kind) {
    case Kind::Categories:
      return {QStringLiteral("CategoryReportScreen"), QStringLiteral("Category Report"), QStringLiteral("CATEGORIES BY REVENUE"),
              QStringLiteral("category"), QStringLiteral("No category data yet"), QString(), QStringLiteral("Total Revenue"),
              QStringLiteral("trending_up"), colours::emerald500, kPurple, QStringLiteral("label")};
    case Kind::Items:
      return {QStringLiteral("ItemReportScreen"), QStringLiteral("Item Revenue Report"), QStringLiteral("TOP ITEMS BY REVENUE"),
              QStringLiteral("inventory"), QStringLiteral("No item data yet"), QStringLiteral("Items will appear here after rentals are returned"),
              QStringLiteral("Total Revenue"), QStringLiteral("trending_up"), colours::emerald500, colours::indigo600,
              QStringLiteral("inventory")};
    case Kind::Stock: break;
  }
  return {QStringLiteral("StockSummaryReportScreen"), QStringLiteral("Stock Summary"), QStringLiteral("STOCK BREAKDOWN"),
          QStringLiteral("package"), QStringLiteral("No stock data"), QString(), QStringLiteral("Total Value"), QStringLiteral("wallet"),
          colours::indigo600, colours::emerald500, QStringLiteral("inventory")};
}

}  // namespace
}  // namespace catalogue_report

using namespace catalogue_report;

CatalogueReportScreen::CatalogueReportScreen(Kind kind, QWidget* parent)
    : ui::ListPage({.name = lookOf(kind).objectName,
                    .title = lookOf(kind).title,
                    .bar = Bar::Back,
                    .body = {.loadingName = QStringLiteral("catalogueLoading"),
                             .failureName = QStringLiteral("catalogueError"),
                             .contentName = QStringLiteral("catalogueContent"),
                             .failure = Failure::Retry,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 12}},
                   parent),
      kind_(kind) {
  const KindLook look = lookOf(kind);
  QWidget* content = this->content();
  QVBoxLayout* contentColumn = header();
  summary_ = new QWidget(content);
  auto* cards = new QHBoxLayout(summary_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(10);
  cards->addWidget(finance_look::summaryCard(look.moneyLabel, look.moneyColour, look.moneyIcon, QStringLiteral("catalogueTotalMoney"), summary_), 1);
  cards->addWidget(finance_look::summaryCard(QStringLiteral("Total Qty"), look.qtyColour, look.qtyIcon, QStringLiteral("catalogueTotalQty"), summary_), 1);
  contentColumn->addWidget(summary_);
  heading_ = ui::plainLabel(look.heading, QStringLiteral("color: #6B7280; font-size: 11px; font-weight: 700; letter-spacing: 1px;"), content);
  heading_->setObjectName(QStringLiteral("catalogueHeading"));
  contentColumn->addWidget(heading_);
  if (kind == Kind::Stock) {
    stockHeader_ = new QWidget(content);
    stockHeader_->setObjectName(QStringLiteral("catalogueStockHeader"));
    stockHeader_->setAttribute(Qt::WA_StyledBackground);
    stockHeader_->setStyleSheet(QStringLiteral("#catalogueStockHeader { background: #EEF2FF; border-radius: 8px; }"));
    stockHeader_->setFixedHeight(34);
    auto* h = new QHBoxLayout(stockHeader_);
    h->setContentsMargins(14, 0, 14, 0);
    const QString style = QStringLiteral("color: #4F46E5; font-size: 11px; font-weight: 700; letter-spacing: 1px;");
    const struct {
      QString t;
      int stretch;
      Qt::Alignment a;
    } heads[] = {{QStringLiteral("ITEM"), 4, Qt::AlignLeft}, {QStringLiteral("QTY"), 2, Qt::AlignHCenter},
                 {QStringLiteral("PRICE"), 3, Qt::AlignRight}, {QStringLiteral("VALUE"), 3, Qt::AlignRight}};
    for (const auto& x : heads) {
      auto* l = ui::plainLabel(x.t, style, stockHeader_);
      l->setAlignment(x.a | Qt::AlignVCenter);
      h->addWidget(l, x.stretch);
    }
    contentColumn->addWidget(stockHeader_);
  }
  auto* empty = new QWidget(content);
  empty->setObjectName(QStringLiteral("catalogueEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setContentsMargins(0, 40, 0, 40);
  auto* glyph = new QLabel(empty);
  glyph->setObjectName(QStringLiteral("catalogueEmptyGlyph"));
  glyph->setPixmap(ui::iconPixmap(look.emptyIcon, QColor(0xD1, 0xD5, 0xDB), 56));
  glyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(glyph);
  for (const auto& [text, style] : {std::pair{look.emptyTitle, QStringLiteral("font-size: 15px; color: #6B7280; font-weight: 600;")},
                                    std::pair{look.emptyHint, QStringLiteral("font-size: 12.5px; color: #9CA3AF;")}}) {
    if (text.isEmpty()) continue;
    auto* l = ui::plainLabel(text, style, empty);
    l->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(l);
  }
  emptyColumn->addStretch(1);
  ui::RecordListView* list = addList({.name = QStringLiteral("catalogueList"),
                                      .accessibleName = look.heading,
                                      .describe =
                                          [this](const RecordSet&, size_t record) {
                                            const Row* r = rowOf(record);
                                            return r ? entrySaid(kind_, *r, record + 1) : QString();
                                          },
                                      .delegate = new EntryDelegate(this)});
  // The empty view lies over the list, which stays shown so that it can be pulled to refresh.
  list->setEmptyView(empty);
  enablePullToRefresh();
  setFetch([this] { return fetchReport(); }, QStringLiteral("catalogue report load"));
  startLoading();
}

CatalogueReportScreen::~CatalogueReportScreen() = default;

const Row* CatalogueReportScreen::rowOf(size_t record) const {
  return record < view_.rows.size() ? &view_.rows[record] : nullptr;
}

void CatalogueReportScreen::showSummary(const RecordSet& entries, int) {
  finance_look::setSummaryCardValue(summary_, QStringLiteral("catalogueTotalMoney"), catalogueMoneyText(view_.totalMoney));
  finance_look::setSummaryCardValue(summary_, QStringLiteral("catalogueTotalQty"), wholeText(view_.totalQty));
  const bool none = entries.empty();
  heading_->setVisible(!none);
  if (stockHeader_) stockHeader_->setVisible(!none);
}

QCoro::Task<Records> CatalogueReportScreen::fetchReport() {
  QPointer<CatalogueReportScreen> self(this);
  // One co_await per statement: GCC mishandles co_await inside a conditional expression.
  Json reply;
  if (kind_ == Kind::Categories) {
    auto fetching = ApiService::fetchCategoryReport();
    reply = co_await fetching;
  } else if (kind_ == Kind::Items) {
    auto fetching = ApiService::fetchItemReport();
    reply = co_await fetching;
  } else {
    auto loading = ApiService::fetchStockSummary();
    reply = co_await loading;
  }
  if (!self) co_return record_set::none();
  // The figures and rows go with the records handed over: record i is rows[i].
  view_ = viewOf(kind_, reply);
  co_return shownEntries(kind_, reply, view_);
}
