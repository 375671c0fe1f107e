#pragma once
// Pictures of painted cards, drawn once and copied onto the list at every later paint: a card of
// rounded shapes, glyphs and cut texts costs far more to paint than to copy, and a grid repaints
// every card it shows at each keystroke of its search or scroll step.
//
// A picture is kept under its look (what it shows: a record's index for a card drawn from that
// record, or the page's own number for a shape that many cards share), its size, the screen's
// scale (device pixel ratio) and the colour theme, so that a picture is never shown for another
// size, scale or theme. The pictures drawn last are kept, up to a budget of pixels; forget() drops
// them all (the records they were drawn from were replaced; a ui::ListPage does it itself).
//
//   QPixmap card = pictures.picture(record, cardRect.size(), view->devicePixelRatioF(), pageColour,
//                                   [&](QPainter& p) { paintCard(p, QRect(QPoint(), cardRect.size())); });
//   painter->drawPixmap(cardRect.topLeft(), card);
//
// Draw only a card at rest from a picture (no hover, no keyboard ring): a card in another state is
// painted as it is, and its picture stays for when it rests again.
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
  explicit CardPictures(int budgetKb = 12 * 1024) : pictures_(budgetKb) {}

  // The picture of a card of `look` and `size` (logical pixels) at `scale`, filled with `under`
  // (the colour the card stands on, or transparent) and painted by `paint(QPainter&)` in the
  // picture's own coordinates the first time it is asked for.
  template <typename Paint>
  QPixmap picture(std::uint64_t look, const QSize& size, qreal scale, const QColor& under, Paint&& paint) {
    Key key = keyOf(look, size, scale);
    if (const QPixmap* kept = pictures_.object(key)) return *kept;
    auto* made = new QPixmap(size * scale);
    made->setDevicePixelRatio(scale);
    made->fill(under);
    {
      QPainter p(made);
      paint(p);
    }
    const QPixmap out = *made;
    keep(std::move(key), made);
    return out;
  }

  // Drops every picture.
  void forget() { pictures_.clear(); }
  int count() const { return int(pictures_.count()); }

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
};

}  // namespace ui
