/*
 * Shows one customer's ledger: contact details, a searchable list of entries, totals and a payment
 * button. load() fetches the ledger into ledger_, and redraw() picks the loading, error or content
 * view from isLoading_ and error_ and fills the widgets. For the list, timeline() filters and
 * reverses the entries, makeRow() turns each into texts and colours, LedgerModel holds the rows
 * and LedgerDelegate paints them. The widgets come from build(), which has to run before the first
 * redraw(). The coroutines check a QPointer after each wait before they use the page again.
 */
#include "screens/customers/customer_detail_screen.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/screen_factory.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/field_icons.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "screens/customers/customer_payment_dialog.h"

namespace ledger_ui {


namespace {


// Drops the sign: -250 and 250 give the same text, so the direction has to come from a colour or a
// word beside it.
QString rs(double amount) { return QStringLiteral("Rs ") + formats::fmt(std::abs(amount)); }

}  // namespace

// Prepares all texts and colours of an entry once, so the delegate has just to measure and draw.
LedgerRow makeRow(const Json& entry) {
  LedgerRow r;
  const Json& type = json_read::member(entry, "type");
  // The kind is tested before get(), which throws on a value that is not a string. Whatever is not
  // exactly "rental", a missing type included, becomes a "Payment-In".
  r.rental = type.is_string() && type.get<std::string>() == "rental";
  r.title = r.rental ? QStringLiteral("Sale / Rental") : QStringLiteral("Payment-In");
  r.reference = json_read::textOf(entry, "reference");
  r.date = CustomerDetailScreen::fmtDate(json_read::member(entry, "date"));
  r.description = json_read::textOf(entry, "description");
  const QString status = json_read::textOf(entry, "status");
  // A payment shows no status even if the entry carries one. The colour goes by the text as
  // received: "open" is amber, and "closed" or "OPEN" is green, though each is shown in capitals.
  if (r.rental && !status.isEmpty()) {
    r.status = status.toUpper();
    r.statusColour = status == QLatin1String("open") ? colours::amber500 : colours::emerald500;
  }
  const double debit = json_read::readAmount(entry, "debit");
  const double credit = json_read::readAmount(entry, "credit");
  const double balance = json_read::readAmount(entry, "balance");
  // Amounts of zero or less are left out, but the balance stays. A rental with debit 5000, credit
  // 2000 and balance 3000 gets "Total", "Advance" and a red "Balance"; a payment with credit 3000
  // and balance 0 gets "Amount" and a green "Balance".
  if (debit > 0) r.figures.push_back({QStringLiteral("Total"), rs(debit), QColor(0x11, 0x18, 0x27)});
  if (credit > 0) {
    r.figures.push_back({r.rental ? QStringLiteral("Advance") : QStringLiteral("Amount"), rs(credit), colours::emerald500});
  }
  r.figures.push_back({QStringLiteral("Balance"), rs(balance), balance > 0 ? colours::materialRed600 : colours::emerald500});

  // The painted tile is just pixels to a screen reader, so the model hands out this sentence
  // instead. Empty parts are skipped so that no stray commas are read.
  QStringList parts{r.title};
  if (!r.status.isEmpty()) parts << r.status;
  if (!r.reference.isEmpty()) parts << r.reference;
  if (!r.date.isEmpty()) parts << r.date;
  if (!r.description.isEmpty()) parts << r.description;
  for (const auto& f : r.figures) parts << f.label + QLatin1Char(' ') + f.value;
  r.accessible = parts.join(QStringLiteral(", "));
  return r;
}

// Reads the sums from the "totals" object, or from the ledger itself when there is no such object.
LedgerTotals readTotals(const Json& ledger, double customerBalance) {
  const Json& totalsMember = json_read::member(ledger, "totals");
  const Json& totals = totalsMember.is_object() ? totalsMember : ledger;
  // The first spelling wins unless it is null, so a total_billed of 0 is kept and does not fall
  // through to totalBilled. The result refers into the ledger and is not a copy.
  const auto firstOf = [&](const char* key, const char* other) -> const Json& {
    const Json& v = json_read::member(totals, key);
    return v.is_null() ? json_read::member(totals, other) : v;
  };
  LedgerTotals t;
  t.billed = json_read::readAmount(firstOf("total_billed", "totalBilled"));
  t.payments = json_read::readAmount(firstOf("total_payments", "totalPayments"));
  const Json& balance = json_read::member(totals, "balance");
  // With a customerBalance of 750, a missing or null balance gives 0, and one that tryReadAmount()
  // cannot read gives 750.
  if (balance.is_null()) {
    t.balance = 0;
  } else {
    // Only a balance that is there but does not read falls back to the customer's.
    t.balance = json_read::tryReadAmount(balance).value_or(customerBalance);
  }
  return t;
}

// Holds the finished rows for the list. The delegate casts index.model() to this type and fetches
// whole rows with rowAt(), so the model must be set on the view directly, with no proxy model
// between them.
class LedgerModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;
  // The swap has to happen between the two reset calls, which tell the view to drop its indexes
  // and sizes. Pointers obtained from rowAt() are invalid afterwards.
  void setRows(std::vector<LedgerRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  // Answers null for a row out of range; the callers test for it.
  const LedgerRow* rowAt(int row) const {
    return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr;
  }
  // The list is flat, so a valid parent has no rows.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const LedgerRow* r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return r->accessible;
    return {};
  }

private:
  std::vector<LedgerRow> rows_;
};

