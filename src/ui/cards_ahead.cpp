#include "ui/cards_ahead.h"

#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <numeric>

#include "services/record_set.h"
#include "ui/card_pictures.h"
#include "ui/record_list.h"

namespace ui {

namespace {

// How long one slice of the work may take before the window's loop runs again.
constexpr qint64 kSliceNs = 1'000'000;
// At most this many cards are planned for one letter, however tall the list.
constexpr int kMostPerLetter = 64;
// The next bytes looked at: ASCII (a letter typed is lower-cased as the searched texts are).
constexpr int kBytes = 128;

}  // namespace

CardsAhead::CardsAhead(RecordListView* list, QLineEdit* field, CardPictures& pictures)
    : QObject(list), list_(list), field_(field), pictures_(pictures) {
  pause_.setSingleShot(true);
  slice_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, &CardsAhead::step);
  connect(&slice_, &QTimer::timeout, this, &CardsAhead::step);
  if (QAbstractItemModel* model = list->model()) {
    connect(model, &QAbstractItemModel::modelReset, this, &CardsAhead::restart);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CardsAhead::restart);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CardsAhead::restart);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CardsAhead::restart);
  }
  if (field) connect(field, &QLineEdit::textChanged, this, &CardsAhead::restart);
  list->viewport()->installEventFilter(this);
  restart();
}

bool CardsAhead::eventFilter(QObject* watched, QEvent* event) {
  // Another width or height shows other cards, or cards of another size; a list shown again may
  // have missed its chance while it was hidden.
  if (watched == list_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) restart();
  return false;
}

void CardsAhead::restart() {
  slice_.stop();
  phase_ = Phase::Waiting;
  pause_.start(kPauseMs);
}

int CardsAhead::cardsPerLetter() const {
  const QAbstractItemModel* model = list_->model();
  if (!model || model->rowCount() == 0) return 0;
  const QSize cell = list_->sizeHintForIndex(model->index(0, 0));
  if (cell.width() <= 0 || cell.height() <= 0) return 0;
  const bool grid = list_->flow() == QListView::LeftToRight && list_->isWrapping();
  const int columns = grid ? std::max(1, list_->wrapWidth() / cell.width()) : 1;
  // A screen of rows and one more (a card partly shown at the bottom, and cards of differing
  // heights that run shorter than the first).
  const int rows = list_->viewport()->height() / cell.height() + 2;
  return std::min(kMostPerLetter, columns * rows);
}

void CardsAhead::step() {
  const auto* model = qobject_cast<const RecordListModel*>(list_->model());
  if (!model || !model->records() || !list_->isVisible()) {
    phase_ = Phase::Waiting;  // starts again when shown
    return;
  }
  if (phase_ == Phase::Waiting) {
    needle_ = record_set::lowerForSearch(field_ ? field_->text() : QString());
    perLetter_ = cardsPerLetter();
    scanned_ = 0;
    rows_.assign(kBytes, {});
    seen_.assign(kBytes, 0);
    order_.clear();
    letter_ = 0;
    card_ = 0;
    phase_ = perLetter_ > 0 ? Phase::Scanning : Phase::Done;
  }
  QElapsedTimer slice;
  slice.start();
  if (phase_ == Phase::Scanning && scan(slice)) phase_ = Phase::Drawing;
  if (phase_ == Phase::Drawing && draw(slice)) phase_ = Phase::Done;
  if (phase_ != Phase::Done) slice_.start(0);
}

// Looks at the rows in order for the bytes that follow the needle in each; answers true when
// every row has been looked at.
bool CardsAhead::scan(const QElapsedTimer& slice) {
  const auto* model = static_cast<const RecordListModel*>(list_->model());
  const RecordSet& records = *model->records();
  const int rows = model->rowCount();
  std::string longer = needle_ + ' ';
  while (scanned_ < rows) {
    const int row = scanned_++;
    const size_t record = model->recordAt(row);
    const std::string_view text = records.searchText(record);
    bool next[kBytes] = {};
    for (size_t at = text.find(needle_); at != std::string_view::npos; at = text.find(needle_, at + 1)) {
      const size_t after = at + needle_.size();
      if (after >= text.size()) break;
      const auto byte = static_cast<unsigned char>(text[after]);
      if (byte < kBytes) next[byte] = true;
    }
    for (int byte = 0; byte < kBytes; ++byte) {
      if (!next[byte]) continue;
      ++seen_[size_t(byte)];
      std::vector<int>& shown = rows_[size_t(byte)];
      if (int(shown.size()) >= perLetter_) continue;
      // The searched fields are looked in one by one: a needle across two of them is no match.
      longer.back() = char(byte);
      if (records.matches(record, longer)) shown.push_back(row);
    }
    if ((row & 63) == 63 && slice.nsecsElapsed() > kSliceNs) return false;
  }
  order_.resize(kBytes);
  std::iota(order_.begin(), order_.end(), 0);
  std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return seen_[size_t(a)] > seen_[size_t(b)]; });
  order_.erase(std::find_if(order_.begin(), order_.end(), [this](int byte) { return seen_[size_t(byte)] == 0; }),
               order_.end());
  return true;
}

// Draws the planned cards, the likeliest letter's first; answers true when all are drawn or the
// pictures drawn ahead fill their budget.
bool CardsAhead::draw(const QElapsedTimer& slice) {
  // The delegate copies each picture onto the painter too: a pixel that is thrown away.
  QImage nowhere(1, 1, QImage::Format_RGB32);
  QPainter painter(&nowhere);
  CardPictures::Ahead ahead(pictures_);
  while (letter_ < order_.size()) {
    const std::vector<int>& rows = rows_[size_t(order_[letter_])];
    if (card_ >= rows.size()) {
      ++letter_;
      card_ = 0;
      continue;
    }
    (void)list_->paintRowAtRest(painter, rows[card_++]);
    if (ahead.full()) return true;
    if (slice.nsecsElapsed() > kSliceNs) return false;
  }
  return true;
}

}  // namespace ui
