/*
 * Turns sets of rental records into prepared rows, filters them and paints them as a table with a
 * matching header. A set's rows are built on a worker ahead of time, or at once when a set without
 * rows is first asked for, and go when the set is gone or another one is kept. Copies of the store
 * share one state, which the filter callbacks hold too, so what one of them works out serves the
 * others. Painting goes from the model's record index to cached texts, then to text layouts cached
 * for that record and row width. Cells, buttons and header titles take their places from the same
 * column layout.
 */
#include "screens/rentals/rentals_table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QtMath>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/heap_trim.h"
#include "platform/clock.h"
#include "ui/icons.h"
#include "ui/colours.h"
#include "ui/narrowing_search.h"
#include "ui/screen_helpers.h"

namespace rentals_table {

using namespace rentals_rows;

namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;
constexpr int kMarkWidth = 36;
constexpr int kDaysWidth = 64;
constexpr int kMoneyWidth = 112;
constexpr int kButtonSide = 33;  // a 17-pixel glyph with 8 pixels around it
constexpr int kButtonGap = 6;
// Room for six buttons and the five gaps between them: 6 * 33 + 5 * 6 = 228. A row that offers
// more than six actions would draw past its column.
constexpr int kActionsWidth = 6 * kButtonSide + 5 * kButtonGap;


QFont pixelFont(QFont font, int px, QFont::Weight weight = QFont::Normal) {
  font.setPixelSize(px);
  font.setWeight(weight);
  return font;
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

Columns layoutColumns(const QRect& row) {
  // The fixed columns, the six gaps and the padding take 656 pixels, and the customer and items
  // columns share the rest. A row 1000 wide leaves 344, so 172 each; with an odd rest the items
  // column gets the extra pixel. Below 656 both shrink to nothing and the later columns run past
  // the right edge instead of overlapping.
  Columns c;
  const int top = row.top();
  const int h = row.height();
  int x = row.left() + kPadding;
  // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge itself.
  const int right = row.right() + 1 - kPadding;
  const int fixed = kMarkWidth + kDaysWidth + 2 * kMoneyWidth + kActionsWidth + 6 * kGap;
  const int free = qMax(0, right - x - fixed);
  const int customerWidth = free / 2;
  const int itemsWidth = free - customerWidth;
  c.mark = QRect(x, top, kMarkWidth, h);
  x += kMarkWidth + kGap;
  c.customer = QRect(x, top, customerWidth, h);
  x += customerWidth + kGap;
  c.items = QRect(x, top, itemsWidth, h);
  x += itemsWidth + kGap;
  c.days = QRect(x, top, kDaysWidth, h);
  x += kDaysWidth + kGap;
  c.total = QRect(x, top, kMoneyWidth, h);
  x += kMoneyWidth + kGap;
  c.balance = QRect(x, top, kMoneyWidth, h);
  x += kMoneyWidth + kGap;
  c.actions = QRect(x, top, kActionsWidth, h);
  return c;
}

// Buttons start at the cell's left edge, 39 pixels apart (33 and a gap of 6), centred vertically.
// Three buttons in a cell starting at 700 sit at 700, 739 and 778.
QList<QRect> actionRects(const QRect& cell, int count) {
  QList<QRect> out;
  const int y = cell.top() + (cell.height() - kButtonSide) / 2;
  for (int i = 0; i < count; ++i) {
    out << QRect(cell.left() + i * (kButtonSide + kButtonGap), y, kButtonSide, kButtonSide);
  }
  return out;
}

// ---- Rows of the shown sets ----------------------------------------------------------------

struct RentalRowsStore::State {
  // The rows of each set handed over, while the set lives.
  struct Kept {
    const RecordSet* set = nullptr;
    // Weak, so keeping rows does not keep their records alive. It also tells a living set from a
    // later one that happens to be allocated at the same address, which the raw pointer alone
    // cannot do.
    std::weak_ptr<const RecordSet> records;
    Rows rows;
  };
  // A set a cache belongs to: the set at that address while it lives (a set handed over without
  // its rows cannot be followed, and counts as long as the address is the same).
  struct SetOf {
    const RecordSet* set = nullptr;
    std::weak_ptr<const RecordSet> records;
    bool followed = false;
    bool holds(const RecordSet& other) const { return set == &other && !(followed && records.expired()); }
  };
  std::vector<Kept> kept;
  // The builds under way, one per set.
  struct Building {
    const RecordSet* set = nullptr;
    std::weak_ptr<const RecordSet> records;
    QFuture<Rows> rows;
    // Zero is free to mean "no build found", because the counter is raised before a number is
    // given out.
    int number = 0;  // the build's own number (buildsStarted then)
  };
  std::vector<Building> building;
  int buildsStarted = 0;
  // The rows of a set handed over without them (made here at once).
  const RecordSet* unkeptSet = nullptr;
  Rows unkeptRows;

  // What the rows drawn or read last show, by record, of one set.
  SetOf textsOf;
  QCache<size_t, RowTexts> texts{512};
  rentals_rows::LocalTimes times;

  // The filter's answers: the filters narrowed on the way, over the rows of one set, and the
  // records the last filter asked keeps (in order, and one flag per record, made when a record is
  // asked alone).
  SetOf searchedOf;
  // Not owned. It must point at the current set's rows before the search runs, since the search's
  // callback reads it without a check.
  const RentalRows* searchedRows = nullptr;
  // The second callback captures this, so a State must stay where it was made. It is created in a
  // shared pointer and passed around by that pointer, not copied.
  ui::NarrowingSearch<rentals_rows::Filter, int> search{
      [](const rentals_rows::Filter& wider, const rentals_rows::Filter& narrower) {
        return rentals_rows::narrows(wider, narrower);
      },
      [this](const rentals_rows::Filter& filter, const std::vector<int>* among) {
        return rentals_rows::applyFilter(*searchedRows, filter, among);
      }};
  quint64 filters = 0;  // how many filters were made
  // Zero matches no filter, as the first filter made gets number 1.
  quint64 answered = 0;  // the filter the flags answer
  SetOf answeredOf;
  std::vector<int> shown;
  std::vector<char> keeps;

  // The result points into the vector, so it holds only until rows are next added or erased.
  const Kept* find(const RecordSet& set) const {
    for (const Kept& k : kept) {
      if (k.set == &set && !k.records.expired()) return &k;
    }
    return nullptr;
  }

  void answer(const RecordSet& set, const rentals_rows::Filter& filter, quint64 id) {
    const RentalRows& rows = rowsOf(set);
    // The rows' address is compared as well as the set: a set first read without rows and later
    // given built ones has the same address but another row list, and earlier answers must not be
    // narrowed over the old one.
    if (!searchedOf.holds(set) || searchedRows != &rows) {
      search.forget();
      searchedOf = setOf(set);
      searchedRows = &rows;
    }
    shown = search.rows(filter);
    // Only emptied here. The flags are filled when a single record is asked for, so a caller that
    // takes the whole list of kept records does not pay for them.
    keeps.clear();
    answered = id;
    answeredOf = setOf(set);
  }

  // Answers `set` for the filter numbered `id`, worked out once.
  void answerFor(const RecordSet& set, const rentals_rows::Filter& filter, quint64 id) {
    if (answered != id || !answeredOf.holds(set)) answer(set, filter, id);
  }

  // Turns the ordered list of kept records into one flag per record, so asking about each record
  // in turn costs one search and then a lookup. With four records and records 0 and 2 kept, the
  // flags are 1, 0, 1, 0. A record past the end of the set counts as not kept.
  bool keepsRecord(const RecordSet& set, const rentals_rows::Filter& filter, quint64 id, size_t record) {
    answerFor(set, filter, id);
    // A size that differs from the set's means the flags were cleared by a new answer and have to
    // be made again. For an empty set both sizes are zero and nothing is built.
    if (keeps.size() != set.size()) {
      keeps.assign(set.size(), 0);
      for (const int i : shown) {
        if (size_t(i) < keeps.size()) keeps[size_t(i)] = 1;
      }
    }
    return record < keeps.size() && keeps[record] != 0;
  }

  SetOf setOf(const RecordSet& set) const {
    const Kept* k = find(set);
    return k ? SetOf{&set, k->records, true} : SetOf{&set, {}, false};
  }

  // Lets go of the rows of sets that are gone (on a worker, for a long list).
  void prune() {
    for (auto k = kept.begin(); k != kept.end();) {
      if (k->records.expired()) {
        // The size is read before the rows are moved out on the next line; the entry's pointer is
        // empty after that.
        const bool large = k->rows->size() > heap_trim::kLargeList;
        heap_trim::letGo(std::move(k->rows), large);
        k = kept.erase(k);
      } else {
        ++k;
      }
    }
  }

  // Looks for kept rows first, then makes them on the calling thread. There is one slot for rows
  // made that way, so asking for a second such set replaces the first one's rows and ends
  // references to them.
  const RentalRows& rowsOf(const RecordSet& set) {
    // The rows of a set the list showed before go once that set has: at the first row drawn or
    // read after it, not a read of the list later.
    if (kept.size() > 1) prune();
    if (const Kept* k = find(set)) return *k->rows;
    static const RentalRows none;
    if (set.size() == 0) return none;
    if (unkeptSet != &set || !unkeptRows) {
      unkeptSet = &set;
      unkeptRows = std::make_shared<const RentalRows>(rentals_rows::makeRows(set));
    }
    return *unkeptRows;
  }
};

RentalRowsStore::RentalRowsStore() : state_(std::make_shared<State>()) {}

// The first rows given for a set win; a second call for the same set, or one with null records,
// changes nothing. The rows themselves must not be null, because later calls read them without a
// check.
void RentalRowsStore::add(const Records& records, Rows rows) {
  if (!records || has(records)) return;
  State& s = *state_;
  s.prune();
  s.kept.push_back({records.get(), records, std::move(rows)});
}

bool RentalRowsStore::has(const Records& records) const { return records && state_->find(*records); }

// Can be called again for a set that is still being built: the later caller waits on the same
// future instead of starting another worker. The records are taken by value, which keeps the set
// alive across the wait.
QCoro::Task<> RentalRowsStore::build(Records records) {
  if (!records || has(records)) co_return;
  // After the wait the code uses this local pointer and not the store's own member, so the store
  // that was called may be destroyed meanwhile.
  const std::shared_ptr<State> state = state_;
  QFuture<Rows> rows;
  int number = 0;
  for (const State::Building& b : state->building) {
    if (b.set == records.get() && !b.records.expired()) {
      rows = b.rows;
      number = b.number;
    }
  }
  if (number == 0) {
    number = ++state->buildsStarted;
    // The worker captures its own reference to the records, so they outlive the work even if the
    // waiting coroutine is dropped.
    rows = QtConcurrent::run([records] { return Rows(std::make_shared<const RentalRows>(rentals_rows::makeRows(*records))); });
    state->building.push_back({records.get(), records, rows, number});
  }
  Rows built = co_await rows;
  // Whoever resumes first keeps them; the build is done with.
  std::erase_if(state->building, [number](const State::Building& b) { return b.number == number || b.records.expired(); });
  RentalRowsStore(state).add(records, std::move(built));
}

int RentalRowsStore::buildsStarted() const { return state_->buildsStarted; }

// Stricter than pruning: rows of other sets go even while those sets are alive. References taken
// earlier to their rows end here, so call it once nothing draws from them. Rows made on demand for
// another set are released too.
void RentalRowsStore::keepOnly(const RecordSet& shown) {
  State& s = *state_;
  for (auto k = s.kept.begin(); k != s.kept.end();) {
    if (k->set != &shown || k->records.expired()) {
      const bool large = k->rows->size() > heap_trim::kLargeList;
      heap_trim::letGo(std::move(k->rows), large);
      k = s.kept.erase(k);
    } else {
      ++k;
    }
  }
  if (s.unkeptSet != &shown && s.unkeptRows) {
    s.unkeptSet = nullptr;
    const bool large = s.unkeptRows->size() > heap_trim::kLargeList;
    heap_trim::letGo(std::move(s.unkeptRows), large);
  }
}

const RentalRows& RentalRowsStore::rowsOf(const RecordSet& records) const { return state_->rowsOf(records); }

// The cache is keyed by record index, which means something within one set only, so it is emptied
// when another set is asked for. It holds the texts of up to 512 records; the least recently used
// go first and are made again when needed.
RowTexts RentalRowsStore::textsOf(const RecordSet& records, size_t record) const {
  State& s = *state_;
  if (!s.textsOf.holds(records)) {
    s.texts.clear();
    s.textsOf = s.setOf(records);
  }
  if (const RowTexts* kept = s.texts.object(record)) return *kept;
  auto* made = new RowTexts(rentals_rows::rowTexts(records.at(record), s.times));
  // Copied before the insert, because the cache then owns the object and may delete it. Callers
  // get a copy for the same reason.
  const RowTexts out = *made;
  s.texts.insert(record, made);
  return out;
}

// Each call takes a new number, and the answer is stored under that number, so a model still
// holding an older filter gets that filter's answer and not the latest one. The callbacks own the
// state and a copy of the filter, so they keep working after this store is gone.
ui::RecordListModel::Keep RentalRowsStore::keep(const rentals_rows::Filter& filter) const {
  const quint64 id = ++state_->filters;
  return ui::AnsweredKeep{[state = state_, filter, id](const RecordSet& records, size_t record) {
                            return state->keepsRecord(records, filter, id, record);
                          },
                          [state = state_, filter, id](const RecordSet& records, std::vector<size_t>& out) {
                            state->answerFor(records, filter, id);
                            out.assign(state->shown.begin(), state->shown.end());
                            return true;
                          }};
}

// ---- Delegate ----------------------------------------------------------------------------

// The fonts and glyphs every row uses.
struct RentalRowDelegate::Look {
  QFont base;
  QFont name, number, phone, items, badge, total, balance;
  QPixmap openMark, doneMark;          // the status tiles
  // Mutable because painting gets the look as const and adds badge shapes as it meets them.
  mutable QHash<quint64, QPixmap> badges;  // by colour and width
};

namespace {

// A small antialiased shape drawn once into a pixmap of the screen's pixel ratio.
template <typename Draw>
QPixmap prerendered(QSize size, Draw draw) {
  // The pixmap holds size times ratio device pixels, but the draw callback still works in logical
  // ones: a 32 by 32 tile at ratio 2 is stored as 64 by 64 and drawn with coordinates from 0 to
  // 32.
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return pm;
}

QPixmap markTile(bool open) {
  return prerendered(QSize(32, 32), [open](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(open ? colours::blue100 : colours::emerald100);
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 8, 8);
    // An 18-pixel glyph placed at 7 leaves 7 on the far side as well, so it is centred in the
    // 32-pixel tile.
    p.drawPixmap(7, 7, ui::iconPixmap(open ? QStringLiteral("arrow_upward") : QStringLiteral("check"),
                                      open ? colours::blue600 : colours::emerald600, 18));
  });
}

}  // namespace

// A row's texts, cut to its columns and laid out once: drawing them is then a copy of glyphs.
struct RentalRowDelegate::Drawn {
  int width = -1;  // the row width they were laid out for
  RowTexts texts;
  QStaticText name, number, phone, line1, line2, total, balance;
  int numberWidth = 0;
};

RentalRowDelegate::RentalRowDelegate(RentalRowsStore rows, QObject* parent)
    : QStyledItemDelegate(parent), rows_(std::move(rows)) {}
// Defined here, where the look and the drawn row are complete types; deleting them through their
// owning pointers needs that.
RentalRowDelegate::~RentalRowDelegate() = default;

QSize RentalRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {600, kRowHeight};
}

