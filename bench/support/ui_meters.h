#pragma once
// What a person does to a long list, timed on the window's thread: typing words into its search
// field letter by letter (the first letter of each word included, into a field that has not seen
// the word), and scrolling it to its end.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "services/record_set.h"
#include "support/process_meters.h"

namespace bench_ui {

inline double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// What the window does after a keystroke, up to the frame on the screen: the posted layout
// requests delivered, the list's delayed layout run (a zero-time timer after its rows changed),
// then the window's one paint of everything that asked for it, each widget over what lies beneath
// it once, as the window paints a frame. The watched widgets count their paints, so a frame that
// left one of them out (a measurement that would time less than the window does) is told.
class Frame : public QObject {
 public:
  Frame(QAbstractItemView* list, std::vector<QWidget*> watched) : list_(list), watched_(std::move(watched)) {
    for (QWidget* w : watched_) w->installEventFilter(this);
  }
  ~Frame() override {
    for (QWidget* w : watched_) w->removeEventFilter(this);
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Delivers the frame; false when a watched widget was not painted in it.
  bool deliver() {
    painted_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    list_->doItemsLayout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    for (QWidget* w : watched_) {
      if (std::find(painted_.begin(), painted_.end(), w) == painted_.end()) return false;
    }
    return true;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted_.push_back(static_cast<QWidget*>(o));
    return false;
  }

 private:
  QAbstractItemView* list_;
  std::vector<QWidget*> watched_;
  std::vector<QWidget*> painted_;
};

// One keystroke: the field's text set (the page filters) and the frame that follows (the field
// and the list painted). `missed` is set when the frame left one of them out. `searchMs`: the
// search alone, the text set and the list filtered, before the frame; `deferred` is set when the
// frame changed the number of rows (some of the filtering waited for it, so `searchMs` is not the
// whole search).
inline double keystroke(QLineEdit* field, QAbstractItemView* list, const QString& text, bool* missed = nullptr,
                        double* searchMs = nullptr, bool* deferred = nullptr) {
  Frame frame(list, {field, list->viewport()});
  QElapsedTimer t;
  t.start();
  field->setText(text);
  const double search = msSince(t);
  const int rows = list->model()->rowCount();
  const bool painted = frame.deliver();
  const double ms = msSince(t);
  if (!painted && missed) *missed = true;
  if (searchMs) *searchMs = search;
  if (deferred && list->model()->rowCount() != rows) *deferred = true;
  return ms;
}

// One record's searched text holds `needle`: the standard library's plain find, so the floor does
// not share the program's own matcher.
inline bool plainMatch(const RecordSet& records, size_t r, const std::string& needle) {
  return records.searchText(r).find(needle) != std::string_view::npos;
}

// A plain scan of the records for a text: every record's searched text looked at.
inline size_t plainScan(const RecordSet& records, const std::string& needle) {
  std::vector<size_t> kept;
  kept.reserve(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    if (plainMatch(records, r, needle)) kept.push_back(r);
  }
  return kept.size();
}

// The first letter typed into a page's search (nothing typed there before), after the page was
// left idle for a moment as a person looks at it before typing; against the floor, a plain scan of
// the records for the letter and its frame: the same field and list painted again with what the
// letter shows, every card's picture at hand (the medians of five of each). The field is emptied
// after.
struct FirstLetter {
  QString letter;
  double keyMs = 0;
  double searchMs = 0;  // of which the search alone (the text set and the list filtered)
  double scanMs = 0;
  double frameMs = 0;
  bool missed = false;  // the keystroke's frame left the field or the list unpainted
  long long drawn = -1; // the card pictures the keystroke drew from nothing (-1: not counted)
  double floorMs() const { return scanMs + frameMs; }
};

// `made`: the page's count of card pictures drawn (ui::CardPictures::made), when it has them.
inline FirstLetter firstLetter(QLineEdit* field, QAbstractItemView* list, const RecordSet& records,
                               const QString& letter, const std::function<long long()>& made = {},
                               double idleMs = 1000) {
  FirstLetter out;
  out.letter = letter;
  bench_meters::runUntil([] { return false; }, idleMs);
  const long long before = made ? made() : 0;
  out.keyMs = keystroke(field, list, letter, &out.missed, &out.searchMs);
  if (made) out.drawn = made() - before;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const std::string needle = record_set::lowerForSearch(letter);
  std::vector<double> scans, frames;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    (void)plainScan(records, needle);
    scans.push_back(msSince(t));
  }
  for (int i = 0; i < 5; ++i) {
    Frame frame(list, {field, list->viewport()});
    field->update();
    list->viewport()->update();
    QElapsedTimer t;
    t.start();
    if (!frame.deliver()) out.missed = true;
    frames.push_back(msSince(t));
  }
  out.scanMs = median(scans);
  out.frameMs = median(frames);
  field->clear();
  QCoreApplication::sendPostedEvents();
  return out;
}

inline void printFirstLetter(const FirstLetter& f) {
  std::printf("  the first letter typed into the fresh page (\"%s\"): %.2f ms (the search alone %.2f ms); a plain scan for it with its frame:"
              " %.2f ms (the scan %.2f ms, the frame with every card at hand %.2f ms): %.2fx (target: at most 3x;"
              " load %s)\n",
              qPrintable(f.letter), f.keyMs, f.searchMs, f.floorMs(), f.scanMs, f.frameMs, f.keyMs / f.floorMs(),
              bench_meters::machineLoad().c_str());
  if (f.drawn >= 0) std::printf("    card pictures the letter drew from nothing: %lld\n", f.drawn);
  if (f.missed) std::printf("  NOTE: the first letter's frame left the field or the list unpainted; its time is too low\n");
}

struct Typing {
  double worstMs = 0;        // the slowest keystroke
  QString worstText;         // what the field held after it
  double worstRatio = 0;     // the keystroke against the plain scan for the same text, at worst
  QString worstRatioText;
  double firstLettersMs = 0; // the slowest first letter of a word
  double firstLettersScanMs = 0;
  bool framesMissed = false; // a keystroke's frame left the field or the list unpainted
  // The search alone (the text set and the list filtered), without the frame that paints it.
  double worstSearchRatio = 0;
  QString worstSearchRatioText;
  double firstLettersSearchMs = 0;  // the slowest first letter's search
  double firstLettersSearchScanMs = 0;
  bool searchDeferred = false;      // some keystroke's filtering waited for its frame
};

// Types each word of `words` into the empty field one letter at a time and times every keystroke
// against a plain scan of `records` for the field's text then (the median of five scans). The
// words share no beginning, so no keystroke finds an answer the search kept from an earlier one.
inline Typing typeWords(QLineEdit* field, QAbstractItemView* list, const RecordSet& records,
                        const std::vector<QString>& words) {
  Typing out;
  for (const QString& word : words) {
    field->clear();
    QCoreApplication::sendPostedEvents();
    for (qsizetype n = 1; n <= word.size(); ++n) {
      const QString text = word.left(n);
      double search = 0;
      const double key = keystroke(field, list, text, &out.framesMissed, &search, &out.searchDeferred);
      const std::string needle = record_set::lowerForSearch(text);
      std::vector<double> scans;
      for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        (void)plainScan(records, needle);
        scans.push_back(msSince(t));
      }
      std::sort(scans.begin(), scans.end());
      const double scan = std::max(scans[2], 0.001);
      if (key > out.worstMs) {
        out.worstMs = key;
        out.worstText = text;
      }
      if (key / scan > out.worstRatio) {
        out.worstRatio = key / scan;
        out.worstRatioText = text;
      }
      const bool firstOfWord = n == 1 || text.at(n - 2) == QLatin1Char(' ');
      if (std::getenv("BENCH_EACH_KEY")) {
        std::printf("    \"%s\": %.2f ms (the search %.2f ms), scan %.2f ms\n", qPrintable(text), key, search, scan);
      }
      if (firstOfWord && key > out.firstLettersMs) {
        out.firstLettersMs = key;
        out.firstLettersScanMs = scan;
      }
      if (search / scan > out.worstSearchRatio) {
        out.worstSearchRatio = search / scan;
        out.worstSearchRatioText = text;
      }
      if (firstOfWord && search > out.firstLettersSearchMs) {
        out.firstLettersSearchMs = search;
        out.firstLettersSearchScanMs = scan;
      }
    }
  }
  field->clear();
  QCoreApplication::sendPostedEvents();
  return out;
}