// Paints one timeline tile.
class LedgerDelegate : public QStyledItemDelegate {
public:
  static constexpr int kPad = 14;
  static constexpr int kGap = 5;  // above and below each tile
  static constexpr int kIcon = 38;
  static constexpr int kRightGap = 10;  // room for the scroll bar

  LedgerDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

  // Answers 0, 1 or 2. Both sizeHint() and paint() ask here, so the height reserved and the lines
  // drawn agree. The 13-pixel font must remain the one paint() uses for the description.
  int descriptionLines(const LedgerRow& r, const QFont& base) const {
    if (r.description.isEmpty()) return 0;
    QFont f = base;
    f.setPixelSize(13);
    const int width = textWidth();
    return QFontMetrics(f).horizontalAdvance(r.description) > width ? 2 : 1;
  }
  // The width left for text beside the icon: a viewport of 800 gives 800 - 28 - 38 - 13 - 1 - 10 =
  // 710. The floor of 100 keeps it usable while the view is still tiny or not laid out. It must
  // follow the insets used in paint().
  int textWidth() const { return qMax(100, view_->viewport()->width() - 2 * kPad - kIcon - 13 - 1 - kRightGap); }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const LedgerRow* r = static_cast<const LedgerModel*>(index.model())->rowAt(index.row());
    if (!r) return {};
    const int lines = descriptionLines(*r, option.font);
    // Adds up the same steps by which paint() moves y, so a change there is needed here too. A
    // tile takes 108 pixels without a description, 130 with one line of it and 148 with two.
    const int height = 2 * kGap + kPad + 22 + 18 + (lines ? lines * 18 + 4 : 0) + 8 + 22 + kPad;
    return {qMax(0, view_->viewport()->width() - 1), height};
  }

  // Draws from top to bottom with y as the running position: title row, reference, description,
  // figures. The painter is shared with the other items, hence the save() at the start and the
  // restore() at the end.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const LedgerRow* r = static_cast<const LedgerModel*>(index.model())->rowAt(index.row());
    if (!r) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect tile = option.rect.adjusted(1, kGap, -kRightGap, -kGap);
    const QColor accent = r->rental ? colours::materialOrange700 : colours::emerald500;
    p->setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
    p->setBrush(Qt::white);
    // The half-pixel inset puts the one-pixel outline on whole pixels, so antialiasing does not
    // smear it over two.
    p->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const QRect icon(tile.left() + kPad, tile.top() + kPad, kIcon, kIcon);
    QColor tint = accent;
    tint.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawRoundedRect(QRectF(icon), 10, 10);
    // (38 - 20) / 2 = 9 centres the 20-pixel glyph in its square.
    p->drawPixmap(icon.left() + 9, icon.top() + 9,
                  ui::iconPixmap(r->rental ? QStringLiteral("receipt") : QStringLiteral("payments"), accent, 20));

    const int left = icon.right() + 13;
    const int right = tile.right() - kPad;
    int y = tile.top() + kPad;

    QFont small = option.font;
    small.setPixelSize(12);
    const QFontMetrics smallFm(small);
    const int dateWidth = smallFm.horizontalAdvance(r->date);
    p->setFont(small);
    p->setPen(colours::grey500);
    p->drawText(QRect(right - dateWidth, y, dateWidth, 22), Qt::AlignRight | Qt::AlignVCenter, r->date);

    QFont titleFont = option.font;
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    p->setFont(titleFont);
    p->setPen(accent);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(r->title);
    p->drawText(QRect(left, y, titleWidth + 2, 22), Qt::AlignLeft | Qt::AlignVCenter, r->title);
    if (!r->status.isEmpty()) {
      QFont pillFont = option.font;
      pillFont.setPixelSize(10);
      pillFont.setBold(true);
      // 14 extra pixels leave 7 on each side of the status text.
      const int w = QFontMetrics(pillFont).horizontalAdvance(r->status) + 14;
      const QRect pill(left + titleWidth + 10, y + 3, w, 17);
      QColor pillTint = r->statusColour;
      pillTint.setAlphaF(0.15);
      p->setPen(Qt::NoPen);
      p->setBrush(pillTint);
      p->drawRoundedRect(QRectF(pill), 8, 8);
      p->setFont(pillFont);
      p->setPen(r->statusColour);
      p->drawText(pill, Qt::AlignCenter, r->status);
    }
    y += 22;

    p->setFont(small);
    p->setPen(colours::grey500);
    // The line keeps its 18 pixels even when there is no reference, as sizeHint() counts them in
    // any case.
    p->drawText(QRect(left, y, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                smallFm.elidedText(r->reference, Qt::ElideRight, right - left));
    y += 18;

    const int lines = descriptionLines(*r, option.font);
    if (lines) {
      QFont desc = option.font;
      desc.setPixelSize(13);
      p->setFont(desc);
      p->setPen(QColor(0x37, 0x41, 0x51));
      const QFontMetrics fm(desc);
      y += 4;
      if (lines == 1) {
        p->drawText(QRect(left, y, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, r->description);
      } else {
        // Two lines at most, the second cut with an ellipsis.
        QString rest = r->description;
        int cut = 0;
        // Finds the longest beginning that fits the column, measured anew for each added
        // character; cut ends up as its length.
        for (int i = 1; i <= rest.size(); ++i) {
          if (fm.horizontalAdvance(rest.left(i)) > right - left) break;
          cut = i;
        }
        // Moves the break back to the last blank so that no word is split. If 15 characters of
        // "Cement mixer for two days" fit, the last blank is at index 12, cut becomes 13, and the
        // lines are "Cement mixer" and "for two days". A long word without a blank before the
        // limit is split where the width ends.
        const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
        if (space > 0 && cut < rest.size()) cut = space + 1;
        p->drawText(QRect(left, y, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, rest.left(cut).trimmed());
        p->drawText(QRect(left, y + 18, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(rest.mid(cut).trimmed(), Qt::ElideRight, right - left));
      }
      y += lines * 18;
    }
    y += 8;

    int x = left;
    QFont label = option.font;
    label.setPixelSize(12);
    QFont value = option.font;
    value.setPixelSize(13);
    value.setWeight(QFont::DemiBold);
    // Lays the figures out in one row: each starts 22 pixels after the value before it. They do
    // not wrap.
    for (const auto& f : r->figures) {
      p->setFont(label);
      p->setPen(colours::grey500);
      const QString caption = f.label + QStringLiteral(": ");
      const int cw = QFontMetrics(label).horizontalAdvance(caption);
      p->drawText(QRect(x, y, cw, 22), Qt::AlignLeft | Qt::AlignVCenter, caption);
      x += cw;
      p->setFont(value);
      p->setPen(f.colour);
      const int vw = QFontMetrics(value).horizontalAdvance(f.value);
      p->drawText(QRect(x, y, vw + 2, 22), Qt::AlignLeft | Qt::AlignVCenter, f.value);
      x += vw + 22;
    }
    p->restore();
  }

private:
  // Not owned. The view is also the delegate's parent, and its viewport's width decides the sizes
  // above.
  QListView* view_;
};

}  // namespace ledger_ui

using namespace ledger_ui;

namespace {

// An info row: a small grey glyph and the text.
QWidget* infoRow(const QString& icon, QLabel** text, const QString& name, QWidget* parent) {
  // The label goes out through `text` and the row is the result, because redraw() fills the one
  // and hides the other, glyph included, when there is no value.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(8);
  auto* glyph = new QLabel(row);
  glyph->setPixmap(ui::iconPixmap(icon, QColor(0x9C, 0xA3, 0xAF), 16));
  glyph->setFixedSize(16, 16);
  layout->addWidget(glyph);
  *text = ui::plainLabel(QString(), QStringLiteral("color: #4B5563; font-size: 13px;"), row);
  (*text)->setObjectName(name);
  (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(*text, 1);
  return row;
}

}  // namespace

CustomerDetailScreen::CustomerDetailScreen(long long customerId, Json customer, QWidget* parent)
    : QWidget(parent), customerId_(customerId), customer_(std::move(customer)) {
  setObjectName(QStringLiteral("CustomerDetailScreen"));
  // Must come first: redraw() and load() both use the widgets made here.
  build();
  redraw();
  spawn(load(), QStringLiteral("[DETAIL] customer ledger load"));
}

CustomerDetailScreen::~CustomerDetailScreen() = default;

// Prefers the customer inside the fetched ledger to the one passed to the constructor, which may
// be older. The reference points into ledger_ or customer_, so one into ledger_ does not outlast
// the next successful load().
const Json& CustomerDetailScreen::shownCustomer() const {
  if (ledger_) {
    const Json& c = json_read::member(*ledger_, "customer");
    if (c.is_object()) return c;
  }
  return customer_;
}

// Taken from the customer, not from the ledger's totals. Above zero the page words it as
// "Receivable", below zero as "Payable".
double CustomerDetailScreen::balance() const { return json_read::readAmount(shownCustomer(), "balance"); }

// Walks the ledger's list from its end, so the entry sent last comes first; dates are not
// compared. With a search text an entry stays if its reference or its description contains it, in
// any letter case. No ledger, or a timeline that is not an array, gives an empty array.
Json CustomerDetailScreen::timeline() const {
  Json out = Json::array();
  if (!ledger_) return out;
  const Json& list = json_read::member(*ledger_, "timeline");
  if (!list.is_array()) return out;
  const QString q = searchText_.toLower();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!q.isEmpty()) {
      const bool hit = json_read::textOf(*it, "reference").toLower().contains(q) ||
                       json_read::textOf(*it, "description").toLower().contains(q);
      if (!hit) continue;
    }
    out.push_back(*it);
  }
  return out;
}

