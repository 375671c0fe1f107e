/*
 * Shows the themes as a flow of cards, each painting a small picture in its theme's colours, and
 * switches the program to the one chosen. A choice goes by key from the ChoiceGroup to
 * ThemeService::setTheme; the service's changed signal then leads to themeChanged, which refreshes
 * the text, the checked card and the colours. The cards keep no selected state of their own but
 * compare their key with the service's current theme when they paint. The constructor ends with a
 * call to themeChanged, so the widgets that method touches must exist by then.
 */
#include "screens/settings/theme_picker_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QFontMetrics>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/spawn.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/choice_group.h"
#include "ui/colours.h"
#include "ui/flow_layout.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"

namespace {

const QColor kThemeCardBorder(0xE5, 0xE7, 0xEB);

// The tile of the header: a gradient of the current theme's primary colours with a palette.
class ThemeHeaderTile : public QWidget {
public:
  explicit ThemeHeaderTile(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
  // The theme is read at each paint, so update() is enough to recolour the tile. The 22 pixel icon
  // sits at (44 - 22) / 2 = 11 to be centred.
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = ThemeService::current().value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, t.primary);
    g.setColorAt(1, t.primaryDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.drawPixmap(11, 11, ui::iconPixmap(QStringLiteral("palette"), Qt::white, 22));
  }
};

}  // namespace

