/*
 * Builds small widgets that screens put together: cards, form frames, buttons, labels, rows and
 * dividers, along with helpers that close the dialog or page around a widget. The builder
 * functions create and style a widget and return it to the caller, while the painted looks come
 * from private widget classes whose paintEvent draws the shape. Builders without a parent
 * parameter return a widget that has no parent yet, so the caller must put it into a layout or
 * give it one. Children handed to a builder are reparented into the widget it returns.
 */
#include "ui/screen_helpers.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/painting.h"

namespace ui {

// The result passed here is what isConfirmed() tests in the header: it accepts only a bool that is
// true, so closing with false or with no result counts as not confirmed.
void closeDialogConfirmed(const QWidget* inside) { Navigator::closeRouteOf(inside, true); }
void closeDialogCancelled(const QWidget* inside) { Navigator::closeRouteOf(inside, false); }
void closeCurrentRoute(const QWidget* inside) { Navigator::closeRouteOf(inside); }

namespace {

class SectionCard : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
    p.setBrush(Qt::white);
    // The half-pixel inset centres the 1-pixel pen on the outermost pixels. For a card 100 wide
    // the outline runs from 0.5 to 99.5 and its stroke covers 0 to 100; without the inset, half of
    // the stroke would fall outside the widget and be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// The grey backdrop with the centred card of a form page.
class FormFrame : public QWidget {
public:
  // The frame becomes the page's parent and so its owner. The page must not be null and must live
  // as long as the frame, since resizeEvent() and sizeHint() use the pointer unchecked.
  FormFrame(QWidget* page, int maxWidth, const QColor& cardColour)
      : page_(page), maxWidth_(maxWidth), cardColour_(cardColour) {
    setObjectName(QStringLiteral("desktopFormFrame"));
    page_->setParent(this);
  }
  // Both the page's geometry and the painted card come from this rectangle, which keeps them
  // aligned. With a width of 1000 and a maximum of 900, the box starts at 50, so the card starts
  // at 74 and is 852 wide. An area smaller than the margins gives a size of 0, not a negative one.
  QRect cardRect() const {
    const int box = qMin(width(), maxWidth_);
    const int left = (width() - box) / 2;
    return QRect(left + 24, 20, qMax(0, box - 48), qMax(0, height() - 40));
  }

protected:
  // The frame has no layout, so this is the only place where the page gets its position and size.
  void resizeEvent(QResizeEvent*) override { page_->setGeometry(cardRect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE5, 0xE7, 0xEB));
    const QRect card = cardRect();
    // The shadow is drawn before the card so that the card covers the part lying beneath it.
    paintBoxShadow(p, card, 16, QColor(0, 0, 0, 26), 24, QPointF(0, 4), 2);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cardColour_);
    p.drawRoundedRect(QRectF(card), 16, 16);
  }
  // Adds back the margins that cardRect() takes off: 24 on each side, 20 above and below. Change
  // them together.
  QSize sizeHint() const override { return page_->sizeHint() + QSize(48, 40); }

private:
  QWidget* page_;
  int maxWidth_;
  QColor cardColour_;
};

// A square button painting a glyph on a tinted rounded square.
class TintedButton : public QAbstractButton {
public:
  TintedButton(const QString& icon, int iconSize, int pad, QColor colour, double fillAlpha,
               double borderAlpha)
      : icon_(icon), iconSize_(iconSize), pad_(pad), colour_(colour), fillAlpha_(fillAlpha),
        borderAlpha_(borderAlpha) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the mouse enters or leaves, which the underMouse() test in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    const int side = iconSize_ + 2 * pad_;
    setFixedSize(side, side);
  }
  QSize sizeHint() const override { return {iconSize_ + 2 * pad_, iconSize_ + 2 * pad_}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour_;
    double a = fillAlpha_;
    // Pressed wins over hover and focus; the steps do not add up. A fill of 0.08 becomes 0.14
    // under the mouse or with the keyboard on it, and 0.20 while held down.
    if (isDown()) a += 0.12;
    else if (underMouse() || hasFocus()) a += 0.06;
    fill.setAlphaF(qMin(1.0, a));
    if (borderAlpha_ > 0) {
      QColor border = colour_;
      border.setAlphaF(borderAlpha_);
      p.setPen(QPen(border, 1));
    } else {
      p.setPen(Qt::NoPen);
    }
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.drawPixmap((width() - iconSize_) / 2, (height() - iconSize_) / 2,
                 iconPixmap(icon_, colour_, iconSize_));
  }