// Null gives an empty text, which makes the tile and its accessible sentence leave the date out. A
// value that does not parse is shown as it came.
QString CustomerDetailScreen::fmtDate(const Json& value) {
  if (value.is_null()) return {};
  const QString text = json_read::textForm(value);
  const auto parsed = formats::parseIsoLocal(text);
  if (!parsed) return text;
  const QDate d = parsed->date();
  return QStringLiteral("%1 %2 %3 \u00B7 %4")
      .arg(d.day())
      .arg(formats::monthAbbrev(d.month()))
      .arg(d.year())
      .arg(formats::time12(parsed->time()));
}

void CustomerDetailScreen::build() {
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("customerDetailPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  bar_ = new ui::AppBar(QString(), true, page);
  bar_->setStyleSheet(QStringLiteral("#appBar { border-top-left-radius: 16px; border-top-right-radius: 16px; }"));
  if (auto* title = bar_->findChild<QLabel*>(QStringLiteral("appBarTitle"))) {
    title->setObjectName(QStringLiteral("customerDetailTitle"));
  }
  QAbstractButton* edit = bar_->addIconAction(QStringLiteral("edit"), QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("customerEdit"));
  connect(edit, &QAbstractButton::clicked, this, [this] { spawn(openEdit(), QStringLiteral("[DETAIL] edit customer")); });
  column->addWidget(bar_);

  body_ = new QStackedWidget(page);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("ledgerLoading"));
  // Has to stay the first page of the stack: redraw() selects it as index 0 and the other two by
  // pointer.
  body_->addWidget(loading);
  // The view is made without a text; redraw() sets it from error_ before showing it.
  errorView_ = new ui::ErrorView(QString(), [this] { spawn(load(), QStringLiteral("[DETAIL] customer ledger load")); },
                                 body_);
  errorView_->setObjectName(QStringLiteral("ledgerError"));
  body_->addWidget(errorView_);

  content_ = new QWidget(body_);
  content_->setObjectName(QStringLiteral("ledgerContent"));
  auto* inner = new QVBoxLayout(content_);
  inner->setContentsMargins(20, 16, 20, 12);
  inner->setSpacing(12);

  // Info card.
  auto* info = ui::whiteCard(QStringLiteral("infoCard"), 12, content_);
  auto* infoColumn = new QVBoxLayout(info);
  infoColumn->setContentsMargins(18, 14, 18, 14);
  infoColumn->setSpacing(4);
  auto* top = new QHBoxLayout();
  infoName_ = ui::plainLabel(
      QString(), QStringLiteral("color: #111827; font-size: 20px; font-weight: 700; border: none;"), info);
  infoName_->setObjectName(QStringLiteral("infoName"));
  top->addWidget(infoName_, 1);
  badge_ = new QWidget(info);
  badge_->setObjectName(QStringLiteral("balanceBadge"));
  badge_->setAttribute(Qt::WA_StyledBackground);
  auto* badgeColumn = new QVBoxLayout(badge_);
  badgeColumn->setContentsMargins(12, 6, 12, 6);
  badgeColumn->setSpacing(0);
  badgeAmount_ = ui::plainLabel(QString(), {}, badge_);
  badgeAmount_->setObjectName(QStringLiteral("balanceBadgeAmount"));
  badgeAmount_->setAlignment(Qt::AlignRight);
  badgeCaption_ = ui::plainLabel(QString(), {}, badge_);
  badgeCaption_->setObjectName(QStringLiteral("balanceBadgeCaption"));
  badgeCaption_->setAlignment(Qt::AlignRight);
  badgeColumn->addWidget(badgeAmount_);
  badgeColumn->addWidget(badgeCaption_);
  top->addWidget(badge_, 0, Qt::AlignTop);
  infoColumn->addLayout(top);
  phoneRow_ = infoRow(QStringLiteral("phone"), &infoPhone_, QStringLiteral("infoPhone"), info);
  cnicRow_ = infoRow(QStringLiteral("badge"), &infoCnic_, QStringLiteral("infoCnic"), info);
  addressRow_ = infoRow(QStringLiteral("location"), &infoAddress_, QStringLiteral("infoAddress"), info);
  infoColumn->addWidget(phoneRow_);
  infoColumn->addWidget(cnicRow_);
  infoColumn->addWidget(addressRow_);
  inner->addWidget(info);

  search_ = new QLineEdit(content_);
  search_->setObjectName(QStringLiteral("ledgerSearch"));
  search_->setPlaceholderText(QStringLiteral("Search Transactions"));
  search_->setAccessibleName(QStringLiteral("Search Transactions"));
  search_->setMinimumHeight(40);
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  // Filters the ledger already in memory at each change of the text. No request is sent, and the
  // info card is left alone.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    redrawTimeline();
  });
  inner->addWidget(search_);

  list_ = new QListView(content_);
  list_->setObjectName(QStringLiteral("ledgerList"));
  list_->setAccessibleName(QStringLiteral("Transactions"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // The height of a tile depends on the viewport's width, as a description may need one line or
  // two, so a resize must lay the items out again.
  list_->setResizeMode(QListView::Adjust);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  model_ = new LedgerModel(list_);
  list_->setModel(model_);
  list_->setItemDelegate(new LedgerDelegate(list_));
  new ui::PullToRefresh(list_, [this]() -> QCoro::Task<> { return load(); });
  // A child of the viewport that is in no layout, so its geometry is set by hand in eventFilter()
  // and redrawTimeline().
  empty_ = ui::plainLabel(QString(), QStringLiteral("color: #9CA3AF; font-size: 15px;"), list_->viewport());
  empty_->setObjectName(QStringLiteral("ledgerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  // Installed after empty_ is made, since eventFilter() uses that label without testing it.
  list_->viewport()->installEventFilter(this);
  inner->addWidget(list_, 1);

  // Summary card.
  summary_ = ui::whiteCard(QStringLiteral("ledgerSummary"), 12, content_);
  auto* summaryColumn = new QVBoxLayout(summary_);
  summaryColumn->setContentsMargins(18, 12, 18, 12);
  summaryColumn->setSpacing(6);
  summaryColumn->addWidget(ui::plainLabel(
      QStringLiteral("Summary"),
      QStringLiteral("color: #111827; font-size: 14px; font-weight: 700; border: none;"), summary_));
  // Adds a caption and its value side by side and hands the value's label out for redrawTimeline()
  // to fill. The caption becomes the value's accessible description, because the number alone
  // would not say what it is.
  auto summaryRow = [&](const QString& caption, QLabel** value, const QString& name) {
    auto* row = new QHBoxLayout();
    row->addWidget(
        ui::plainLabel(caption, QStringLiteral("color: #6B7280; font-size: 13px; border: none;"), summary_));
    row->addStretch();
    *value = ui::plainLabel(QString(), QStringLiteral("font-size: 14px; font-weight: 600; border: none;"),
                            summary_);
    (*value)->setObjectName(name);
    (*value)->setAccessibleDescription(caption);
    row->addWidget(*value);
    summaryColumn->addLayout(row);
  };
  summaryRow(QStringLiteral("Total Billed"), &summaryBilled_, QStringLiteral("summaryBilled"));
  summaryRow(QStringLiteral("Total Paid"), &summaryPaid_, QStringLiteral("summaryPaid"));
  summaryRow(QStringLiteral("Balance"), &summaryBalance_, QStringLiteral("summaryBalance"));
  inner->addWidget(summary_);
  body_->addWidget(content_);
  column->addWidget(body_, 1);

  bottomBar_ = new QWidget(page);
  bottomBar_->setObjectName(QStringLiteral("ledgerBottomBar"));
  auto* bottom = new QHBoxLayout(bottomBar_);
  bottom->setContentsMargins(20, 8, 20, 18);
  paymentButton_ = ui::makeButton(QString(), ui::ButtonVariant::Raised, bottomBar_);
  paymentButton_->setObjectName(QStringLiteral("ledgerPaymentButton"));
  paymentButton_->setMinimumHeight(48);
  paymentButton_->setIconSize(QSize(20, 20));
  connect(paymentButton_, &QPushButton::clicked, this,
          [this] { spawn(handleReceivePayment(), QStringLiteral("[DETAIL] customer payment")); });
  bottom->addWidget(paymentButton_);
  column->addWidget(bottomBar_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The page sits on a light grey card at most 1000 pixels wide.
  outer->addWidget(ui::desktopFormFrame(page, 1000, QColor(0xF9, 0xFA, 0xFB)));
}

// Stretches the "no entries" text over the whole viewport whenever that is resized. The event is
// passed on through the base class, so the list still handles the resize itself.
bool CustomerDetailScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) empty_->setGeometry(list_->viewport()->rect());
  return QWidget::eventFilter(watched, event);
}

// Loading goes before an error, and an error before the content. The first two hide the bottom bar
// and return early, so the widgets of the content page keep their old values until a load
// succeeds.
void CustomerDetailScreen::redraw() {
  const Json& customer = shownCustomer();
  const QString name = json_read::textOf(customer, "name");
  // "Customer" stands in for a name that is missing or null; a name sent as an empty text leaves
  // the title empty.
  bar_->setTitle(name.isEmpty() && json_read::member(customer, "name").is_null() ? QStringLiteral("Customer") : name);

  if (isLoading_) {
    body_->setCurrentIndex(0);
    bottomBar_->hide();
    return;
  }
  if (error_) {
    errorView_->setText(error_->isEmpty() ? QStringLiteral("Something went wrong") : *error_);
    body_->setCurrentWidget(errorView_);
    bottomBar_->hide();
    return;
  }
  body_->setCurrentWidget(content_);

  infoName_->setText(json_read::member(customer, "name").is_null() ? QStringLiteral("Unknown") : name);
  const QString phone = json_read::textOf(customer, "phone");
  const QString cnic = json_read::textOf(customer, "cnic");
  const QString address = json_read::textOf(customer, "address");
  infoPhone_->setText(phone);
  infoCnic_->setText(cnic);
  infoAddress_->setText(address);
  // Hides the whole row, glyph included, when the customer has no such value.
  phoneRow_->setVisible(!phone.isEmpty());
  cnicRow_->setVisible(!cnic.isEmpty());
  addressRow_->setVisible(!address.isEmpty());

  const double b = balance();
  const bool receivable = b > 0;
  // Green here means money to come, the reverse of the ledger figures, where a balance above zero
  // is red.
  const QColor colour = receivable ? colours::emerald500 : colours::materialRed600;
  // The sign does not matter here, and tiny remainders count as settled: 0.005 hides both the
  // badge and the bottom bar.
  badge_->setVisible(std::abs(b) > 0.01);
  QColor tint = colour;
  tint.setAlphaF(0.12);
  // The colour goes in as separate numbers, with alpha on a scale of 0 to 255, so that just the
  // background is translucent and the text keeps the full colour.
  badge_->setStyleSheet(QStringLiteral("#balanceBadge { background: rgba(%1,%2,%3,%4); border-radius: 10px; border: none; }")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alpha()));
  badgeAmount_->setText((receivable ? QStringLiteral("Receivable") : QStringLiteral("Payable")) + QStringLiteral(": Rs ") +
                        formats::fmt(std::abs(b)));
  badgeAmount_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(colour.name()));
  badgeCaption_->setText(receivable ? QStringLiteral("You'll Get") : QStringLiteral("You'll Give"));
  badgeCaption_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colour.name()));

  // The bottom bar: from a balance of 0.01 on (the badge only above it).
  bottomBar_->setVisible(std::abs(b) >= 0.01);
  paymentButton_->setText(receivable ? QStringLiteral("Receive Payment") : QStringLiteral("Pay to Customer"));
  paymentButton_->setIcon(ui::icon(receivable ? QStringLiteral("payments") : QStringLiteral("wallet"), Qt::white, 20));
  paymentButton_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }")
                                    .arg(receivable ? QStringLiteral("#388E3C") : QStringLiteral("#7B1FA2")));
  redrawTimeline();
}

