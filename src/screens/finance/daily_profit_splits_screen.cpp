/*
 * Lists the daily profit splits as painted cards under four totals, and records a new split
 * through a form. The list page loads the records, showSummary adds them up, and the delegate
 * works out a card's texts from its record at each painting. In the form, edits to income, expense
 * or the savings percentage refresh the three derived tiles through updateFigures. save takes the
 * same raw texts, has them checked into values, sends those and closes the form with true.
 * saveFinished reports the end of an attempt, refused, failed or stored, as long as the form still
 * exists.
 */
#include "screens/finance/daily_profit_splits_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <variant>

#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/finance/finance_look.h"
#include "screens/finance/profit_split_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/pickers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace profit_split {

namespace {

// The height follows from what paint places: the three figures start 88 pixels down and take 48,
// which ends at 136 and leaves 14 below them.
constexpr int kSplitCardHeight = 150;
// Shared by sizeHint, which adds it to the row, and paint, which takes half of it off at the top
// and half at the bottom.
constexpr int kSplitCardGap = 12;

class SplitCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The same 162 pixels for each row, so layout need not read a record.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kSplitCardHeight + kSplitCardGap);
  }
  // Draws from the outside in: frame, icon tile, status pill, then texts cut to the room that is
  // left. Pen, brush and font change many times, so the painter is saved first and restored at the
  // end for the next row.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!model) return;
    const Card c = profit_split::card(*model->records(), model->recordAt(index.row()));
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Half of the gap, 6 pixels, comes off at the top and at the bottom, which brings the row of
    // 162 back to a card of 150. With 20 off at each side, a row 400 wide holds a card of 360.
    const QRect card = option.rect.adjusted(20, kSplitCardGap / 2, -20, -kSplitCardGap / 2);
    QPainterPath shape;
    // Moved in by half a pixel so that the border, one pixel wide, falls on whole pixels; on the
    // plain edge, antialiasing would smear it over two.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(shape, Qt::white);
    p->setPen(QPen(colours::grey200, 1));
    p->drawPath(shape);
    // Drawn after the fill and the border, which would otherwise cover it.
    if (ui::keyboardOn(option)) ui::paintFocusRing(*p, QRectF(card), 14);

    const QRect tile(card.left() + 16, card.top() + 16, 44, 44);
    QColor tint = colours::indigo600;
    tint.setAlphaF(0.10);
    // The grey border pen is still set and would outline the tile.
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawRoundedRect(tile, 12, 12);
    p->drawPixmap(tile.center().x() - 12, tile.center().y() - 12, ui::iconPixmap(QStringLiteral("pie_chart"), colours::indigo600, 24));

    // right() is the last pixel of the tile, 59 from the card's left edge, so the texts start at
    // 73.
    const int left = tile.right() + 14;
    QFont pillFont = ui::fontPx(11, 700);
    // The pill is measured before the date is drawn, because the status must show in full and the
    // date gets what remains. The 18 is 9 pixels of padding at each side.
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(c.status) + 18;
    const QColor pillColour = c.finalized ? colours::emerald500 : colours::amber500;
    p->setFont(ui::fontPx(15.5, 700));
    p->setPen(colours::grey900);
    // On a card from 20 to 379 with a pill of 78, left is 93 and the date gets 379 - 16 - 78 - 10
    // - 93 = 182 pixels. It ends at 275 and the pill starts at 285, so the two stay 10 apart.
    const QString date = QFontMetrics(p->font()).elidedText(c.date, Qt::ElideRight, card.right() - 16 - pillWidth - 10 - left);
    p->drawText(QRect(left, card.top() + 14, card.right() - 16 - pillWidth - 10 - left, 24), Qt::AlignLeft | Qt::AlignVCenter, date);
    const QRect pill(card.right() - 16 - pillWidth, card.top() + 17, pillWidth, 20);
    QColor pillTint = pillColour;
    pillTint.setAlphaF(0.14);
    p->setPen(Qt::NoPen);
    p->setBrush(pillTint);
    // A radius of half the pill's height of 20 makes its ends round.
    p->drawRoundedRect(pill, 10, 10);
    p->setFont(pillFont);
    p->setPen(pillColour);
    p->drawText(pill, Qt::AlignCenter, c.status);

    p->setFont(ui::fontPx(12.5));
    p->setPen(colours::grey500);
    // This line lies below the pill, so it may run to the card's right padding: 270 pixels in the
    // same example.
    const QRect netRect(left, card.top() + 40, card.right() - 16 - left, 18);
    p->drawText(netRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(p->font()).elidedText(c.netLine, Qt::ElideRight, netRect.width()));

    // The rectangle ends 76 pixels down, between the end of the tile at 60 and the start of the
    // figures at 88.
    ui::paintThinRowDivider(*p, QRect(card.left() + 16, card.top(), card.width() - 32, 76));

    // Three entries, matched by the 3 in the loop and in the column width below; another figure
    // needs all of these changed.
    const struct {
      QString label;
      QColor colour;
      QString value;
    } stats[] = {{QStringLiteral("Distributable"), QColor(0xD9, 0x77, 0x06), c.distributable},
                 {QStringLiteral("Partner 1"), QColor(0x3B, 0x82, 0xF6), c.partner1},
                 {QStringLiteral("Partner 2"), QColor(0x8B, 0x5C, 0xF6), c.partner2}};
    // Whole-number division: a card of 360 gives 328 / 3 = 109 a column, and the pixel left over
    // stays at the right. Each column then gives up 8 pixels so that neighbouring figures do not
    // touch.
    const int statWidth = (card.width() - 32) / 3;
    for (int i = 0; i < 3; ++i) {
      const QRect r(card.left() + 16 + i * statWidth, card.top() + 88, statWidth - 8, 48);
      p->setFont(ui::fontPx(12, 600));
      p->setPen(stats[i].colour);
      p->drawText(QRect(r.left(), r.top(), r.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, stats[i].label);
      p->setFont(ui::fontPx(15, 700));
      p->setPen(colours::grey900);
      // The value is cut to its column, as a large sum would otherwise lose its end without any
      // sign of it.
      p->drawText(QRect(r.left(), r.top() + 22, r.width(), 24), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(p->font()).elidedText(stats[i].value, Qt::ElideRight, r.width()));
    }
    p->restore();
  }
};

}  // namespace
}  // namespace profit_split

