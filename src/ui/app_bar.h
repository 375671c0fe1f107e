#pragma once
// The bar at the top of a pushed page: an optional back arrow (it closes the page's route with no
// result), the title, and action widgets on the right. Primary colour of the current theme,
// 56 pixels high, white title and glyphs. The title is centred on the whole bar; it moves aside
// (and is cut with an ellipsis) only where it would run into the back arrow or the actions.
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace ui {

class AppBar : public QWidget {
  Q_OBJECT
public:
  // `showBack`: a back arrow that closes the route the bar sits in.
  explicit AppBar(const QString& title, bool showBack = true, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  // Adds a widget (usually an icon button) to the right end, in order.
  void addAction(QWidget* action);
  // A white glyph button with the tooltip as its accessible name.
  QAbstractButton* addIconAction(const QString& icon, const QString& tooltip);

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void placeTitle();

  QLabel* title_;
  QWidget* back_ = nullptr;
  QHBoxLayout* actions_;
};

// For a page that the frame shows inside its content area (which supplies the title) and that
// a keyboard shortcut also pushes as a page of its own: an app bar with the title and Back at
// the top of `column`, shown only while the page is pushed (the content of its own route).
AppBar* addAppBarWhenPushed(QWidget* page, QVBoxLayout* column, const QString& title);

// Whether `page` is pushed over another route: the content of its own route, and that route not
// the first (inside the dashboard frame, or as the first page, there is nothing to go back to).
bool isPushedOverAnother(const QWidget* page);
// Shows `back` only while `page` is pushed over another route. Call from the page's showEvent.
void showBackOnlyWhenPushed(const QWidget* page, QAbstractButton* back);

}  // namespace ui