const RentalRowDelegate::Look& RentalRowDelegate::look(const QFont& base) const {
  if (look_ && look_->base == base) return *look_;
  // The cached layouts were prepared with the old fonts, so they go together with the old look.
  drawn_.clear();
  look_ = std::make_unique<Look>();
  Look& l = *look_;
  l.base = base;
  l.name = pixelFont(base, 14, QFont::Bold);
  l.number = pixelFont(base, 12, QFont::DemiBold);
  l.phone = pixelFont(base, 12);
  l.items = pixelFont(base, 13);
  l.badge = pixelFont(base, 12, QFont::Bold);
  l.total = pixelFont(base, 13, QFont::DemiBold);
  l.balance = pixelFont(base, 13, QFont::Bold);
  l.openMark = markTile(true);
  l.doneMark = markTile(false);
  return l;
}

namespace {

QStaticText staticText(const QString& text, const QFont& font) {
  QStaticText out(text);
  // Without this Qt guesses the format, and a customer name holding something like a tag could be
  // laid out as rich text.
  out.setTextFormat(Qt::PlainText);
  out.setPerformanceHint(QStaticText::AggressiveCaching);
  // Does the layout now, so the first draw has none left to do. The text must later be drawn with
  // this same font, or Qt lays it out again.
  out.prepare(QTransform(), font);
  return out;
}

// The text cut with an ellipsis to `width`.
QStaticText elidedStatic(const QString& text, const QFont& font, int width) {
  return staticText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), font);
}