// --- The list ---------------------------------------------------------------------------------

DailyProfitSplitsScreen::DailyProfitSplitsScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("DailyProfitSplitsScreen"),
                    .title = QStringLiteral("Daily Profit Splits"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("splitsLoading"),
                             .failureName = QStringLiteral("splitsError"),
                             .contentName = QStringLiteral("splitsContent"),
                             .failure = Failure::Retry,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(0, 16, 0, 0),
                             .spacing = 8}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchDailyProfitSplits(profit_split::splitFields()); },
           QStringLiteral("profit splits load"));
  // summary_ is still null at this point and showSummary looks for its cards inside it, so no
  // event loop may run before the cards below are made.
  startLoading();

  summary_ = new QWidget(content());
  auto* grid = new QVBoxLayout(summary_);
  // The page has no side margins of its own, so the list can reach the edges. These 20 pixels line
  // the summary up with the cards, which the delegate insets by the same amount.
  grid->setContentsMargins(20, 0, 20, 0);
  grid->setSpacing(12);
  auto* first = new QHBoxLayout();
  first->setSpacing(12);
  // The object name is also the key by which showSummary finds the card again, so a name changed
  // here has to be changed there.
  first->addWidget(finance_look::summaryCard(QStringLiteral("Income"), colours::emerald500, QStringLiteral("trending_up"),
                                             QStringLiteral("splitsTotalIncome"), summary_), 1);
  first->addWidget(finance_look::summaryCard(QStringLiteral("Expense"), colours::red500, QStringLiteral("arrow_downward"),
                                             QStringLiteral("splitsTotalExpense"), summary_), 1);
  grid->addLayout(first);
  auto* second = new QHBoxLayout();
  second->setSpacing(12);
  second->addWidget(finance_look::summaryCard(QStringLiteral("Net Profit"), colours::indigo600, QStringLiteral("wallet"),
                                              QStringLiteral("splitsTotalNet"), summary_), 1);
  second->addWidget(finance_look::summaryCard(QStringLiteral("Savings"), colours::amber500, QStringLiteral("savings"),
                                              QStringLiteral("splitsTotalSavings"), summary_), 1);
  grid->addLayout(second);
  header()->addWidget(summary_);

  ui::RecordListView* list = addList({.name = QStringLiteral("splitsList"),
                                      .accessibleName = QStringLiteral("Profit splits"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            return profit_split::cardSaid(profit_split::card(set, record));
                                          },
                                      .delegate = new profit_split::SplitCardDelegate()});
  // The empty view lies over the list, which stays shown so that it can be pulled to refresh.
  list->setEmptyView(finance_look::emptyListView(QStringLiteral("splitsEmpty"), QStringLiteral("pie_chart"),
                                                 QStringLiteral("No profit splits yet"),
                                                 QStringLiteral("Tap \"New Split\" to record one"), content()));
  enablePullToRefresh();

  // The caption is quoted by the empty view's hint above; keep the two alike.
  QPushButton* add = finance_look::floatingExtendedButton(this, QStringLiteral("New Split"));
  add->setObjectName(QStringLiteral("splitsNew"));
  connect(add, &QPushButton::clicked, this, [this] {
    auto opening = openForm(new DailyProfitSplitFormScreen());
    spawn(std::move(opening), QStringLiteral("profit split form"));
  });
  setFloatingButton(add);
}

