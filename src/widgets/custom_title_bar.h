#pragma once
// The program's own title bar (the window is frameless): the icon and name as the drag area
// (double-click maximises or restores), the shortcut reference, the Help menu and About buttons,
// then minimise, maximise/restore and close. Its menus and dialogs open on the application-wide
// navigator, below the bar. Its buttons are in the window's Tab order (a ring shows the one
// focused; Enter or Space presses it); the Help menu is read as a menu named "Help" whose
// entries are menu items, the arrow keys move through them.
//
// Parts, by objectName: "titleDragArea", "shortcutsButton", "helpButton", "aboutButton",
// "minimizeButton", "maximizeButton" (accessible name "Maximize" or "Restore"), "closeButton".
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

// A flat button of the bar: transparent, its hover colour under the pointer, a white glyph.
class TitleBarButton : public QAbstractButton {
  Q_OBJECT
public:
  TitleBarButton(const QString& glyph, int glyphSize, const QColor& hoverColour, QSize size,
                 QWidget* parent = nullptr);
  void setGlyph(const QString& glyph, int glyphSize);
  QString glyph() const { return glyph_; }
  QSize sizeHint() const override { return size_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString glyph_;
  QColor hover_;
  QSize size_;
};

class CustomTitleBar : public QWidget {
  Q_OBJECT
public:
  explicit CustomTitleBar(const QString& title, QWidget* parent = nullptr);
  ~CustomTitleBar() override;

  bool isMaximizedShown() const { return isMaximized_; }
  // The Help menu's entries (value, label, key hint) in order; a separator has no value.
  static QStringList helpMenuValues();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void checkMaximized();
  void onMaximizeChanged(bool maximized);
  void toggleMaximize();
  QCoro::Task<> showHelpMenu();
  void onHelpSelected(const QString& value);
  QCoro::Task<> checkForUpdates();
  QCoro::Task<> showAbout();
  void updateMaximizeGlyph();

  bool isMaximized_ = false;
  TitleBarButton* helpButton_ = nullptr;
  TitleBarButton* maximizeButton_ = nullptr;
};

// The application icon on a white rounded square of `side` pixels (the storefront glyph in
// indigo when the image cannot be loaded).
QWidget* makeAppIconTile(int side, int radius, QWidget* parent = nullptr);

// Starts reading the title bar's icon on a worker thread (decoding the image takes a few
// milliseconds, most of them loading the JPEG plug-in), so that the bar made a little later finds
// it ready. Called once the QApplication exists.
void preloadAppIcon();