// Draws a prepared text in `rect`, centred vertically, left or right aligned.
void drawIn(QPainter& p, const QRect& rect, const QStaticText& text, const QFont& font, bool right = false) {
  const QFontMetrics fm(font);
  // Right-aligned text ends at the rectangle's edge. In a column from 100 that is 112 wide, the
  // edge is 212, and a text 40.3 wide is rounded up to 41 and starts at 171. Left-aligned text
  // ignores the rectangle's width.
  const int x = right ? rect.right() + 1 - qCeil(text.size().width()) : rect.left();
  p.setFont(font);
  p.drawStaticText(QPointF(x, rect.top() + (rect.height() - fm.height()) / 2.0), text);
}

}  // namespace

// Layouts are keyed by record, not by row, so a record that moves when the filter changes keeps
// its layout. A changed row width makes a new one. The reference belongs to the cache, so use it
// before the next row is laid out.
const RentalRowDelegate::Drawn& RentalRowDelegate::drawnRow(const ui::RecordListModel& model, int row, const QRect& rect,
                                                            const QFont& base) const {
  const Look& l = look(base);
  const Records& records = model.records();
  // The expiry check catches a new set allocated at the address of one that is gone, whose indexes
  // would otherwise find the old texts.
  if (drawnSet_ != records.get() || drawnRecords_.expired()) {
    // Another set of rentals: what was laid out for the last one goes.
    drawn_.clear();
    drawnSet_ = records.get();
    drawnRecords_ = records;
  }
  const size_t key = model.recordAt(row);
  if (Drawn* kept = drawn_.object(key); kept && kept->width == rect.width()) return *kept;
  auto* d = new Drawn();
  d->width = rect.width();
  d->texts = rows_.textsOf(*records, key);
  const Columns c = layoutColumns(rect);
  const RowTexts& t = d->texts;
  d->name = elidedStatic(t.nameText, l.name, c.customer.width());
  const QFontMetrics numberMetrics(l.number);
  // Four spare pixels keep the number from being cut by rounding. In a customer column of 172, a
  // number 50 wide takes 54, and after a gap of 10 the phone has 108 left.
  d->numberWidth = qMin(c.customer.width(), numberMetrics.horizontalAdvance(t.numberText) + 4);
  d->number = elidedStatic(t.numberText, l.number, d->numberWidth);
  if (!t.phoneText.isEmpty()) {
    d->phone = elidedStatic(t.phoneText, l.phone, qMax(0, c.customer.width() - d->numberWidth - 10));
  }
  // The items in at most two lines, the second cut with an ellipsis.
  const int itemsWidth = c.items.width();
  QTextLayout layout(t.itemsText, l.items);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (first.isValid()) {
    first.setLineWidth(itemsWidth);
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(itemsWidth);
    layout.endLayout();
    // The first line is trimmed because the text of a wrapped line includes the space it broke at.
    d->line1 = staticText(t.itemsText.mid(first.textStart(), first.textLength()).trimmed(), l.items);
    // Everything from the second line's start is passed on, not just what fitted on it. That is
    // how text needing a third line comes to end in an ellipsis.
    if (second.isValid()) d->line2 = elidedStatic(t.itemsText.mid(second.textStart()), l.items, itemsWidth);
  } else {
    layout.endLayout();
  }
  d->total = elidedStatic(t.totalText, l.total, c.total.width());
  d->balance = elidedStatic(t.balanceText, l.balance, c.balance.width());
  drawn_.insert(key, d);
  return *d;
}

void RentalRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // Rows are drawn only for an index of this exact kind of model; an index from a proxy model, or
  // one out of range, draws nothing.
  const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
  if (!model || index.row() < 0 || index.row() >= model->rowCount()) return;
  const RentalRow* row = &rows_.rowOf(*model->records(), model->recordAt(index.row()));
  // Null when the delegate paints for another widget. The row then has no keyboard highlight, ring
  // or buttons.
  const auto* view = qobject_cast<const RentalsTableView*>(option.widget);
  const QRect r = option.rect;
  const Look& l = look(option.font);
  const Drawn& d = drawnRow(*model, index.row(), r, option.font);
  const RowTexts& texts = d.texts;
  QPainter& p = *painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool keyboardRow = view && view->hasFocus() && view->currentIndex().row() == index.row();
  p.fillRect(r, hovered || keyboardRow ? colours::grey50 : QColor(Qt::white));
  ui::paintThinRowDivider(p, r);
  if (view && view->keyboardOnRow(index.row())) {
    // The row the keyboard is on: a clear ring inside its edges.
    p.setPen(QPen(colours::blue600, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 6, 6);
  }
  const Columns c = layoutColumns(r);

  // Status mark.
  p.drawPixmap(c.mark.left(), c.mark.center().y() - 16, row->open ? l.openMark : l.doneMark);

  // Customer: name, then number and phone.
  const int lineTop = c.customer.center().y() - 18;
  p.setPen(colours::grey900);
  drawIn(p, QRect(c.customer.left(), lineTop, c.customer.width(), 18), d.name, l.name);
  p.setPen(colours::indigo600);
  drawIn(p, QRect(c.customer.left(), lineTop + 20, d.numberWidth, 16), d.number, l.number);
  if (!texts.phoneText.isEmpty()) {
    p.setPen(colours::grey500);
    // The width of 0 does no harm: the text is left-aligned and was already cut to the room left
    // for it.
    drawIn(p, QRect(c.customer.left() + d.numberWidth + 10, lineTop + 20, 0, 16), d.phone, l.phone);
  }

  // Items, in one or two lines.
  p.setPen(colours::grey700);
  const QRect items = c.items.adjusted(0, 6, 0, -6);
  const int lineHeight = QFontMetrics(l.items).height();
  const int lines = d.line2.text().isEmpty() ? 1 : 2;
  const int itemsTop = items.top() + (items.height() - lines * lineHeight) / 2;
  drawIn(p, QRect(items.left(), itemsTop, items.width(), lineHeight), d.line1, l.items);
  if (lines == 2) drawIn(p, QRect(items.left(), itemsTop + lineHeight, items.width(), lineHeight), d.line2, l.items);

  // Days badge.
  const long long days = daysBadge(texts, Clock::instance().now());
  // This local has the same name as the colours namespace. The qualified names below still reach
  // the namespace, because a name before :: is not looked up among variables.
  const BadgeColours colours = badgeColours(texts, days);
  p.setFont(l.badge);
  const QString daysText = QString::number(days) + QStringLiteral(" d");
  const int badgeWidth = QFontMetrics(l.badge).horizontalAdvance(daysText) + 20;
  const QRect badge(c.days.center().x() - badgeWidth / 2, c.days.center().y() - 11, badgeWidth, 22);
  // Packs the 32-bit colour above the low 16 bits of the width: colour 0xFF112233 and width 48
  // give 0xFF1122330030. The number of days is not part of it, as the shape holds no text and
  // badges of equal colour and width can share it.
  const quint64 badgeKey = (quint64(colours.background.rgba()) << 16) | quint64(badgeWidth & 0xFFFF);
  auto shape = l.badges.constFind(badgeKey);
  if (shape == l.badges.constEnd()) {
    const QColor background = colours.background;
    shape = l.badges.insert(badgeKey, prerendered(badge.size(), [background, badgeWidth](QPainter& bp) {
      bp.setPen(Qt::NoPen);
      bp.setBrush(background);
      bp.drawRoundedRect(QRectF(0, 0, badgeWidth, 22), 11, 11);
    }));
  }
  p.drawPixmap(badge.topLeft(), *shape);
  p.setPen(colours.text);
  p.drawText(badge, Qt::AlignCenter, daysText);

  // Total and balance.
  p.setPen(colours::grey900);
  drawIn(p, c.total, d.total, l.total, true);
  p.setPen(balanceColour(texts.balance));
  drawIn(p, c.balance, d.balance, l.balance, true);

  // Action buttons.
  if (view) view->paintActions(p, r, index.row());
  p.restore();
}