// Rebuilds the rows, the empty text and the summary from ledger_ and searchText_. The search field
// calls it alone; redraw() calls it as its last step.
void CustomerDetailScreen::redrawTimeline() {
  const Json shown = timeline();
  std::vector<LedgerRow> rows;
  rows.reserve(shown.size());
  for (const Json& e : shown) rows.push_back(makeRow(e));
  model_->setRows(std::move(rows));
  const bool none = shown.empty();
  // The wording depends on the search field alone, so a ledger without entries also says "No
  // results" while a search text is entered.
  empty_->setText(searchText_.isEmpty() ? QStringLiteral("No transactions yet") : QStringLiteral("No results"));
  empty_->setVisible(none);
  empty_->setGeometry(list_->viewport()->rect());

  // The totals cover the whole ledger and do not change with the search. Without a ledger a null
  // value goes in.
  const LedgerTotals totals = readTotals(ledger_ ? *ledger_ : Json(), balance());
  // The card disappears when no row is shown, a search without a hit included, and also when both
  // totals are zero, even if a balance remains.
  summary_->setVisible(!none && !(totals.billed == 0 && totals.payments == 0));
  summaryBilled_->setText(QStringLiteral("Rs ") + formats::fmt(std::abs(totals.billed)));
  summaryPaid_->setText(QStringLiteral("Rs ") + formats::fmt(std::abs(totals.payments)));
  summaryBalance_->setText(QStringLiteral("Rs ") + formats::fmt(std::abs(totals.balance)));
  summaryBilled_->setStyleSheet(QStringLiteral("color: #111827; font-size: 14px; font-weight: 600; border: none;"));
  summaryPaid_->setStyleSheet(QStringLiteral("color: #111827; font-size: 14px; font-weight: 600; border: none;"));
  summaryBalance_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700; border: none;")
                                     .arg(totals.balance > 0 ? colours::materialRed600.name() : colours::emerald500.name()));
}