private:
  QString icon_;
  int iconSize_;
  int pad_;
  QColor colour_;
  double fillAlpha_;
  double borderAlpha_;
};

class Divider : public QWidget {
public:
  Divider() {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF3, 0xF4, 0xF6));
  }
};

}  // namespace

// `weight` is on Qt 6's scale, where 400 is normal and 700 bold.
QFont fontPx(qreal px, int weight) {
  QFont f;
  // setPixelSize() takes whole numbers only, so a fraction goes through points at 96 dots per
  // inch: 14.5 pixels become 10.875 points.
  if (px == qRound(px)) {
    f.setPixelSize(qRound(px));
  } else {
    f.setPointSizeF(px * 72.0 / 96.0);
  }
  f.setWeight(QFont::Weight(weight));
  return f;
}

QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Without this QLabel guesses the format, and text that looks like markup would be rendered
  // instead of shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

// `name` goes into the style sheet as an id selector, so it has to be a valid one, and a
// descendant given the same name would get the card's look too.
QWidget* whiteCard(const QString& name, int radius, QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(name);
  card->setAttribute(Qt::WA_StyledBackground);
  // The three values are filled in by one arg() call, which takes strings only (hence
  // QString::number) and does not search the inserted text for further place markers.
  card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: %3px; }")
                          .arg(name, hex(colours::grey200), QString::number(radius)));
  return card;
}

QWidget* emptyCardAtTop(const EmptyCardLook& look) {
  auto* area = new QWidget();
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(look.around);
  auto* card = whiteCard(look.card, look.radius, area);
  auto* inside = new QVBoxLayout(card);
  inside->setContentsMargins(24, 40, 24, 40);
  inside->setSpacing(8);
  auto* glyph = new QLabel(card);
  glyph->setPixmap(iconPixmap(look.glyph, look.glyphColour, look.glyphSize));
  glyph->setAlignment(Qt::AlignCenter);
  inside->addWidget(glyph);
  for (const auto& [text, style] :
       {std::pair<QString, QString>{look.title, QStringLiteral("color: #111827; font-size: 16px; font-weight: 700;")},
        {look.message, QStringLiteral("color: #9CA3AF;")}}) {
    auto* label = plainLabel(text, style, card);
    label->setAlignment(Qt::AlignCenter);
    inside->addWidget(label);
  }
  column->addWidget(card);
  // The stretch takes the spare height, which keeps the card at the top at its own height.
  column->addStretch(1);
  return area;
}

