#pragma once
// The root window of the program: the 42-pixel title bar above the one navigator, with the
// messenger's snack bars and the other overlays on the navigator's page area. Pages, dialogs and
// sheets open inside the navigator and never cover the title bar.
#include <QPointer>
#include <QWidget>

class CustomTitleBar;

namespace ui {
class Messenger;
class Navigator;
}  // namespace ui

class MyApp : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTitleBarHeight = 42;

  // The window, empty until start().
  explicit MyApp(QWidget* parent = nullptr);
  ~MyApp() override;

  // Applies the current theme's style sheet to the whole program, and again on every theme
  // change. Start-up calls it before the first page is made: applied later, it would restyle
  // every widget of that page once more. Calls after the first do nothing.
  void applyThemeStyle();

  // The parent for the first page: the navigator, with the frame built around it (the title bar
  // above it). A page made as its child is styled once, where a page moved into the frame later
  // has all of its widgets restyled.
  QWidget* pageParent();

  // Builds the frame when pageParent() has not, shows `firstPage` (the dashboard when a session
  // was found, the sign-in page otherwise) in the navigator, attaches appNavigatorKey and
  // scaffoldMessengerKey and applies the theme's style sheet when that has not happened yet.
  // Called once.
  void start(bool isLoggedIn, QWidget* firstPage);

  bool isLoggedIn() const { return isLoggedIn_; }
  ui::Navigator* navigator() const { return navigator_; }
  ui::Messenger* messenger() const { return messenger_; }
  CustomTitleBar* titleBar() const { return titleBar_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void buildFrame();

  bool isLoggedIn_ = false;
  bool styled_ = false;
  bool started_ = false;
  ui::Navigator* navigator_ = nullptr;
  ui::Messenger* messenger_ = nullptr;
  CustomTitleBar* titleBar_ = nullptr;
};