// paintEvent draws the label itself; the text set here is for the button's own use. The fixed 260
// by 150 size matters, as the offsets in paintEvent are laid out for it.
ThemeCard::ThemeCard(const AppTheme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
  setObjectName(QStringLiteral("themeCard_") + theme.key);
  setText(theme.label);
  setAccessibleName(theme.label);
  setFixedSize(260, 150);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

bool ThemeCard::isSelected() const { return ThemeService::current().value().key == theme_.key; }

// Return and the keypad's Enter act as a click, so they take the same path as the mouse. Other
// keys, Space among them, go on to QAbstractButton.
void ThemeCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ThemeCard::paintEvent(QPaintEvent*) {
  const bool selected = isSelected();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset keeps room inside the widget for the shadow and the focus ring, since painting is
  // clipped at its edge. At 260 by 150 the card spans 3 to 257 across and 3 to 146 down, and the
  // ring, 2 pixels further out, still fits.
  const QRectF card = QRectF(rect()).adjusted(3, 3, -3, -4);
  ui::paintBoxShadow(p, card, 14, QColor(0, 0, 0, 14), 6, QPointF(0, 2));
  p.setBrush(isDown() ? QColor(0xF9, 0xFA, 0xFB) : Qt::white);
  p.setPen(selected ? QPen(theme_.primary, 2) : QPen(kThemeCardBorder, 1));
  p.drawRoundedRect(card, 14, 14);
  // The dashed ring is separate from the coloured border, so a card that has the focus without
  // being the current theme can be told apart.
  if (hasFocus()) {
    p.setPen(QPen(QColor(0x11, 0x18, 0x27), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(-2, -2, 2, 2), 15, 15);
  }
  const qreal left = card.left() + 14;
  const qreal right = card.right() - 14;
  // Top row: emoji, label, check mark when selected.
  QFont emojiFont = font();
  emojiFont.setPixelSize(22);
  p.setFont(emojiFont);
  p.setPen(theme_.primary);
  // The theme's mark in its colour where a font can draw it; a dot in that colour otherwise.
  const QList<uint> codepoints = theme_.emoji.toUcs4();
  // The empty test must come first, as first() needs an element. Only the first code point is
  // checked, so a mark made of several is judged by its leading one.
  if (!codepoints.isEmpty() && QFontMetrics(emojiFont).inFontUcs4(codepoints.first())) {
    p.drawText(QRectF(left, card.top() + 10, 34, 32), Qt::AlignVCenter | Qt::AlignLeft, theme_.emoji);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(theme_.primary);
    // Centred on the same line as the label: the row's middle is 10 + 16 = 26 below the card's
    // top, and so is the dot's, 17 + 9.
    p.drawEllipse(QRectF(left + 4, card.top() + 17, 18, 18));
  }
  QFont labelFont = font();
  labelFont.setPixelSize(15);
  labelFont.setBold(true);
  p.setFont(labelFont);
  p.setPen(selected ? theme_.primary : QColor(0x11, 0x18, 0x27));
  p.drawText(QRectF(left + 38, card.top() + 10, 150, 32), Qt::AlignVCenter | Qt::AlignLeft, theme_.label);
  if (selected) p.drawPixmap(QPointF(right - 20, card.top() + 16), ui::iconPixmap(QStringLiteral("check_circle"), theme_.primary, 20));
  // The miniature of the program: the theme's background, a sidebar strip at the left.
  const QRectF mini(left, card.top() + 10 + 32 + 14 - 8, right - left, 60);
  QPainterPath miniShape;
  miniShape.addRoundedRect(mini, 6, 6);
  p.fillPath(miniShape, theme_.background);
  p.save();
  // The clip cuts the square sidebar strip to the rounded corners. It is undone before the outline
  // is drawn, or half of that line's width and all the swatches would be cut off.
  p.setClipPath(miniShape);
  p.fillRect(QRectF(mini.left(), mini.top(), 30, mini.height()), theme_.sidebarBackground);
  p.restore();
  p.setPen(QPen(kThemeCardBorder, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(miniShape);
  p.setPen(Qt::NoPen);
  QColor bar = theme_.primary;
  bar.setAlphaF(0.3);
  p.setBrush(bar);
  // The offset of 38 is the strip's 30 plus a gap of 8; the square on the right keeps the same 8
  // from its edge.
  p.drawRoundedRect(QRectF(mini.left() + 38, mini.top() + 10, 30, 8), 3, 3);
  p.setBrush(theme_.primary);
  p.drawRoundedRect(QRectF(mini.right() - 8 - 20, mini.top() + 10, 20, 20), 4, 4);
  // The four swatches.
  const QColor swatches[] = {theme_.sidebarBackground, theme_.primary, theme_.accent, theme_.background};
  qreal x = left;
  const qreal y = mini.bottom() + 10;
  for (const QColor& c : swatches) {
    // The grey outline keeps a swatch visible where its colour is close to the card's white. The
    // step of 22 is the 18 pixel square plus a gap of 4.
    p.setPen(QPen(kThemeCardBorder, 1));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(x, y, 18, 18), 4, 4);
    x += 22;
  }
}

ThemePickerScreen::ThemePickerScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ThemePickerScreen"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  auto* column = new QWidget(this);
  column->setMaximumWidth(900);
  outer->addStretch(0);
  outer->addWidget(column, 1);
  outer->addStretch(0);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* head = new QHBoxLayout();
  head->setSpacing(14);
  auto* back = new QToolButton(column);
  back->setObjectName(QStringLiteral("backButton"));
  back->setAccessibleName(QStringLiteral("Back"));
  back->setToolTip(QStringLiteral("Back"));
  back->setFixedSize(40, 40);
  back->setIconSize(QSize(20, 20));
  back->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(back, QStringLiteral("QToolButton { background: white; border: 1px solid %1; border-radius: 10px; }"
                                     "QToolButton:focus { border: 2px solid @primary; }").arg(ui::hex(colours::grey200)));
  connect(back, &QToolButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  back_ = back;
  ui::setFormKeys(this, nullptr, back);  // Esc leaves as Back does; nothing waits to be saved
  head->addWidget(back);
  tile_ = new ThemeHeaderTile(column);
  head->addWidget(tile_);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  // The page's heading, read as a settings page is ("Settings: Appearance"): the page opens on it.
  auto* title = new ui::PageHeading(QStringLiteral("Appearance"), column);
  title->setObjectName(QStringLiteral("appearanceTitle"));
  ui::markPageHeading(title, QStringLiteral("Settings: Appearance"));
  texts->addWidget(title);
  current_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), column);
  current_->setObjectName(QStringLiteral("currentThemeText"));
  texts->addWidget(current_);
  head->addLayout(texts, 1);
  layout->addLayout(head);
  layout->addSpacing(24);
  layout->addWidget(ui::plainLabel(QStringLiteral("CHOOSE A THEME"),
                                   QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1.2px;").arg(ui::hex(colours::grey500)),
                                   column));
  layout->addSpacing(12);
  auto* scroll = new QScrollArea(column);
  scroll->setObjectName(QStringLiteral("themeScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea#themeScroll, QScrollArea#themeScroll > QWidget > QWidget { background: transparent; }"));
  auto* cards = new QWidget();
  auto* flow = new ui::FlowLayout(cards, 0, 16, 16);
  // The cards are one choice: the current theme's card reads as the checked one.
  themes_ = new ui::ChoiceGroup(cards);
  // The key given to the group is what the handler below gets back and what themeChanged selects
  // by, so keys must be unique among the themes.
  for (const AppTheme& theme : AppTheme::all()) {
    auto* card = new ThemeCard(theme, cards);
    themes_->add(card, theme.key);
    flow->addWidget(card);
  }
  // Nothing on the page is refreshed here; that waits for the service's changed signal. A key that
  // matches no theme does nothing.
  connect(themes_, &ui::ChoiceGroup::chosen, this, [](const QString& key) {
    for (const AppTheme& theme : AppTheme::all()) {
      if (theme.key == key) spawn(ThemeService::setTheme(theme), QStringLiteral("theme change"));
    }
  });
  scroll->setWidget(cards);
  layout->addWidget(scroll, 1);

  connect(&ThemeService::current(), &ThemeNotifier::changed, this, [this] { themeChanged(); });
  // The first call fills in what was left blank above: the current theme's text, the title's
  // style, the back arrow and the checked card.
  themeChanged();
}

QString ThemePickerScreen::currentThemeText() const { return current_->text(); }

void ThemePickerScreen::themeChanged() {
  const AppTheme& t = ThemeService::current().value();
  current_->setText(QStringLiteral("Current theme: ") + t.label);
  themes_->select(t.key);
  // The title is looked up by its object name, so the name here and the one set in the constructor
  // must stay the same.
  findChild<QLabel*>(QStringLiteral("appearanceTitle"))
      ->setStyleSheet(QStringLiteral("color: %1; font-size: 24px; font-weight: 800;").arg(t.textPrimary.name()));
  // The arrow's colour is fixed when the icon is made, so a new icon is needed for each theme. The
  // cast relies on back_ being the QToolButton from the constructor.
  static_cast<QToolButton*>(back_)->setIcon(ui::icon(QStringLiteral("arrow_back"), t.textPrimary, 20));
  update();
  // The card that was current and the one that now is both change their look, so all cards are
  // repainted.
  for (QWidget* w : findChildren<ThemeCard*>()) w->update();
  tile_->update();
}

// The page fills its own background from the current theme; it shows between the cards because the
// scroll area is transparent.
void ThemePickerScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeService::current().value().background);
}