// Serves the first load, the error view's callback, pull to refresh and the reload after editing.
// The flags are set before redraw(), which reads them to show the loading view.
QCoro::Task<> CustomerDetailScreen::load() {
  QPointer<CustomerDetailScreen> self(this);
  isLoading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchCustomerLedger(customerId_);
    Json reply = co_await fetching;
    // Tested before the reply is stored, because ledger_ belongs to a page that may be gone by
    // now.
    if (!self) co_return;
    ledger_ = std::move(reply);
    isLoading_ = false;
    redraw();
  } catch (const std::exception& e) {
    if (!self) co_return;
    isLoading_ = false;
    // ledger_ keeps the last good reply after a failed reload, so the title still shows that
    // customer's name above the error.
    error_ = userText(e);
    redraw();
  }
}

QCoro::Task<> CustomerDetailScreen::openEdit() {
  QPointer<CustomerDetailScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  // The form gets the customer as now shown, so after a load it starts from the ledger's data and
  // not from what the constructor was given.
  auto pushing = nav->pushPage(screens::customerFormScreen(shownCustomer()));
  co_await pushing;
  if (!self) co_return;
  // Reloads whatever the form's outcome was, as its result is not looked at.
  spawn(load(), QStringLiteral("[DETAIL] customer ledger load"));
}

QCoro::Task<> CustomerDetailScreen::handleReceivePayment() {
  QPointer<CustomerDetailScreen> self(this);
  CustomerPaymentDialogOptions options;
  // Read at the click and passed with its sign, so a negative balance reaches the dialog as
  // negative.
  options.balance = balance();
  auto asking = showCustomerPaymentDialog(this, options);
  const CustomerPaymentAnswer answer = co_await asking;
  // A dismissed dialog ends here without a notice, and so does a page that was destroyed while the
  // dialog was open.
  if (!answer.confirmed || !self) co_return;
  // The server takes payments only on a rental: nothing is sent or kept, and the ledger stays.
  ui::notify(ui::Notice::Warning, QStringLiteral("Payment not recorded: customer payments are taken on a rental"));
}