QWidget* formSectionCard(const QString& title, const QList<QWidget*>& children) {
  auto* card = new SectionCard();
  card->setObjectName(QStringLiteral("formSectionCard"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  // No spacing between the children: those that need a gap must bring it themselves.
  layout->setSpacing(0);
  auto* heading = new QLabel(card);
  heading->setObjectName(QStringLiteral("sectionTitle"));
  heading->setTextFormat(Qt::PlainText);
  heading->setText(title.toUpper());
  QFont f = heading->font();
  f.setPointSizeF(10.5 * 72.0 / 96.0);  // 10.5 logical pixels
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  heading->setFont(f);
  // The sheet sets no font property, so the size, weight and letter spacing set on the font above
  // stay in force.
  heading->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
  layout->addWidget(heading);
  layout->addSpacing(12);
  for (QWidget* child : children) layout->addWidget(child);
  return card;
}

QWidget* labelledField(const QString& label, QWidget* field) {
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("labelledField"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* caption = plainLabel(label, QStringLiteral("font-size: 12px; font-weight: 600; background: transparent;"), box);
  caption->setObjectName(QStringLiteral("fieldCaption"));
  setStyleRole(caption, "fieldLabel");
  // With a buddy set, QLabel reads an ampersand in the caption as marking a shortcut letter that
  // moves the keyboard to the field; a literal one has to be doubled.
  caption->setBuddy(field);
  column->addWidget(caption);
  field->setParent(box);
  column->addWidget(field);
  return box;
}

QWidget* desktopFormFrame(QWidget* page, int maxWidth, const QColor& cardColour) {
  return new FormFrame(page, maxWidth, cardColour);
}

// The side is 16 + 2 * 9 = 34 pixels. The text set below is not painted, as TintedButton draws
// only the glyph. An empty `onTap` is allowed: the click then does nothing.
QAbstractButton* deleteIconButton(std::function<void()> onTap) {
  auto* b = new TintedButton(QStringLiteral("delete_outline"), 16, 9, QColor(0xEF, 0x44, 0x44),
                             0.08, 0.20);
  b->setObjectName(QStringLiteral("deleteIconButton"));
  b->setText(QStringLiteral("Delete"));
  b->setAccessibleName(QStringLiteral("Delete"));
  QObject::connect(b, &QAbstractButton::clicked, b, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  return b;
}

QWidget* iconInfoRow(const QString& icon, const QString& text) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("iconInfoRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(8);
  auto* glyph = new QLabel(row);
  glyph->setPixmap(iconPixmap(icon, QColor(0x9C, 0xA3, 0xAF), 14));
  glyph->setFixedSize(14, 14);
  auto* label = new ElidedLabel(text, row);
  label->setObjectName(QStringLiteral("iconInfoText"));
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: #6B7280; background: transparent;"));
  layout->addWidget(glyph);
  // The stretch gives the text all the width the glyph leaves, and the label cuts what does not
  // fit.
  layout->addWidget(label, 1);
  return row;
}

QAbstractButton* tintedIconButton(const QString& icon, const QColor& colour,
                                  std::function<void()> onTap, const QString& accessibleName) {
  // The side is 17 + 2 * 8 = 33 pixels, and a border alpha of 0 means that no outline is drawn.
  auto* b = new TintedButton(icon, 17, 8, colour, 0.12, 0);
  b->setObjectName(QStringLiteral("tintedIconButton"));
  // With an empty name the button gets no text, accessible name or tooltip, so callers should pass
  // one for a button that shows only a glyph.
  if (!accessibleName.isEmpty()) {
    b->setText(accessibleName);
    b->setAccessibleName(accessibleName);
    b->setToolTip(accessibleName);
  }
  QObject::connect(b, &QAbstractButton::clicked, b, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  return b;
}

QWidget* thinRowDivider() {
  auto* d = new Divider();
  d->setObjectName(QStringLiteral("thinRowDivider"));
  return d;
}

void paintThinRowDivider(QPainter& painter, const QRect& rowRect) {
  // QRect::bottom() is the last pixel row inside the rectangle, so the line stays within the row:
  // with top 0 and height 50 it is drawn at 49.
  painter.fillRect(QRect(rowRect.left(), rowRect.bottom(), rowRect.width(), 1),
                   QColor(0xF3, 0xF4, 0xF6));
}

}  // namespace ui

namespace ui {

namespace {

class GradientIconTile : public QWidget {
public:
  GradientIconTile(const QString& glyph, int size, QWidget* parent) : QWidget(parent), glyph_(glyph) {
    setFixedSize(size, size);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, colours::indigo600);
    g.setColorAt(1, colours::violet600);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The corner grows with the tile: 12 at a size of 44, 6 at 22.
    const qreal radius = width() * 12.0 / 44.0;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // Integer division: a tile of 45 gets a glyph of 22, placed 11 pixels from the left and top.
    const int glyphSize = width() / 2;
    p.drawPixmap((width() - glyphSize) / 2, (height() - glyphSize) / 2, iconPixmap(glyph_, Qt::white, glyphSize));
  }

private:
  QString glyph_;
};

}  // namespace

QWidget* gradientIconTile(const QString& glyph, int size, QWidget* parent) {
  return new GradientIconTile(glyph, size, parent);
}

}  // namespace ui