// Adds up the records it is given on each call, so the totals follow whatever the list has loaded.
// The second argument is not needed.
void DailyProfitSplitsScreen::showSummary(const RecordSet& splits, int) {
  const auto t = profit_split::totals(splits);
  finance_look::setSummaryCardValue(summary_, QStringLiteral("splitsTotalIncome"), profit_split::moneyText(t.income));
  finance_look::setSummaryCardValue(summary_, QStringLiteral("splitsTotalExpense"), profit_split::moneyText(t.expense));
  finance_look::setSummaryCardValue(summary_, QStringLiteral("splitsTotalNet"), profit_split::moneyText(t.net));
  finance_look::setSummaryCardValue(summary_, QStringLiteral("splitsTotalSavings"), profit_split::moneyText(t.savings));
}

// --- The form ---------------------------------------------------------------------------------

namespace {
// Gives each part the same stretch, so two parts share the width equally with 12 pixels between
// them and a single part fills the row. The row has no parent when it is returned; the parts
// become its children, and the caller has to place it in a layout.
QWidget* splitRow(const QList<QWidget*>& parts) {
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  for (QWidget* w : parts) line->addWidget(w, 1);
  return row;
}
}  // namespace

// Makes the input fields and tiles through numField and readonlyTile, which also set the member
// pointers, and computes the figures once at the end.
DailyProfitSplitFormScreen::DailyProfitSplitFormScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DailyProfitSplitFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  date_ = Clock::instance().now().date();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("New Profit Split"), true, this);
  column->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("splitFormPage"));
  // The id selector holds the transparency to the page itself; a bare rule would be passed on to
  // the widgets inside it.
  page->setStyleSheet(QStringLiteral("#splitFormPage { background: transparent; }"));
  scroll->setWidget(page);
  // The viewport is a widget of its own between the scroll area and the page, and would paint its
  // own background over the form's.
  scroll->viewport()->setAutoFillBackground(false);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(24, 20, 24, 24);
  pageColumn->setSpacing(16);

  dateBox_ = new QPushButton(page);
  dateBox_->setObjectName(QStringLiteral("splitDate"));
  dateBox_->setAccessibleName(QStringLiteral("Day"));
  dateBox_->setIcon(ui::icon(QStringLiteral("calendar"), colours::grey500, 18));
  dateBox_->setCursor(Qt::PointingHandCursor);
  dateBox_->setMinimumHeight(42);
  // arg fills in the two greys, and @primary is left for the theme. The border grows from 1 to 2
  // pixels on focus, which shows the keyboard where it is.
  ui::setThemedStyleSheet(dateBox_, QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; background: white;"
                                         " border: 1px solid %1; border-radius: 8px; color: %2; font-size: 14px; }"
                                         "QPushButton:focus { border: 2px solid @primary; }").arg(ui::hex(colours::grey300), ui::hex(colours::grey900)));
  connect(dateBox_, &QPushButton::clicked, this, [this] { spawn(pickDate(), QStringLiteral("profit split date")); });
  QWidget* dateSpacer = splitRow({dateBox_});
  // Each call stores the new field in the member passed first, so the members are null until this
  // part has run. Both start at "0", which is a readable figure from the outset.
  QWidget* incomeRow = splitRow({numField(income_, QStringLiteral("splitIncome"), QStringLiteral("Total Income"), colours::emerald500, true, QStringLiteral("0")),
                                 numField(expense_, QStringLiteral("splitExpense"), QStringLiteral("Total Expense"), colours::red500, true, QStringLiteral("0"))});
  incomeRow->setContentsMargins(0, 12, 0, 0);
  pageColumn->addWidget(ui::formSectionCard(QStringLiteral("Day & Income/Expense"), {dateSpacer, incomeRow}));

  // The percentage starts at 20 and has no "Rs" before it, unlike the money fields. Net profit is
  // a tile because it is worked out, not typed.
  QWidget* firstDist = splitRow({readonlyTile(net_, QStringLiteral("splitNet"), QStringLiteral("Net Profit"), colours::indigo600),
                                 numField(percent_, QStringLiteral("splitPercent"), QStringLiteral("Savings %"), colours::amber500, false, QStringLiteral("20"))});
  QWidget* secondDist = splitRow({readonlyTile(savings_, QStringLiteral("splitSavings"), QStringLiteral("Savings"), colours::emerald500),
                                  readonlyTile(distributable_, QStringLiteral("splitDistributable"), QStringLiteral("Distributable"), QColor(0xD9, 0x77, 0x06))});
  secondDist->setContentsMargins(0, 12, 0, 0);
  pageColumn->addWidget(ui::formSectionCard(QStringLiteral("Distribution"), {firstDist, secondDist}));
  // The two shares are typed by hand and not filled in from the distributable amount.
  // updateFigures does not read them; they are first looked at when save hands them to the check.
  pageColumn->addWidget(ui::formSectionCard(QStringLiteral("Partner Shares"),
      {splitRow({numField(partner1_, QStringLiteral("splitPartner1"), QStringLiteral("Partner 1"), QColor(0x3B, 0x82, 0xF6), true, QStringLiteral("0")),
                 numField(partner2_, QStringLiteral("splitPartner2"), QStringLiteral("Partner 2"), QColor(0x8B, 0x5C, 0xF6), true, QStringLiteral("0"))})}));

  save_ = new QPushButton(QStringLiteral("Save"), page);
  save_->setObjectName(QStringLiteral("splitSave"));
  save_->setFixedHeight(50);
  save_->setCursor(Qt::PointingHandCursor);
  // The lighter disabled colour is what the user sees while a save runs, since save disables the
  // button for that time.
  ui::setThemedStyleSheet(save_, QStringLiteral("QPushButton { background: @primary; color: white; border: none; border-radius: 12px;"
                                      " font-size: 15px; font-weight: 700; }"
                                      "QPushButton:disabled { background: @primaryLight; }"
                                      "QPushButton:focus { border: 2px solid %1; }").arg(ui::hex(colours::grey900)));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("profit split save")); });
  ui::setFormKeys(this, save_);
  pageColumn->addWidget(save_);
  pageColumn->addStretch(1);
  column->addWidget(scroll, 1);

  // Written without leading zeros: day 5 of month 3 begins "5/3/". pickDate writes the same form,
  // so change both together.
  dateBox_->setText(QStringLiteral("%1/%2/%3").arg(date_.day()).arg(date_.month()).arg(date_.year()));
  // The start texts were set before the fields' signals were connected, so the tiles are still
  // blank until this call.
  updateFigures();
}

