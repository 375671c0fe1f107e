#pragma once
// The bar across the top of the dashboard frame's right side, 64 pixels high: the menu button
// (switches the sidebar's form), "Back" while a module page is shown, the title, the search box,
// the refresh button, the notifications bell with the number of rentals due, and the avatar.
// It keeps no state: the dashboard hands it a View at every redraw and hears its clicks.
//
// While the server has refused changes queued here, a button "N refused" before the search box
// opens the list of refused changes (reached by Tab like the other controls).
//
// Widgets for tests: "topBarMenu", "topBarBack", "topBarTitle", "topBarRefused", "topBarSearch",
// "topBarRefresh", "topBarBell" (its badge "topBarBadge"), "topBarAvatar".
#include <QString>
#include <QWidget>

class DashboardAvatar;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ui {
class Spinner;
}

class DashboardTopBar : public QWidget {
  Q_OBJECT
public:
  struct View {
    bool sidebarExpanded = false;
    bool showBack = false;  // a module page is shown
    QString title;
    bool isRefreshing = false;
    int dueCount = 0;
    QString userName;
    int refusedCount = 0;  // changes the server refused
  };

  explicit DashboardTopBar(QWidget* parent = nullptr);
  void setView(const View& view);
  const View& view() const { return view_; }

  // The search box (its text is the dashboard's search text; nothing reads it yet).
  QLineEdit* searchBox() const { return search_; }

  // The badge text for a number of rentals due: empty for 0 (no badge), the number up to 99,
  // "99+" from 100 on.
  static QString badgeText(int dueCount);
  // The avatar's letter: the first character of the name in upper case, "R" for an empty name.
  static QString avatarLetter(const QString& userName);
  // The refused-changes button's text: "1 refused", "12 refused"; empty for 0 (no button).
  static QString refusedText(int refusedCount);

Q_SIGNALS:
  void menuClicked();
  void backClicked();
  void refreshClicked();
  void notificationsClicked();
  void refusedClicked();

private:
  View view_;
  QToolButton* menu_;
  QWidget* backBox_;
  QLabel* title_;
  QPushButton* refused_;
  QLineEdit* search_;
  QToolButton* refresh_;
  ui::Spinner* refreshSpinner_;
  QToolButton* bell_;
  QLabel* badge_;
  DashboardAvatar* avatar_;
};
