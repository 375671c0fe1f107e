#pragma once
// Pictures of painted cards, drawn once and copied onto the list at every later paint: a card of
// rounded shapes, glyphs and cut texts costs far more to paint than to copy, and a grid repaints
// every card it shows at each keystroke of its search or scroll step.
//
// A picture is kept under its look (what it shows: a record's index for a card drawn from that
// record, or the page's own number for a shape that many cards share), its size, the screen's
// scale (device pixel ratio) and the colour theme, so that a picture is never shown for another
// size, scale or theme. The pictures drawn last are kept, up to a budget of pixels; forget() drops
// them all (the records they were drawn from were replaced; a ui::ListPage does it itself). A
// search that only narrows the cards shown keeps them.
//
//   QPixmap card = pictures.picture(record, cardRect.size(), view->devicePixelRatioF(), pageColour,
//                                   [&](QPainter& p) { paintCard(p, QRect(QPoint(), cardRect.size())); });
//   painter->drawPixmap(cardRect.topLeft(), card);
//
// Draw only a card at rest from a picture (no hover, no keyboard ring): a card in another state is
// painted as it is, and its picture stays for when it rests again.
//
// Pictures drawn ahead (ui/cards_ahead.h: the cards a next letter of the search would show, drawn
// while the window is idle) are kept apart, within a budget of their own, so that drawing ahead
// never pushes out a picture of a card on screen; a picture drawn ahead joins the others the first
// time the list asks for it.
#include <QCache>
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <cstdint>

namespace ui {

class CardPictures {
public:
  // `budgetKb`: the kilobytes of pixels kept (12 MB: about sixty cards of 300 x 180, three
  // screens of a grid).
  // `aheadKb`: the kilobytes of pixels drawn ahead and not yet shown (16 MB: about fifty such
  // cards).
  explicit CardPictures(int budgetKb = 12 * 1024, int aheadKb = 16 * 1024) : pictures_(budgetKb), ahead_(aheadKb) {}

  // The picture of a card of `look` and `size` (logical pixels) at `scale`, filled with `under`
  // (the colour the card stands on, or transparent) and painted by `paint(QPainter&)` in the
  // picture's own coordinates the first time it is asked for.
  template <typename Paint>
  QPixmap picture(std::uint64_t look, const QSize& size, qreal scale, const QColor& under, Paint&& paint) {
    Key key = keyOf(look, size, scale);
    if (const QPixmap* kept = pictures_.object(key)) return *kept;
    if (QPixmap* ahead = ahead_.take(key)) {
      const QPixmap out = *ahead;
      keep(std::move(key), ahead);
      return out;
    }
    auto* made = new QPixmap(size * scale);
    made->setDevicePixelRatio(scale);
    made->fill(under);
    {
      QPainter p(made);
      paint(p);
    }
    ++made_;
    const QPixmap out = *made;
    keep(std::move(key), made);
    return out;
  }

  // Drops every picture.
  void forget() {
    pictures_.clear();
    ahead_.clear();
  }
  // The pictures kept (those drawn ahead and not yet shown apart).
  int count() const { return int(pictures_.count()); }
  int aheadCount() const { return int(ahead_.count()); }
  // How many pictures were drawn so far (each drawing of one counts; for tests and benchmarks).
  qint64 made() const { return made_; }

  // While one lives, the pictures made go to those drawn ahead, as long as they fit in that
  // budget with the others drawn ahead (full() says when one did not: drawing ahead stops there).
  class Ahead {
  public:
    explicit Ahead(CardPictures& pictures) : pictures_(pictures) {
      pictures_.drawingAhead_ = true;
      pictures_.aheadFull_ = false;
    }
    ~Ahead() { pictures_.drawingAhead_ = false; }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;
    bool full() const { return pictures_.aheadFull_; }

  private:
    CardPictures& pictures_;
  };

private:
  struct Key {
    std::uint64_t look = 0;
    QSize size;
    qreal scale = 1;
    QString theme;
    bool operator==(const Key& o) const {
      return look == o.look && size == o.size && scale == o.scale && theme == o.theme;
    }
  };
  friend size_t qHash(const Key& k, size_t seed) {
    return qHashMulti(seed, k.look, k.size.width(), k.size.height(), k.theme);
  }
  static Key keyOf(std::uint64_t look, const QSize& size, qreal scale);
  void keep(Key key, QPixmap* picture);

  QCache<Key, QPixmap> pictures_;
  QCache<Key, QPixmap> ahead_;  // drawn ahead, not yet asked for
  qint64 made_ = 0;
  bool drawingAhead_ = false;
  bool aheadFull_ = false;
};

}  // namespace ui