// Builds a caption over a framed line edit and returns the outer box, which has no parent yet. The
// line edit itself comes back through the reference, so the caller's member points at it from then
// on; the widget tree owns it, not the member.
QWidget* DailyProfitSplitFormScreen::numField(QLineEdit*& field, const QString& name, const QString& label,
                                              const QColor& colour, bool money, const QString& start) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 12.5px; font-weight: 600;").arg(colour.name()), box));
  auto* frame = new QWidget(box);
  frame->setObjectName(name + QStringLiteral("Frame"));
  frame->setAttribute(Qt::WA_StyledBackground);
  // The rule names this one frame by its id, for example #splitIncomeFrame, so the border is not
  // repeated around the label and the line edit inside it. The name must therefore be set before
  // this line.
  frame->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
                           .arg(frame->objectName(), colour.name()));
  frame->setMinimumHeight(42);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 2, 12, 2);
  row->setSpacing(4);
  // The currency mark is a label beside the field, so the field's text is only what the user typed
  // and can be read as a number without stripping anything.
  if (money) row->addWidget(ui::plainLabel(QStringLiteral("Rs "), QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(colour.name()), frame));
  field = new QLineEdit(frame);
  field->setObjectName(name);
  field->setAccessibleName(label);
  field->setFrame(false);
  // Set before the signal is connected below, so that filling in the start value does not trigger
  // a calculation on a form that is only half built.
  field->setText(start);
  field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; font-size: 14px; }").arg(ui::hex(colours::grey900)));
  // textChanged also fires when code sets the text, so the tiles follow both typing and setText.
  connect(field, &QLineEdit::textChanged, this, [this] { updateFigures(); });
  row->addWidget(field, 1);
  column->addWidget(frame);
  return box;
}