inline void printTyping(const Typing& t) {
  std::printf("  typing words letter by letter: slowest keystroke %.2f ms (\"%s\"; target: no stall over 50 ms);"
              " at worst %.2fx a plain scan for the same text (\"%s\"; target: at most 2x); slowest first letter"
              " of a word %.2f ms against its scan %.2f ms\n",
              t.worstMs, qPrintable(t.worstText), t.worstRatio, qPrintable(t.worstRatioText), t.firstLettersMs,
              t.firstLettersScanMs);
  std::printf("  the search alone (the text set and the list filtered, before its frame): slowest first letter of a"
              " word %.2f ms against its scan %.2f ms; at worst %.2fx a plain scan (\"%s\"; target: at most 2x)\n",
              t.firstLettersSearchMs, t.firstLettersSearchScanMs, t.worstSearchRatio, qPrintable(t.worstSearchRatioText));
  if (t.framesMissed) std::printf("  NOTE: a keystroke's frame left the field or the list unpainted; its time is too low\n");
  if (t.searchDeferred) {
    std::printf("  NOTE: a keystroke's frame changed the rows shown; the search alone leaves out what waited for it\n");
  }
}

struct Scrolling {
  int presses = 0;
  double pageDownStallMs = 0;  // the longest stall of the window's loop while Page Down is held
  double longestPressMs = 0;   // of which the key's own handling, at most
  double dragStallMs = 0;      // the same while the scroll bar is dragged to the end and held there
};

