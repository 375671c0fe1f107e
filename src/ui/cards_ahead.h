#pragma once
// Draws ahead, while the window is idle, the pictures of the cards that the next letter typed into
// a list's search would show: a first letter in a large grid shows several cards it never showed,
// and each drawn from nothing (its texts laid out and cut, its pills and glyphs) costs a tenth of
// a millisecond or more, where a card whose picture is at hand is a copy.
//
// A letter narrows what the list shows, so the cards of every next letter are among the rows the
// list holds now: the first rows (as many as a screen shows, and a row more) whose searched text
// holds the search's text followed by that letter. The letters come most likely first (the one
// that follows the text in the most rows); cards are drawn by the list's own delegate (at rest:
// RecordListView::paintRowAtRest) into the page's card pictures (ui/card_pictures.h), which keep
// the pictures drawn ahead within a budget of their own and never push out a card on screen for
// them. The work starts a moment after the rows or the text last changed and is done in slices of
// about a millisecond, so a keystroke never waits long behind it; it stops when the budget is
// full, and starts again with the next change.
//
//   new ui::CardsAhead(listView(), searchField, cardPictures());   // the list owns it
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <string>
#include <vector>

class QLineEdit;

namespace ui {

class CardPictures;
class RecordListView;

class CardsAhead : public QObject {
  Q_OBJECT
public:
  // Lives as long as `list` (its parent); `pictures` outlives it (the page's).
  CardsAhead(RecordListView* list, QLineEdit* field, CardPictures& pictures);

  // The pause after a change before drawing ahead starts (milliseconds).
  static constexpr int kPauseMs = 150;
  // Whether every card planned for the present rows and text has been drawn (or the budget is full).
  bool done() const { return phase_ == Phase::Done; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class Phase { Waiting, Scanning, Drawing, Done };
  void restart();
  void step();
  bool scan(const QElapsedTimer& slice);
  bool draw(const QElapsedTimer& slice);
  int cardsPerLetter() const;

  RecordListView* list_;
  QPointer<QLineEdit> field_;
  CardPictures& pictures_;
  QTimer pause_;
  QTimer slice_;
  Phase phase_ = Phase::Waiting;
  std::string needle_;
  int perLetter_ = 0;
  int scanned_ = 0;                      // rows looked at so far
  std::vector<std::vector<int>> rows_;   // per next byte (ASCII): the first rows it would show
  std::vector<int> seen_;                // per next byte: rows whose text holds it after the needle
  std::vector<int> order_;               // the letters, most likely first
  size_t letter_ = 0;                    // drawing: the letter and the card in it
  size_t card_ = 0;
};

}  // namespace ui