// Makes a tinted tile with a caption and an empty value label, and hands the label back through
// the reference for updateFigures to fill. Like numField, it returns a widget without a parent.
QWidget* DailyProfitSplitFormScreen::readonlyTile(QLabel*& value, const QString& name, const QString& label, const QColor& colour) {
  auto* tile = new QWidget();
  tile->setObjectName(name + QStringLiteral("Tile"));
  tile->setAttribute(Qt::WA_StyledBackground);
  QColor tint = colour;
  tint.setAlphaF(0.08);
  // HexArgb is needed to keep the transparency: name() alone drops it and the tile would get the
  // full colour. An alpha of 0.08 becomes the leading 14 in "#14...".
  tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }").arg(tile->objectName(), tint.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(2);
  column->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(colour.name()), tile));
  // The label may have to hold a problem message as well as a figure, and both can be wider than
  // half the form; this kind of label shortens them.
  auto* v = new ui::ElidedLabel(QString(), tile);
  v->setObjectName(name);
  // Read as the figure it shows, with its caption as what it is.
  v->setAccessibleDescription(label);
  v->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(ui::hex(colours::grey900)));
  column->addWidget(v);
  value = v;
  return tile;
}

// Does nothing until all six widgets it reads or writes exist, so an early signal during
// construction is harmless. The partner fields are missing from the test because they play no part
// in these figures.
void DailyProfitSplitFormScreen::updateFigures() {
  if (!income_ || !expense_ || !percent_ || !net_ || !savings_ || !distributable_) return;
  const auto live = profit_split::figuresFromTexts(income_->text(), expense_->text(), percent_->text());
  // A tile made of a field that cannot be sent shows that field's message instead of a figure.
  const auto show = [](QLabel* tile, double amount, const QString& problem) {
    tile->setText(problem.isEmpty() ? profit_split::moneyText(amount) : problem);
  };
  // Each tile has a problem text of its own, so an entry that cannot be read need not blank the
  // figures that do not depend on it.
  show(net_, live.figures.net, live.netProblem);
  show(savings_, live.figures.savings, live.savingsProblem);
  show(distributable_, live.figures.distributable, live.distributableProblem);
}