// Scrolls the list from its top to its end as a person does, with the window's event loop running
// (what the list lays out in batches or on timers counts): Page Down held down (a press each
// millisecond, faster than a key repeats, so the window takes them as fast as it can) until the
// list moves no further, then from the top, the scroll bar dragged to its end and held there
// while the list catches up. A 1 ms timer records the longest
// stall of the loop in each.
inline Scrolling scrollToEnd(QAbstractItemView* list) {
  Scrolling out;
  QScrollBar* bar = list->verticalScrollBar();
  list->setCurrentIndex(list->model()->index(0, 0));
  bar->setValue(0);
  QCoreApplication::processEvents();
  {
    bench_meters::StallMeter stall;
    QEventLoop loop;
    QTimer key;
    key.setInterval(1);
    int still = 0;
    QObject::connect(&key, &QTimer::timeout, [&] {
      const int before = bar->value();
      QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QElapsedTimer t;
      t.start();
      QCoreApplication::sendEvent(list, &down);
      out.longestPressMs = std::max(out.longestPressMs, msSince(t));
      ++out.presses;
      // At the end Page Down moves no further (a first press may only move the current card).
      still = bar->value() == before ? still + 1 : 0;
      if (still >= 5 || out.presses > 100000) loop.quit();
    });
    stall.start();
    key.start();
    loop.exec();
    out.pageDownStallMs = stall.stop();
  }
  bar->setValue(0);
  QCoreApplication::processEvents();
  {
    bench_meters::StallMeter stall;
    QEventLoop loop;
    QTimer drag;
    drag.setInterval(16);
    int still = 0;
    int last = -1;
    QObject::connect(&drag, &QTimer::timeout, [&] {
      bar->setValue(bar->maximum());
      still = bar->maximum() == last ? still + 1 : 0;
      last = bar->maximum();
      if (still >= 10) loop.quit();
    });
    stall.start();
    drag.start();
    loop.exec();
    out.dragStallMs = stall.stop();
  }
  bar->setValue(0);
  QCoreApplication::processEvents();
  return out;
}

inline void printScrolling(const Scrolling& s) {
  std::printf("  scrolling to the end: Page Down held (%d presses), longest stall %.1f ms (a press handled in %.1f ms"
              " at most); the scroll bar dragged to the end, longest stall %.1f ms (target: no stall over 50 ms)\n",
              s.presses, s.pageDownStallMs, s.longestPressMs, s.dragStallMs);
}

}  // namespace bench_ui
