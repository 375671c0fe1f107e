/*
 * Shows the rentals report: a panel with the date range, the status chips and the summary figures,
 * beside a table of the rentals that pass. Chips and the range picker change range_ or status_ and
 * then call filterAgain, which marks the cached report stale and sets the list's filter anew. The
 * filter and the summary both draw on shownReport, so rows and figures come from one calculation.
 * Records arrive by two ways, the page's own fetchReport and the shared list's changed signal. The
 * coroutines may outlive the page, so after a wait they check a QPointer before touching it.
 */
#include "screens/reports/reports_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <exception>

#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/finance/finance_look.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/choice_group.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/page_focus.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "ui/symbols.h"
#include "ui/while_shown.h"

namespace rentals_report {

// Turns a null result into an empty set, so that a caller can read the records without a null
// check. A failed reload is not caught here; it reaches whoever awaits this task.
QCoro::Task<Records> readReportSource() {
  auto reading = RentalList::instance().reload();
  Records records = co_await reading;
  if (!records) records = std::make_shared<const RecordSet>();
  co_return records;
}

namespace {

// The vertical offsets in ReportRowDelegate::paint are fixed against this height: the lower text
// line starts at 34 and is 18 high, so it ends at 52 of the 64. Change them together.
constexpr int kReportRowHeight = 64;

struct ReportColumns {
  QRect mark, customer, dates, status, total, balance;
};
// The one layout for both the rows and the header band, which keeps the titles above their
// columns. The right-hand columns and the mark have fixed widths; customer and dates share what is
// left, three fifths to the customer. For a row 800 wide at x 0, balance starts at 683, total at
// 571 and status at 479; 410 pixels stay free, of which the customer gets 246 and the dates 152.
ReportColumns reportColumns(const QRect& row) {
  ReportColumns c;
  const int left = row.left() + 16;
  const int right = row.right() - 16;
  c.balance = QRect(right - 100, row.top(), 100, row.height());
  c.total = QRect(c.balance.left() - 12 - 100, row.top(), 100, row.height());
  c.status = QRect(c.total.left() - 12 - 80, row.top(), 80, row.height());
  c.mark = QRect(left, row.top(), 30, row.height());
  const int freeLeft = c.mark.right() + 12;
  // Clamped to zero, since a narrow row would otherwise give the customer and dates columns
  // negative widths.
  const int free = std::max(0, c.status.left() - 12 - freeLeft);
  c.customer = QRect(freeLeft, row.top(), free * 3 / 5, row.height());
  c.dates = QRect(c.customer.right() + 12, row.top(), std::max(0, free - c.customer.width() - 12), row.height());
  return c;
}

// Paints a row from its rental in the list's records (the rows on screen only).
class ReportRowDelegate : public QStyledItemDelegate {
public:
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kReportRowHeight);
  }
  // The row's texts are made at each paint and not stored, so the cost follows the rows on screen
  // and not the length of the list.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!model || !index.isValid()) return;
    // A table row is a position among the filtered rentals; recordAt turns it into the index in
    // the full records.
    const ReportRow row = rowOf(model->records()->at(model->recordAt(index.row())));
    const ReportRow* r = &row;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The focused row gets the same background as the hovered one, so that someone using the
    // keyboard can see where they are.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) p->fillRect(option.rect, QColor(0xF9, 0xFA, 0xFB));
    const ReportColumns c = reportColumns(option.rect);
    const bool open = r->open;
    const QRect badge(c.mark.left(), c.mark.center().y() - 14, 28, 28);
    p->setPen(Qt::NoPen);
    p->setBrush(open ? QColor(0xDB, 0xEA, 0xFE) : QColor(0xD1, 0xFA, 0xE5));
    p->drawRoundedRect(badge, 8, 8);
    p->drawPixmap(badge.center().x() - 8, badge.center().y() - 8,
                  ui::iconPixmap(open ? QStringLiteral("arrow_upward") : QStringLiteral("check"),
                                 open ? QColor(0x25, 0x63, 0xEB) : QColor(0x05, 0x96, 0x69), 16));