// ---- View -----------------------------------------------------------------------------------

RentalsTableView::RentalsTableView(RentalRowsStore rows, QWidget* parent)
    : ui::RecordListView(parent), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("rentalsTable"));
  // Both callbacks derive from the same list of actions for the row, so the action at position 2
  // is drawn and clicked in rectangle 2. Change the order or the filtering in one place only
  // through that list.
  setRowActions(
      [this](int row) {
        QList<ui::RowAction> out;
        const QString number = textsAt(row).numberText;
        for (RowAction a : actionsFor(rowAt(row))) {
          // Read with the rental it acts on: "Return #R-1001".
          out << ui::RowAction{int(a), actionIcon(a), actionColour(a), actionLabel(a) + u' ' + number, actionLabel(a)};
        }
        return out;
      },
      [this](const QRect& item, int row, int index) {
        // A position past the last action gives a null rectangle instead of reading out of range.
        return actionRects(layoutColumns(item).actions, int(actionsFor(rowAt(row)).size())).value(index);
      });
  setDefaultAction(int(RowAction::View));
}

// The cast is unchecked: the view must have been given a RecordListModel. The row readers below
// also need that model to hold a set of records.
ui::RecordListModel* RentalsTableView::listModel() const { return static_cast<ui::RecordListModel*>(model()); }

