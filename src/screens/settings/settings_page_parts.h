#pragma once
// What the settings pages share: the header (back control, gradient tile, "Settings" over the
// page's subtitle), the column centred at a width of at most 900 pixels, and the shell that
// shows the spinner, the error view or the form. Every state of the shell has a way back.
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace ui {
class ErrorView;
}

namespace settings_parts {

// The back control: an arrow on a small light grey tile; closes the route `page` sits in
// without a result. objectName "backButton", accessible name "Back".
QAbstractButton* backButton(QWidget* page);

// The header row: back control, a `tileSize` gradient tile with `icon`, "Settings" over
// `subtitle` (objectName "settingsSubtitle").
QWidget* header(QWidget* page, const QString& icon, const QString& subtitle, int tileSize = 44);

// Places `content` in a column at most `maxWidth` wide, centred, with `margin` around it.
QWidget* centredColumn(QWidget* content, int maxWidth = 900, int margin = 24);

// The three faces of a page that loads: a spinner, the error view (red text, "Retry"), the
// form. The spinner and the error view sit under the page's header row (back control, heading).
class PageShell : public QWidget {
  Q_OBJECT
public:
  // `makeHeader` makes a header row (header()) for the spinner and for the error view: the
  // page's heading, and its way back, whatever the shell shows.
  PageShell(const std::function<QWidget*()>& makeHeader, std::function<void()> onRetry, QWidget* parent = nullptr);

  void showLoading();
  void showError(const QString& text);
  // Replaces the form by `form` and shows it.
  void showForm(QWidget* form);
  QWidget* form() const { return form_; }
  ui::ErrorView* errorView() const { return error_; }

private:
  void showPane(QWidget* pane, bool hadFocus);
  // Whether the keyboard is inside the shell but not in `pane`.
  bool holdsFocusOutside(const QWidget* pane) const;
  QStackedWidget* stack_;
  QWidget* loading_;
  QWidget* errorPane_;
  ui::ErrorView* error_;
  QWidget* form_ = nullptr;
};

// A page's fixed layout inside the shell's form: the header at the top, the middle part
// scrolling, the bar at the foot, all in the centred column.
QWidget* scrollingForm(QWidget* headerRow, QWidget* body, QWidget* footer, int maxWidth = 900);

}  // namespace settings_parts
