#pragma once
// The stat cards, the quick actions and the summary row of the dashboard's home content.
//
// Stat cards: seven cards built from the summary (statCards), those the shop's card settings show
// (filterCards), laid out by StatGrid in a grid whose column count follows its own width
// (statGridColumns): above 1400 pixels 7 columns, above 1100 4, above 700 3, else 2; cells 14
// pixels apart with a width-to-height ratio of 1.73. Three cards are shortcuts into a module.
//
// Quick actions: a card of six fixed tiles in one row ("New Rental" .. "New Purchase").
//
// Summary row: "Today's Summary" (four tiles) and "This Month" (three rows), equal widths.
#include <QAbstractButton>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"
#include "screens/screen_factory.h"

class QLabel;
class QPainter;
class QPainterPath;

namespace ui {
class ElidedLabel;
}

namespace dashboard {

// --- Ink ripple ----------------------------------------------------------------------------

// The ink ripple of a clickable card: a circle that grows from the press point and fades.
class InkRipple : public QObject {
  Q_OBJECT
public:
  explicit InkRipple(QWidget* owner);
  void start(const QPointF& at);
  // Paints the ripple (and the hover tint) inside `clip`.
  void paint(QPainter& painter, const QPainterPath& clip, const QColor& color, bool hovered) const;

private:
  QWidget* owner_;
  QVariantAnimation animation_;
  QPointF center_;
  qreal progress_ = 1;
};

// --- Stat cards ----------------------------------------------------------------------------

// The record of one stat card, built afresh from the summary at every build.
struct StatCardData {
  QString key;       // the card's visibility key, from its title
  QString icon;
  QColor colour;
  QString title;
  QString value;
  QString subtitle;  // not shown when empty
  bool clickable = false;
};

// The seven cards in their fixed order, from the summary (null or an object).
QList<StatCardData> statCards(const Json& summary);
// The cards whose key SettingsCache::isCardVisible answers yes for, in their order.
QList<StatCardData> filterCards(const QList<StatCardData>& cards);
// The grid's column count for the width available to it.
int statGridColumns(qreal width);

// Where a clickable card leads inside the frame: the module index and the list's preset filter.
struct CardTarget {
  int moduleIndex = -1;                          // -1: the card is not clickable
  QString itemsFilter;                           // the items module's status chip (index 2)
  std::optional<screens::RentalsScreenArgs> rentals;  // the rentals module's filter (index 4)
};
// `builtDate`: the local date of the last build of the cards ("Returns Today" lists that date's
// returns, also when midnight has passed since).
CardTarget cardTarget(const QString& key, const QDate& builtDate);

// A transparent button laid over a card: it takes the clicks, shows the hand pointer, a hover
// tint and the ink ripple within the card's rounded shape, and names the card's action for
// assistive technology (its text).
class InkButton : public QAbstractButton {
  Q_OBJECT
public:
  InkButton(const QString& text, qreal radius, QColor ink, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  qreal radius_;
  QColor ink_;
  InkRipple ripple_;
  bool hovered_ = false;
};

// One stat card: the icon tile, a flexible gap, the title, the value and the subtitle, each one
// line cut with an ellipsis. A clickable card carries an InkButton ("statCardButton") over it;
// the others react to nothing.
class StatCard : public QWidget {
  Q_OBJECT
public:
  explicit StatCard(const StatCardData& data, QWidget* parent = nullptr);
  void setData(const StatCardData& data);
  const StatCardData& data() const { return data_; }
  QString titleText() const;
  QString valueText() const;
  QString subtitleText() const;
  bool subtitleShown() const;
  // The card's button (null for a card without a click action).
  InkButton* button() const { return button_; }

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  StatCardData data_;
  ui::ElidedLabel* title_;
  ui::ElidedLabel* value_;
  ui::ElidedLabel* subtitle_;
  InkButton* button_ = nullptr;
};

// The grid of the visible stat cards; as tall as its rows.
class StatGrid : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSpacing = 14;
  static constexpr qreal kAspect = 1.73;

  explicit StatGrid(QWidget* parent = nullptr);
  // Shows these cards, in this order (the others are hidden).
  void setVisibleCards(const QList<QWidget*>& cards);
  const QList<QWidget*>& visibleCards() const { return cards_; }
  int columns() const { return statGridColumns(width()); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();
  QList<QWidget*> cards_;
};

// --- Quick actions -------------------------------------------------------------------------

struct QuickActionData {
  QString icon;
  QString label;
  QColor colour;
};
// The six actions, in order.
const QList<QuickActionData>& quickActions();

// One tile: a faint tint of the accent with a stronger border; a white icon tile, 8 pixels, the
// label (bold, 11.5 pixels, centred, at most two lines, cut with an ellipsis).
class QuickActionTile : public QAbstractButton {
  Q_OBJECT
public:
  explicit QuickActionTile(const QuickActionData& data, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The label as drawn at a width: one or two lines, the second cut with an ellipsis.
  static QStringList labelLines(const QString& label, int width);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QuickActionData data_;
  InkRipple ripple_;
  bool hovered_ = false;
};

// The quick-actions card: "Quick Actions" with the badge "6 shortcuts", then the tiles.
class QuickActionsCard : public QWidget {
  Q_OBJECT
public:
  explicit QuickActionsCard(std::function<void(int index)> onAction, QWidget* parent = nullptr);
  QList<QuickActionTile*> tiles() const { return tiles_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<QuickActionTile*> tiles_;
};

// --- Summary row ---------------------------------------------------------------------------

// A row of an icon tile and a title with a subtitle under it, and an optional widget at the end.
QWidget* sectionHeader(const QString& icon, const QColor& colour, const QString& title, const QString& subtitle,
                       QWidget* trailing = nullptr);

// "Today's Summary" and "This Month", side by side.
class SummaryRow : public QWidget {
  Q_OBJECT
public:
  explicit SummaryRow(QWidget* parent = nullptr);
  // `now` gives the month badge (year-month of the local date).
  void setFigures(const Json& summary, int totalRentals, const QDateTime& now);
  // The figure of a tile or row by its label ("New Rentals", "Total Revenue", ...).
  QString figure(const QString& label) const;
  QString monthBadge() const;

private:
  QHash<QString, QLabel*> figures_;
  QLabel* monthBadge_ = nullptr;
};

}  // namespace dashboard
