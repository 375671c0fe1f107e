#pragma once
// The module menu at the left edge of the dashboard frame. It lists the modules that the shop has
// enabled (SettingsCache::isModuleVisible), highlights the one whose page the frame shows, and
// ends with the fixed tiles "Settings" and "Logout". Collapsed it is a 72-pixel strip of icons
// (each label as a tooltip), expanded a 260-pixel list of icons and labels under a header with
// the user's name. It keeps no state of its own: the dashboard hands it its fields at every
// redraw, and it redraws itself when the settings cache reports a change.
//
// The dashboard gives it its space (and animates the width); it places the sidebar at
// max(space, naturalWidth()) wide, so that a form wider than the space is cut off on the right.
//
// Widgets for tests: the menu tiles "sidebarTile_<index>", "sidebarSettings", "sidebarLogout"
// (SidebarTile: text() is the label, isSelected()), the header's name "sidebarUserName", the
// text "sidebarEmpty" shown when no module is enabled.
#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QVBoxLayout;
class SidebarNameLabel;

class SidebarTile : public QAbstractButton {
  Q_OBJECT
public:
  enum class Kind {
    Menu,    // expanded menu entry: icon, label, chevron
    Bottom,  // expanded "Settings" / "Logout"
    Icon,    // collapsed: the icon alone, the label as a tooltip
  };
  SidebarTile(Kind kind, const QString& icon, const QString& label, bool danger, QWidget* parent);

  Kind kind() const { return kind_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isDanger() const { return danger_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return kind_ != Kind::Icon; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

private:
  // Where the label goes in a tile of this width (the expanded forms).
  QRect labelRect(int width, int height) const;
  QFont labelFont() const;

  Kind kind_;
  QString icon_;
  bool danger_;
  bool selected_ = false;
  QTimer tooltipDelay_;
};

class Sidebar : public QWidget {
  Q_OBJECT
public:
  // One entry of the menu: the module index (not the position), the label, the glyph, and the
  // key under which the shop's sidebar-module settings name the module.
  struct MenuItem {
    int index;
    QString label;
    QString icon;
    QString moduleKey;
  };
  // The fixed menu, in its order.
  static const QList<MenuItem>& menu();

  static constexpr int kCollapsedWidth = 72;
  static constexpr int kExpandedWidth = 260;

  Sidebar(int selectedIndex, std::function<void(int)> onSelect, bool collapsed,
          const QString& userName, std::function<void()> onLogout,
          std::function<void()> onSettings, QWidget* parent = nullptr);

  // The dashboard's fields, handed over at every redraw.
  void setParameters(int selectedIndex, bool collapsed, const QString& userName);

  int selectedIndex() const { return selectedIndex_; }
  bool isCollapsed() const { return collapsed_; }
  QString userName() const { return userName_; }
  // The width the current form is drawn at.
  int naturalWidth() const { return collapsed_ ? kCollapsedWidth : kExpandedWidth; }
  // The menu entries the shop's settings show, in menu order.
  QList<MenuItem> visibleItems() const;
  // The user's name as the expanded header draws it: at most two lines, the second cut with an
  // ellipsis; empty in the collapsed form.
  QStringList userNameLines() const;
  // The tiles of the menu entries now shown (tests).
  QList<SidebarTile*> menuTiles() const;

private:
  void rebuild();
  void applySelection();
  QWidget* buildExpanded(const QList<MenuItem>& entries);
  QWidget* buildCollapsed(const QList<MenuItem>& entries);
  QWidget* header();
  SidebarTile* menuTile(const MenuItem& entry, QWidget* parent);
  SidebarTile* bottomTile(const QString& icon, const QString& label, std::function<void()> action,
                          bool danger, QWidget* parent);
  SidebarTile* collapsedBottom(const QString& icon, const QString& label,
                               std::function<void()> action, bool danger, QWidget* parent);

  int selectedIndex_;
  std::function<void(int)> onSelect_;
  bool collapsed_;
  QString userName_;
  std::function<void()> onLogout_;
  std::function<void()> onSettings_;

  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> body_;
  QList<QPointer<SidebarTile>> tiles_;
  SidebarNameLabel* name_ = nullptr;
};