// Without a navigator there is nowhere to show the picker, and nothing happens. The figures are
// not refreshed afterwards because the day has no part in them.
QCoro::Task<> DailyProfitSplitFormScreen::pickDate() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<DailyProfitSplitFormScreen> self(this);
  auto showing = ui::showDatePicker(*nav, {.initial = date_, .first = QDate(2000, 1, 1), .last = QDate(2100, 1, 1)});
  const auto day = co_await showing;
  // The form may have been closed under the picker, so self is tested before any member is used;
  // no day means that the picker was dismissed.
  if (!self || !day) co_return;
  date_ = *day;
  dateBox_->setText(QStringLiteral("%1/%2/%3").arg(date_.day()).arg(date_.month()).arg(date_.year()));
}

// A call while another save runs returns at once and emits nothing; the running one reports its
// own end.
QCoro::Task<> DailyProfitSplitFormScreen::save() {
  if (saving_) co_return;
  QPointer<DailyProfitSplitFormScreen> self(this);
  // The draft takes the raw texts, not the figures in the tiles, so the check decides anew what is
  // valid and a message shown in a tile cannot be sent as a number.
  profit_split::Draft d;
  d.date = date_;
  d.income = income_->text();
  d.expense = expense_->text();
  d.savingsPercent = percent_->text();
  d.partner1 = partner1_->text();
  d.partner2 = partner2_->text();
  const auto checked = profit_split::check(d);
  if (const QString* message = std::get_if<QString>(&checked)) {
    ui::notify(ui::Notice::Error, *message);
    // Emitted on a refusal too, so that a listener waiting for the attempt to end is not left
    // waiting.
    Q_EMIT saveFinished();
    co_return;
  }
  // A copy of the checked values. The fields stay editable during the request, and later typing
  // does not alter what was sent.
  const profit_split::Values v = std::get<profit_split::Values>(checked);
  // Must come before the wait below, where the event loop runs again and another press or call
  // could start a second save.
  saving_ = true;
  save_->setEnabled(false);
  save_->setText(QStringLiteral("Saving..."));
  ui::ButtonSpinner::of(save_)->setBusy(true);
  try {
    auto saving = ApiService::storeDailyProfitSplit(v.date, v.income, v.expense, v.savingsPercent, v.partner1, v.partner2);
    co_await saving;
    // If the form is gone, the split is stored but there is neither a notice nor a signal, as
    // there is no object left to emit it.
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Saved"));
    // Emitted before the close, while the form is still there for its listeners. The busy state is
    // not undone on this path, so the split cannot be sent twice while the form closes.
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    // Undoes the four steps taken before sending, the flag, the button, its caption and the
    // spinner; leaving one out would block the next try or show a save that is no longer running.
    saving_ = false;
    save_->setEnabled(true);
    save_->setText(QStringLiteral("Save"));
    ui::ButtonSpinner::of(save_)->setBusy(false);
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
    // Comes last, so that a listener finds the form ready for another attempt.
    Q_EMIT saveFinished();
  }
}