// The reference points into the store's rows and ends when they are dropped, so do not hold it
// across a reload.
const RentalRow& RentalsTableView::rowAt(int row) const {
  return rows_.rowOf(*listModel()->records(), listModel()->recordAt(row));
}

RowTexts RentalsTableView::textsAt(int row) const {
  return rows_.textsOf(*listModel()->records(), listModel()->recordAt(row));
}

std::optional<RowAction> RentalsTableView::focusedAction() const {
  const std::optional<int> id = RecordListView::focusedAction();
  if (!id) return std::nullopt;
  // The cast back is valid because the ids given to the base view were made from RowAction values.
  return RowAction(*id);
}

// ---- Header ---------------------------------------------------------------------------------

RentalsTableHeader::RentalsTableHeader(QListView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("rentalsTableHeader"));
  setAccessibleName(titles().join(QStringLiteral(", ")));
  setFixedHeight(38);
}

// The order is fixed by the painting, which picks titles by position; the accessible name reads
// them in this order too.
QStringList RentalsTableHeader::titles() {
  return {QStringLiteral("#"),     QStringLiteral("CUSTOMER"), QStringLiteral("ITEMS"),
          QStringLiteral("DAYS"),  QStringLiteral("TOTAL"),    QStringLiteral("BALANCE"),
          QStringLiteral("ACTIONS")};
}

