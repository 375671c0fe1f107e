#pragma once
// Small pieces shared by the rental pages, the return dialog and the payment sheet.
#include <QColor>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace rental_parts {

// A glyph centred on a rounded square tile.
QLabel* glyphTile(const QString& icon, const QColor& colour, const QColor& background, int side = 40,
                  int glyph = 22, QWidget* parent = nullptr);

// A rounded box filled with one colour and outlined with another (the border may be
// transparent); its colours can change.
class TintBox : public QWidget {
  Q_OBJECT
public:
  TintBox(QColor fill, QColor border, int radius = 12, QWidget* parent = nullptr);
  void setColours(const QColor& fill, const QColor& border);
  QColor fill() const { return fill_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor fill_;
  QColor border_;
  int radius_;
};

// A scroll area that asks for the whole height of its content (the dialog or sheet around it
// caps that height; the content scrolls beyond it).
class FittingScrollArea : public QScrollArea {
  Q_OBJECT
public:
  explicit FittingScrollArea(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

// The short grey bar at the top of a bottom sheet.
class GrabHandle : public QWidget {
  Q_OBJECT
public:
  explicit GrabHandle(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace rental_parts
