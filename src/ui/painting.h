#pragma once
// Small painting routines shared by the toolkit and the screens, among them the parts of the
// painted cards of the list pages (ui/record_list.h): the card, its icon tile, text cut to its
// room, pills and the per-row action buttons.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

namespace ui {

// A soft shadow under a rounded rectangle, like a CSS box shadow: `color` (its alpha is the
// shadow's strength), `blur` radius, `offset` and `spread`. Paint it before the shape itself.
void paintBoxShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                    qreal blur, QPointF offset = {}, qreal spread = 0);

// How far a shadow of that blur, offset and spread reaches beyond its shape (for margins).
int shadowExtent(qreal blur, QPointF offset = {}, qreal spread = 0);

// Whether the keyboard is on the row or card painted with `option`: it is the view's current
// item and the view has the keyboard focus.
bool keyboardOn(const QStyleOptionViewItem& option);

// The ring around the row or card the keyboard is on, the same in every list: 2 pixels of blue
// just inside `rect`.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius);

// The blue of the ring that shows where the keyboard is on a painted row, card or button.
inline constexpr QRgb kKeyboardRing = 0xFF2563EB;

// `colour` at `tint` opacity over `ground`, as one opaque colour: an opaque shape is drawn many
// times faster than a see-through one, so a card's tiles and badges on its white use this.
QColor tintedOver(const QColor& colour, qreal tint, const QColor& ground = Qt::white);

// A rounded rectangle filled with `colour`, as an antialiased drawRoundedRect with no pen draws
// it. On the window's thread, into a picture or a widget, each shape is drawn once and then copied
// (a copy does not wait on Qt's threads, as a larger antialiased fill does); elsewhere it is drawn.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour);

// A list card: `rect` filled with `fill`, a 1-pixel `border`, corners of `radius`; where the
// keyboard is on the card, a 2-pixel ring in kKeyboardRing in place of the border.
void paintCard(QPainter& painter, const QRect& rect, qreal radius, bool keyboardRing,
               const QColor& fill = Qt::white, const QColor& border = QColor::fromRgba(0xFFE5E7EB));

// A square tile of `colour` at `tint` opacity (radius `radius`) holding the glyph (`glyphPx`) in
// `colour`, centred.
void paintIconTile(QPainter& painter, const QRect& tile, const QString& icon, const QColor& colour,
                   qreal tint, int glyphPx, qreal radius);

// The glyph (`px`) in `colour` with its top-left corner at `at`.
void paintGlyph(QPainter& painter, const QPoint& at, const QString& icon, const QColor& colour, int px);

// One line of `text` in `font` and `colour` inside `rect`, cut with an ellipsis where it does not
// fit. Answers the width the drawn text takes.
int paintElided(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                const QColor& colour, Qt::Alignment align = Qt::AlignLeft);

// `text` wrapped at word boundaries into at most `maxLines` lines inside `rect` (from its top),
// the last line cut with an ellipsis.
void paintWrapped(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                  const QColor& colour, int maxLines);

// A pill: `text` in `font` and `fg` on `bg`, rounded ends, `padX` pixels left and right, centred
// vertically on `rect`'s middle; anchored at `rect`'s left edge (or its right edge with
// Qt::AlignRight). Answers the pill's rectangle.
QRect paintPill(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                const QColor& fg, const QColor& bg, int padX = 8, qreal radius = 6,
                Qt::Alignment align = Qt::AlignLeft);

// A row's action button: the glyph (17 px) in `colour` on `colour` at 12 % opacity (22 % while
// the mouse is over it), radius 8; where the keyboard is on it, a 2-pixel ring in kKeyboardRing.
void paintActionButton(QPainter& painter, const QRect& rect, const QString& icon, const QColor& colour,
                       bool hovered, bool keyboardRing);

// A row's action button with words: the glyph (`glyphPx`) and `text` (`font`) side by side,
// centred, in `colour`, on `fill` with a `borderWidth`-pixel border of `border` (none when
// transparent), corners of `radius`. While the mouse is over it the fill takes 8 % more of
// `colour`; where the keyboard is on it, a 2-pixel ring in kKeyboardRing; when off, grey words on
// white with a light grey border. The text is cut with an ellipsis where it does not fit.
struct LabelButtonLook {
  QColor colour;
  QColor fill = Qt::white;
  QColor border;
  qreal borderWidth = 1;
  qreal radius = 8;
  int glyphPx = 16;
  QFont font;
};
void paintLabelButton(QPainter& painter, const QRect& rect, const QString& icon, const QString& text,
                      const LabelButtonLook& look, bool hovered, bool keyboardRing, bool enabled = true);

}  // namespace ui