QSize RentalsTableHeader::sizeHint() const { return {600, 38}; }

void RentalsTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colours::grey50);
  p.fillRect(QRect(0, height() - 1, width(), 1), colours::grey200);
  // The viewport is narrower than the header when a scroll bar takes room beside it. Using its
  // width keeps titles above their cells: with a viewport of 985 the flexible columns are 164 and
  // 165, where a header of 1000 would give 172 each.
  const int width = view_ ? view_->viewport()->width() : this->width();
  const Columns c = layoutColumns(QRect(0, 0, width, height()));
  QFont f = font();
  f.setPixelSize(11);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  p.setFont(f);
  p.setPen(colours::grey500);
  const QStringList t = titles();
  p.drawText(c.mark, Qt::AlignLeft | Qt::AlignVCenter, t[0]);
  p.drawText(c.customer, Qt::AlignLeft | Qt::AlignVCenter, t[1]);
  p.drawText(c.items, Qt::AlignLeft | Qt::AlignVCenter, t[2]);
  // Centred like the badges beneath it, and the two money titles are right-aligned like their
  // amounts.
  p.drawText(c.days, Qt::AlignCenter, t[3]);
  p.drawText(c.total, Qt::AlignRight | Qt::AlignVCenter, t[4]);
  p.drawText(c.balance, Qt::AlignRight | Qt::AlignVCenter, t[5]);
  p.drawText(c.actions, Qt::AlignLeft | Qt::AlignVCenter, t[6]);
}

}  // namespace rentals_table