    // Measures with the font the painter has at the time of the call, so each setFont has to come
    // before the elide of its text; otherwise the text is cut for the wrong width.
    const auto elide = [p](const QString& t, int w) { return QFontMetrics(p->font()).elidedText(t, Qt::ElideRight, w); };
    p->setFont(ui::fontPx(14, 700));
    p->setPen(colours::grey900);
    p->drawText(QRect(c.customer.left(), c.customer.top() + 10, c.customer.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                elide(r->name, c.customer.width()));
    p->setFont(ui::fontPx(12, 600));
    const QString number = QStringLiteral("#") + r->number;
    // Measured while the number's own font is still set; the phone, which changes the font, is
    // placed from this width.
    const int numberWidth = QFontMetrics(p->font()).horizontalAdvance(number);
    p->setPen(colours::indigo600);
    p->drawText(QRect(c.customer.left(), c.customer.top() + 34, c.customer.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                elide(number, c.customer.width()));
    // The phone follows the number on the same line after a gap of 10, and is left out when
    // nothing would remain for it. In a customer column of 246 with a number 60 wide it gets 176.
    if (!r->phone.isEmpty() && numberWidth + 10 < c.customer.width()) {
      p->setFont(ui::fontPx(12));
      p->setPen(colours::grey500);
      const int w = c.customer.width() - numberWidth - 10;
      p->drawText(QRect(c.customer.left() + numberWidth + 10, c.customer.top() + 34, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                  elide(r->phone, w));
    }

    p->setFont(ui::fontPx(11));
    p->setPen(colours::grey400);
    p->drawText(QRect(c.dates.left(), c.dates.top() + 12, 46, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Start"));
    p->drawText(QRect(c.dates.left(), c.dates.top() + 34, 46, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Return"));
    p->setFont(ui::fontPx(12.5));
    p->setPen(colours::grey700);
    // The value starts 48 in: the 46 of its caption and a gap of 2. The same 48 comes off the
    // width it is elided to, so a long date stays inside the column.
    p->drawText(QRect(c.dates.left() + 48, c.dates.top() + 12, c.dates.width() - 48, 18), Qt::AlignLeft | Qt::AlignVCenter,
                elide(r->startDate, c.dates.width() - 48));
    p->drawText(QRect(c.dates.left() + 48, c.dates.top() + 34, c.dates.width() - 48, 18), Qt::AlignLeft | Qt::AlignVCenter,
                elide(r->returnDate, c.dates.width() - 48));

    // The pill has a fixed size, centred in its column. It knows two states only: a rental that is
    // not open reads DONE, whatever its status, as it does in rowText.
    const QRect pill(c.status.center().x() - 28, c.status.center().y() - 11, 56, 22);
    p->setPen(Qt::NoPen);
    p->setBrush(open ? QColor(0xFE, 0xF3, 0xC7) : QColor(0xD1, 0xFA, 0xE5));
    p->drawRoundedRect(pill, 11, 11);
    p->setFont(ui::fontPx(11, 700));
    p->setPen(open ? QColor(0xD9, 0x77, 0x06) : QColor(0x05, 0x96, 0x69));
    p->drawText(pill, Qt::AlignCenter, open ? QStringLiteral("OPEN") : QStringLiteral("DONE"));

    p->setFont(ui::fontPx(13.5, 700));
    p->setPen(colours::grey900);
    p->drawText(c.total, Qt::AlignRight | Qt::AlignVCenter, elide(moneyText(r->total), c.total.width()));
    // Zero and negative amounts both show the tick, matching the "Balance settled" that rowText
    // gives for them.
    if (r->due > 0) {
      p->setPen(colours::red600);
      p->drawText(c.balance, Qt::AlignRight | Qt::AlignVCenter, elide(moneyText(r->due), c.balance.width()));
    } else {
      p->setPen(colours::emerald500);
      p->drawText(c.balance, Qt::AlignRight | Qt::AlignVCenter, symbols::kTick);
    }
    ui::paintThinRowDivider(*p, option.rect);
    // Pairs with the save() above: the view uses one painter for many rows, and a font, pen or
    // render hint left set would carry over into the next.
    p->restore();
  }
};

// The content is passed in without a parent and belongs to the card from here on, so it is deleted
// with it.
QWidget* reportDeskCard(const QString& heading, QWidget* content, QWidget* parent) {
  auto* card = ui::whiteCard(QStringLiteral("reportDeskCard"), 14, parent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(10);
  column->addWidget(ui::plainLabel(heading, QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;").arg(ui::hex(colours::grey500)), card));
  content->setParent(card);
  column->addWidget(content);
  return card;
}

// Gives the style of a chip in one colour. A strong chip wears a light tint of it while unchecked,
// the others plain grey; once checked, both kinds fill with the full colour. The tint and edge are
// written as HexArgb because the plain name() of a colour drops its alpha, which would turn the
// tint into a solid fill.
QString reportChipStyle(const QColor& colour, bool strong) {
  QColor tint = colour;
  tint.setAlphaF(0.10);
  QColor edge = colour;
  edge.setAlphaF(0.25);
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 5px 12px;"
             " font-size: 12.5px; font-weight: 600; }"
             "QPushButton:checked { background: %4; color: white; border-color: %4; }"
             "QPushButton:focus { border: 2px solid %5; }")
      .arg(strong ? tint.name(QColor::HexArgb) : ui::hex(colours::grey100), strong ? colour.name() : ui::hex(colours::grey700),
           strong ? edge.name(QColor::HexArgb) : ui::hex(colours::grey100), colour.name(), ui::hex(colours::grey900));
}

}  // namespace
}  // namespace rentals_report

using namespace rentals_report;

// The order of the steps matters. The range is set first, because the filter and the summary read
// it; the panel and the table card are built before the filter is set, because showSummary writes
// into their labels; and the fetch is handed over before startLoading asks for it.
ReportsScreen::ReportsScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("ReportsScreen"),
                    .bar = Bar::None,
                    .body = {.loadingName = QStringLiteral("reportLoading"),
                             .failureName = QStringLiteral("reportError"),
                             .contentName = QStringLiteral("reportContent"),
                             .failure = Failure::Retry,
                             .failureText = FailureText::ErrorPrefix,
                             .margins = QMargins(16, 16, 16, 16)}},
                   parent) {
  range_ = initialRange(Clock::instance().now());
  // A way back when the report is pushed as a page of its own (Ctrl+S), above whatever the page
  // shows; inside the frame the sidebar is the way back.
  backBar_ = new QWidget(this);
  auto* backRow = new QHBoxLayout(backBar_);
  backRow->setContentsMargins(16, 12, 16, 0);
  back_ = ui::tintedIconButton(QStringLiteral("arrow_back"), colours::grey700, [this] { ui::closeCurrentRoute(this); },
                               QStringLiteral("Back"));
  back_->setObjectName(QStringLiteral("reportBack"));
  backRow->addWidget(back_);
  backRow->addStretch(1);
  // Hidden to begin with; showEvent decides, since whether the page was pushed or sits in the
  // frame is looked up there.
  backBar_->hide();
  addAboveBody(backBar_);

  // The filter panel, and beside it the table's card.
  auto* row = new QHBoxLayout();
  row->setSpacing(16);
  auto* panelScroll = new QScrollArea(content());
  panelScroll->setWidgetResizable(true);
  panelScroll->setFrameShape(QFrame::NoFrame);
  // The width is fixed and sideways scrolling is off, so the panel's content has to wrap or elide
  // within 320. Only the height scrolls.
  panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panelScroll->setFixedWidth(320);
  panelScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  // The panel is built without a parent; the scroll area takes ownership of it here.
  panelScroll->setWidget(buildFilterPanel());
  panelScroll->viewport()->setAutoFillBackground(false);
  row->addWidget(panelScroll);
  header()->addLayout(row, 1);
  // buildTableCard runs while these options are put together: it adds the card to the row and
  // returns the column that the list goes into, below the titles.
  ui::RecordListView* table = addList({.name = QStringLiteral("reportTable"),
                                       .accessibleName = QStringLiteral("Rentals"),
                                       .describe = [](const RecordSet& rentals,
                                                      size_t rental) { return rowText(rowOf(rentals.at(rental))); },
                                       .delegate = new ReportRowDelegate(),
                                       .column = buildTableCard(row),
                                       .key = [](const RecordSet& rentals, size_t rental) {
                                         // The id names the rental itself, while its index may
                                         // point to another rental once the list has been read
                                         // anew.
                                         return rentals.at(rental).text(rental_fields::Id);
                                       }});
  auto* empty = new ui::EmptyView(QStringLiteral("receipt"), QStringLiteral("No rentals found"),
                                  QStringLiteral("Try a different date range or status"),
                                  {.glyphSize = 56,
                                   .titleColour = colours::grey700,
                                   .messageColour = colours::grey500,
                                   .messageSize = 12.5,
                                   .glyphName = QStringLiteral("reportEmptyGlyph")});
  empty->setObjectName(QStringLiteral("reportEmpty"));
  table->setEmptyView(empty);
  // The row given is a row of the filtered table, which is what openDetail expects; it looks up
  // the record itself.
  connect(table, &ui::RecordListView::rowClicked, this,
          [this](int row) { spawn(openDetail(row), QStringLiteral("report detail")); });
  // Sets the filter before any load starts, so the first records to arrive are already tested
  // against the opening range and status.
  filterAgain();
  // The list outlives the page; with the page as the receiver, Qt drops the connection when the
  // page is destroyed.
  connect(&RentalList::instance(), &RentalList::changed, this, &ReportsScreen::onListChanged);
  // While the report is shown, the list is read again once it no longer holds (what an open
  // rental owes moves with the clock), and the new list shows here as every new read of it does.
  ui::everyWhileShown(this, RentalList::keepCurrentEvery, [this] {
    // Skipped while the page's own load runs, since that load reads the shared list itself.
    if (!loadRunning()) spawn(RentalList::instance().keepCurrent(), QStringLiteral("rentals list kept current"));
  });
  setFetch([this](Meanwhile meanwhile) { return fetchReport(meanwhile); }, QStringLiteral("report load"));
  startLoading();
}

ReportsScreen::~ReportsScreen() = default;

// Builds the left-hand panel and fills in the member pointers to its labels and chip groups. The
// texts start empty and no chip is chosen here: showSummary sets both from range_, status_ and the
// figures, so the panel has no state of its own. The panel is returned without a parent, for the
// caller to place.
QWidget* ReportsScreen::buildFilterPanel() {
  auto* panel = new QWidget();
  panel->setObjectName(QStringLiteral("reportFilterPanel"));
  panel->setStyleSheet(QStringLiteral("#reportFilterPanel { background: transparent; }"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  header->addWidget(ui::gradientIconTile(QStringLiteral("bar_chart"), 44, panel));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  auto* heading = new ui::PageHeading(QStringLiteral("Reports"), panel);
  heading->setObjectName(QStringLiteral("reportTitle"));
  heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(ui::hex(colours::grey900)));
  titles->addWidget(heading);
  titles->addWidget(ui::plainLabel(QStringLiteral("Rentals summary & analytics"), QStringLiteral("font-size: 12.5px; color: %1;").arg(ui::hex(colours::grey500)), panel));
  header->addLayout(titles, 1);
  column->addLayout(header);

  // Date range.
  auto* rangeContent = new QWidget();
  auto* rangeColumn = new QVBoxLayout(rangeContent);
  rangeColumn->setContentsMargins(0, 0, 0, 0);
  rangeColumn->setSpacing(10);
  // A real button holding a layout of labels, so the whole box takes the focus and answers to the
  // keyboard as one control.
  auto* box = new QPushButton(rangeContent);
  box->setObjectName(QStringLiteral("reportRangeBox"));
  box->setAccessibleName(QStringLiteral("Date range"));
  box->setCursor(Qt::PointingHandCursor);
  box->setMinimumHeight(60);
  // As tall as its texts need at its width (heightForWidth): the range may take two lines.
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  ui::setThemedStyleSheet(box, QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                    "QPushButton:focus { border: 2px solid @primary; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200)));
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(12, 8, 12, 8);
  boxRow->setSpacing(10);
  auto* cal = new QLabel(box);
  cal->setPixmap(ui::iconPixmap(QStringLiteral("calendar"), colours::indigo600, 20));
  boxRow->addWidget(cal);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  rangeText_ = ui::plainLabel(QString(), QStringLiteral("font-size: 13px; font-weight: 600; color: %1; background: transparent;").arg(ui::hex(colours::grey900)), box);
  rangeText_->setObjectName(QStringLiteral("reportRangeText"));
  rangeText_->setWordWrap(true);
  dayCount_ = ui::plainLabel(QString(), QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(ui::hex(colours::grey500)), box);
  dayCount_->setObjectName(QStringLiteral("reportDayCount"));
  texts->addWidget(rangeText_);
  texts->addWidget(dayCount_);
  boxRow->addLayout(texts, 1);
  auto* edit = new QLabel(box);
  edit->setPixmap(ui::iconPixmap(QStringLiteral("edit"), colours::grey400, 18));
  boxRow->addWidget(edit);
  // The labels lie on top of the button; without this, a click on the text or an icon could stop
  // at the label instead of pressing the box.
  for (QLabel* l : {cal, edit, rangeText_, dayCount_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(box, &QPushButton::clicked, this, [this] { spawn(pickDateRange(), QStringLiteral("report range")); });
  rangeColumn->addWidget(box);
  auto* quickRow = new QHBoxLayout();
  quickRow->setSpacing(8);
  quickChips_ = new ui::ChoiceGroup(rangeContent);
  const struct {
    QString label, name;
    Quick key;
  } quick[] = {{QStringLiteral("Today"), QStringLiteral("reportQuickToday"), Quick::Today},
               {QStringLiteral("7 Days"), QStringLiteral("reportQuickWeek"), Quick::Week},
               {QStringLiteral("30 Days"), QStringLiteral("reportQuickMonth"), Quick::Month}};
  for (const auto& q : quick) {
    auto* chip = new QPushButton(q.label, rangeContent);
    chip->setObjectName(q.name);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(reportChipStyle(colours::indigo600, false));
    // The group's key is the enum's number as text, for example "1" for Week. The handler below
    // turns it back into a Quick and showSummary selects by the same text, so all three must agree
    // on the form.
    quickChips_->add(chip, QString::number(int(q.key)));
    quickRow->addWidget(chip);
  }
  connect(quickChips_, &ui::ChoiceGroup::chosen, this,
          [this](const QString& key) { setQuickRange(Quick(key.toInt())); });
  quickRow->addStretch(1);
  rangeColumn->addLayout(quickRow);
  column->addWidget(reportDeskCard(QStringLiteral("DATE RANGE"), rangeContent, panel));

  // Status.
  auto* statusContent = new QWidget();
  auto* statusRow = new QHBoxLayout(statusContent);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(8);
  statusChips_ = new ui::ChoiceGroup(statusContent);
  const struct {
    QString label, name;
    QColor colour;
    StatusFilter key;
  } statuses[] = {{QStringLiteral("All"), QStringLiteral("reportStatusAll"), colours::indigo600, StatusFilter::All},
                  {QStringLiteral("Open"), QStringLiteral("reportStatusOpen"), colours::amber500, StatusFilter::Open},
                  {QStringLiteral("Returned"), QStringLiteral("reportStatusReturned"), colours::emerald500, StatusFilter::Returned}};
  for (const auto& s : statuses) {
    auto* chip = new QPushButton(s.label, statusContent);
    chip->setObjectName(s.name);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(reportChipStyle(s.colour, true));
    // Keyed like the quick chips, by the number of the StatusFilter as text: "0" for All, "1" for
    // Open, "2" for Returned.
    statusChips_->add(chip, QString::number(int(s.key)));
    statusRow->addWidget(chip);
  }
  connect(statusChips_, &ui::ChoiceGroup::chosen, this,
          [this](const QString& key) { setStatusFilter(StatusFilter(key.toInt())); });
  statusRow->addStretch(1);
  column->addWidget(reportDeskCard(QStringLiteral("STATUS"), statusContent, panel));

  // Summary.
  auto* summary = new QWidget();
  auto* summaryColumn = new QVBoxLayout(summary);
  summaryColumn->setContentsMargins(0, 0, 0, 0);
  summaryColumn->setSpacing(10);
  // Builds one figure of the summary. The label for the figure goes out through `value`, which is
  // a reference to a member; the note's label goes out too, but only when the caller passes a
  // place for it.
  const auto statRow = [&](const QString& label, const QColor& accent, const QString& icon, const QString& name,
                           QLabel*& value, const QString& note, QLabel** noteLabel) {
    auto* r = new QWidget(summary);
    // The frame's name gets a suffix because the figure's label bears the plain name. The style
    // sheet selects by this name, so the border is drawn around the frame and not around the
    // labels within it.
    r->setObjectName(name + QStringLiteral("Row"));
    r->setAttribute(Qt::WA_StyledBackground);
    QColor tint = accent;
    tint.setAlphaF(0.08);
    QColor edge = accent;
    edge.setAlphaF(0.15);
    r->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                         .arg(r->objectName(), tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    auto* line = new QHBoxLayout(r);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto* glyph = new QLabel(r);
    glyph->setPixmap(ui::iconPixmap(icon, accent, 20));
    line->addWidget(glyph);
    auto* col = new QVBoxLayout();
    col->setSpacing(1);
    col->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(accent.name()), r));
    auto* v = new ui::ElidedLabel(QString(), r);
    v->setObjectName(name);
    // Read as the figure it shows, with its caption as what it is.
    v->setAccessibleDescription(label);
    v->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey900)));
    col->addWidget(v);
    auto* n = ui::plainLabel(note, QStringLiteral("color: %1; font-size: 11.5px;").arg(ui::hex(colours::grey500)), r);
    if (noteLabel) *noteLabel = n;
    col->addWidget(n);
    line->addLayout(col, 1);
    value = v;
    summaryColumn->addWidget(r);
  };
  // The only row whose note changes: it shows the number of items, so its label is kept in items_
  // and its text starts empty. The other rows have a fixed note and pass nullptr.
  statRow(QStringLiteral("Rentals"), QColor(0x63, 0x66, 0xF1), QStringLiteral("receipt"), QStringLiteral("reportRentals"), rentals_,
          QString(), &items_);
  items_->setObjectName(QStringLiteral("reportItems"));
  statRow(QStringLiteral("Advance"), QColor(0x3B, 0x82, 0xF6), QStringLiteral("wallet"), QStringLiteral("reportAdvance"), advance_,
          QStringLiteral("Collected"), nullptr);
  statRow(QStringLiteral("Total Billed"), colours::emerald500, QStringLiteral("trending_up"), QStringLiteral("reportBilled"), billed_,
          QStringLiteral("Returned"), nullptr);
  statRow(QStringLiteral("Pending"), colours::amber500, QStringLiteral("hourglass"), QStringLiteral("reportPending"), pending_,
          QStringLiteral("Receivable"), nullptr);
  column->addWidget(reportDeskCard(QStringLiteral("SUMMARY"), summary, panel));
  // Takes up the spare height, so that the cards stay together at the top of a tall window.
  column->addStretch(1);
  return panel;
}

// Returns the card's column and not the card, because the list is still to be added to it under
// the titles. Also sets tableHeader_, which showSummary hides when no row is shown.
QBoxLayout* ReportsScreen::buildTableCard(QBoxLayout* row) {
  auto* card = ui::whiteCard(QStringLiteral("reportTableCard"), 14, content());
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  auto* header = tableHeader_ = new QWidget(card);
  header->setObjectName(QStringLiteral("reportTableHeader"));
  header->setFixedHeight(40);
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("#reportTableHeader { background: %1; border-top-left-radius: 14px; border-top-right-radius: 14px;"
                                       " border-bottom: 1px solid %2; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200)));
  // The header's titles follow the rows' columns.
  class HeaderBand : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      // Worked out from the band's own width at each paint, so the titles move with the columns
      // when the window is resized.
      const auto c = reportColumns(rect());
      p.setFont(ui::fontPx(11, 700));
      p.setPen(colours::grey500);
      p.drawText(c.mark, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#"));
      p.drawText(c.customer, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CUSTOMER"));
      p.drawText(c.dates, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DATES"));
      p.drawText(c.status, Qt::AlignCenter, QStringLiteral("STATUS"));
      p.drawText(c.total, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("TOTAL"));
      p.drawText(c.balance, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("BALANCE"));
    }
  };
  auto* band = new HeaderBand(header);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(band);
  column->addWidget(header);
  row->addWidget(card, 1);
  return column;
}

// Writes the whole panel anew from range_, status_ and the report for these records. The setters
// therefore touch no label or chip; they change the state and let the filter bring the page here.
void ReportsScreen::showSummary(const RecordSet& rentals, int shown) {
  const QDateTime now = Clock::instance().now();
  // Each date holds together (no-break spaces); where the panel is too narrow for the line (a
  // short window gives the panel a scroll bar), the text breaks after the arrow instead of being cut.
  const auto unbroken = [](QString date) { return date.replace(u' ', QChar(0x00A0)); };
  rangeText_->setText(unbroken(rangeDateText(range_.start, zone_)) + u' ' + symbols::kArrow + u' ' +
                      unbroken(rangeDateText(range_.end, zone_)));
  dayCount_->setText(QString::number(dayCount(range_)) + QStringLiteral(" days"));
  QString quick;
  for (const Quick key : {Quick::Today, Quick::Week, Quick::Month}) {
    // The last match wins. A range from today to seven days ahead fits both Today and 7 Days, and
    // 7 Days is marked. With no match the text stays empty, as no chip describes the range.
    if (isHighlighted(key, range_, now)) quick = QString::number(int(key));
  }
  quickChips_->select(quick);
  statusChips_->select(QString::number(int(status_)));

  // A reference into report_, good until the next recalculation; the figures are written out at
  // once and not kept.
  const Figures& f = shownReport(rentals).figures;
  rentals_->setText(QString::number(f.count));
  items_->setText(QString::number(f.items) + QStringLiteral(" items"));
  advance_->setText(moneyText(f.advance));
  billed_->setText(moneyText(f.billed));
  pending_->setText(moneyText(f.pending));
  // With no row the empty view fills the card, without the column titles.
  tableHeader_->setVisible(shown > 0);
}

// The cache behind the filter and the summary. The filter asks once for each record, so the full
// pass has to run just once per change: the first call does the work and the following ones return
// report_.
const Report& ReportsScreen::shownReport(const RecordSet& rentals) {
  // Three things make the cached report unusable: a changed range or status, another set of
  // records, or records whose owner has let them go. The last is needed because an address alone
  // can be used again for a new set.
  if (reportStale_ || &rentals != reportOn_ || reportOf_.expired()) {
    report_ = report(rentals, filterFor(range_, status_, zone_));
    // One flag for each record turns the list of rows into a direct lookup for the filter: rows 0
    // and 2 of four records give true, false, true, false. Cleared over the full size first, so no
    // flag survives from earlier records.
    kept_.assign(rentals.size(), false);
    for (const int i : report_.rows) kept_[size_t(i)] = true;
    // The records are the list's; held by their owner too, so that records made later where
    // these lay are never taken for them.
    const Records& listed = listModel()->records();
    // Records that are not the list model's own leave reportOf_ empty. An empty one counts as
    // expired, so the next call calculates again instead of trusting the address.
    reportOf_ = listed.get() == &rentals ? listed : Records();
    reportOn_ = &rentals;
    reportStale_ = false;
  }
  return report_;
}

// To be called after every change of range_ or status_; without it the cached report still answers
// for the old values. The report is marked stale before the filter is set, so the first record
// tested already gets the new one.
void ReportsScreen::filterAgain() {
  reportStale_ = true;
  setFilter([this](const RecordSet& rentals, size_t rental) {
    shownReport(rentals);
    // An index beyond the flags is left out of the table rather than read past the end of kept_.
    return rental < kept_.size() && kept_[rental];
  });
}

void ReportsScreen::showEvent(QShowEvent* event) {
  ui::ListPage::showEvent(event);
  finance_look::showBackOnlyWhenPushed(this, back_);
  // isVisibleTo asks whether the button would show if the bar did. isVisible() would be false for
  // as long as the bar is hidden, and the bar would then never appear.
  backBar_->setVisible(back_->isVisibleTo(backBar_));
}

void ReportsScreen::keyPressEvent(QKeyEvent* event) {
  // Enter on the current row opens its rental (the list leaves the key to its page).
  const QModelIndex current = listView()->currentIndex();
  // Return and the keypad's Enter are separate keys in Qt. The list must have the focus, so Enter
  // on another control does not open the current row; every other key goes on to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && listView()->hasFocus() && current.isValid()) {
    spawn(openDetail(current.row()), QStringLiteral("report detail"));
    event->accept();
    return;
  }
  ui::ListPage::keyPressEvent(event);
}

// Reads the clock anew, so on a page left open overnight "Today" means the day of the click and
// not the day it was opened.
void ReportsScreen::setQuickRange(Quick key) {
  range_ = quickRange(key, Clock::instance().now());
  filterAgain();
}

void ReportsScreen::setStatusFilter(StatusFilter status) {
  status_ = status;
  filterAgain();
}

void ReportsScreen::setRange(const Range& range) {
  range_ = range;
  filterAgain();
}

// Lets a coroutine start and await the page's ordinary load; openDetail uses it after a confirmed
// change.
QCoro::Task<> ReportsScreen::loadData() {
  auto loading = load();
  co_await loading;
}

// Reads in two stages: first the list as it can be had now, handed to the page through
// `meanwhile`, then a sync pass and the list once more. A failure does not end the load at once,
// as the second stage may make good for the first. Only when neither read worked does it fall back
// on rentals already held, and only when there are none of those does it throw.
QCoro::Task<Records> ReportsScreen::fetchReport(Meanwhile meanwhile) {
  // The page can be closed during any of the waits below. Members may be used after a wait only
  // once `self` has been checked.
  QPointer<ReportsScreen> self(this);
  // True for the first fetch alone. Later ones, such as a retry or the reload after the detail
  // page, must not start from the shared snapshot, which may lack the change that caused them.
  const bool opening = !opened_;
  opened_ = true;
  bool read = false;
  Records shown;  // what the load ends with once it read
  std::exception_ptr failure;  // the last failure, and its text
  QString failureText;
  // A report that opens while the shared list holds this session's rentals (another page loaded
  // them) starts from those: the list is read again after the sync pass, so reading it first as
  // well would only fetch it twice. Offline, or after a change in the detail page, it is read.
  const RentalList& shared = RentalList::instance();
  if (opening && shared.loaded() && SyncManager::instance().isOnline() && AuthService::hasToken()) {
    shown = shared.snapshot();
    read = true;
    meanwhile(shown);
  } else {
    try {
      auto reading = readReportSource();
      Records records = co_await reading;
      // With the page gone the records are dropped, but the coroutine goes on: the sync pass below
      // does not need the page.
      if (self) {
        shown = std::move(records);
        read = true;
        meanwhile(shown);
      }
    } catch (const std::exception& e) {
      // Kept instead of rethrown, because the read after the sync may still succeed, and the
      // failure is then of no interest.
      failure = std::current_exception();
      failureText = userText(e);
    }
  }
  // Both are asked again here, since the connection or the session may have changed during the
  // first read.
  if (SyncManager::instance().isOnline() && AuthService::hasToken()) {
    try {
      auto syncing = SyncManager::instance().syncNow();
      co_await syncing;
      // A pass that was already running ends first, so that the report holds what it pushed.
      auto settling = SyncManager::instance().untilIdle();
      co_await settling;
      // Read again only when the server may hold a newer list than the one read (RentalList::current).
      auto reading = read ? RentalList::instance().current() : readReportSource();
      Records records = co_await reading;
      if (!records) records = record_set::none();
      if (!self) co_return record_set::none();
      shown = std::move(records);
      read = true;
    } catch (const std::exception& e) {
      if (!self) co_return record_set::none();
      // After a good first read, a failed sync or second read is passed over and the records
      // already shown are returned. Otherwise this later failure replaces the first one as the
      // reason given.
      if (!read) {
        failure = std::current_exception();
        failureText = userText(e);
      }
    }
  }
  if (!self) co_return record_set::none();
  if (read) co_return shown;
  // A report that could not be read says so, with "Retry", rather than showing zero totals.
  // Rentals read earlier stay on the page, and so does the shared list another page loaded.
  Records held = records();
  if (held->empty() && shared.loaded()) held = shared.snapshot();
  // Throws only when there is nothing at all to show. If rentals are held, they stay on the page
  // and the warning below gives the reason instead.
  if (held->empty() && failure) std::rethrow_exception(failure);
  if (!held->empty()) {
    ui::notify(ui::Notice::Warning,
               QStringLiteral("Could not refresh the report (") + failureText +
                   QStringLiteral("). Showing the rentals read earlier; they may be out of date."),
               {.background = colours::amber500});
  }
  co_return held;
}

// Runs for each change of the shared list, including those this page's own load causes, so it has
// to cope with being told of records it already shows.
void ReportsScreen::onListChanged() {
  // Every new read of the shared list shows here, this page's own loads' and other pages', also
  // while a load of this page runs: it is the newest list (ui::ListPage::showOutsideLoad).
  const RentalList& shared = RentalList::instance();
  if (!shared.loaded()) return;
  Records latest = shared.snapshot();
  // Compares the pointers and not the contents: the same snapshot needs no redraw, while a new
  // read with equal rentals counts as new.
  if (latest == records()) return;
  // A failure shown stays until the list brings rentals.
  if (latest->empty() && error()) return;
  showOutsideLoad(std::move(latest));
}

// Opens the picker on the present range and applies what was picked. Leaving it without a choice
// changes nothing, nor does a page that has been closed meanwhile.
QCoro::Task<> ReportsScreen::pickDateRange() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<ReportsScreen> self(this);
  ui::DateRangePickerOptions options;
  options.initial = ui::DateRange{range_.start.date(), range_.end.date()};
  options.first = QDate(2020, 1, 1);
  options.last = QDate(2100, 1, 1);
  auto showing = ui::showDateRangePicker(*nav, options);
  const auto picked = co_await showing;
  if (!self || !picked) co_return;
  // Both ends become the start of their day. Picking 1 to 5 Mar leaves four whole days between
  // them, so dayCount gives 5; the filter goes by the dates and takes in all of 5 Mar.
  setRange({picked->start.startOfDay(), picked->end.startOfDay()});
}

// Takes a row of the filtered table, opens that rental's page and waits for it to close. The
// report is loaded again only when the page comes back with a confirmed result.
QCoro::Task<> ReportsScreen::openDetail(int row) {
  // The row may come from a click or from the current index, so it is checked against the table as
  // it is now before it is used as an index.
  if (row < 0 || row >= listModel()->rowCount()) co_return;
  const RecordRef rental = records()->at(listModel()->recordAt(row));
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<ReportsScreen> self(this);
  screens::RentalDetailScreenArgs args;
  // The rental is handed over before the wait. `rental` refers into the records, which a new read
  // may replace while the detail page is open, so it must not be used after that.
  args.rental = rental.json();
  auto showing = nav->pushPage(screens::rentalDetailScreen(args));
  const QVariant result = co_await showing;
  if (!self || !ui::isConfirmed(result)) co_return;
  // opened_ is already set by now if the report has loaded before, so this load reads the list
  // instead of starting from the shared snapshot.
  spawn(loadData(), QStringLiteral("report load"));
}
