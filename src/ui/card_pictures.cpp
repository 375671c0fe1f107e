#include "ui/card_pictures.h"

#include <algorithm>

#include "theme/theme_service.h"

namespace ui {

CardPictures::Key CardPictures::keyOf(std::uint64_t look, const QSize& size, qreal scale) {
  return Key{look, size, scale, ThemeService::current().value().key};
}

void CardPictures::keep(Key key, QPixmap* picture) {
  // What it costs, in kilobytes of pixels.
  const int cost = int(std::max<qint64>(1, qint64(picture->width()) * picture->height() * 4 / 1024));
  if (drawingAhead_) {
    // Drawn ahead only while it fits beside the others drawn ahead: none of them is pushed out.
    if (ahead_.totalCost() + cost > ahead_.maxCost()) {
      aheadFull_ = true;
      delete picture;
      return;
    }
    aheadFull_ = false;
    ahead_.insert(std::move(key), picture, cost);
    return;
  }
  pictures_.insert(std::move(key), picture, cost);
}

}  // namespace ui
