#pragma once
// The program's one set of keyboard shortcuts. Attached to the root window, around the title bar
// and the navigator, so the keys work on every page (sign-in included), while dialogs, sheets and
// menus are open, and with the cursor in a text field: a bound combination reaches the key map
// before the focused control. No other part of the program binds keys.
//
//   Ctrl+D            close everything above the first page
//   Ctrl+Q / R / I / U / P / S / ,   the point of sale, rentals ("all"), items ("all"),
//                     customers, partners, the rentals report, the settings hub
//   Ctrl+N            an empty rental form
//   Ctrl+Shift+K, F1  the shortcut reference
//   F5                sync pass: "Refreshing data...", then "Data refreshed" / "Refresh failed"
//   Ctrl+Shift+S      sync pass: "Syncing...", then "Sync complete" / "Sync failed" (with the reason
//                     after it when the pass gives one: "Sync failed: The server did not answer")
//
// Keys of the page on top, for the pages that offer them. Ctrl+Enter and Esc act on the form
// the keyboard is in (ui::setFormKeys: its save and cancel buttons); the other keys find a
// Q_INVOKABLE method of the key's name on the page (or a widget holding the focus inside it),
// from the focused widget upwards, else among the top route's shown widgets.
//
//   Ctrl+Enter        the form's save button   saves the open form (page, sheet or dialog)
//   Esc               the form's cancel button leaves the open form page (pages only; dialogs
//                                              and sheets close by their own Esc)
//   Ctrl+F            focusSearch()     else the first shown field named "...search..."
//   R / P             returnSelected() / paySelected(), not while typing in a field
//   F2                checkout()        the point of sale's checkout
//
// A binding fires on the key press and again on each key repeat; no other modifier may be held
// (Ctrl+Shift+D is not Ctrl+D). Pages open through appNavigatorKey, notices show for 2 seconds
// through scaffoldMessengerKey, the sync pass is appActions().syncNow.
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QKeyEvent;
class QWidget;

class AppShortcuts : public QObject {
  Q_OBJECT
public:
  enum class Intent {
    GoDashboard,
    GoTillora,
    GoRentals,
    GoItems,
    GoCustomers,
    GoPartners,
    GoReports,
    GoSettings,
    NewRental,
    ShowShortcuts,
    RefreshData,
    SyncNow,
  };
  Q_ENUM(Intent)

  // Binds the keys for the window `root` (and the popups it opens); the shortcuts live as long
  // as `root`.
  static AppShortcuts* attach(QWidget* root);

  // The key map: the intent bound to a key combination, or nothing.
  static std::optional<Intent> intentFor(QKeyCombination keys);
  // Runs the action of an intent (what a bound key press does).
  static void invoke(Intent intent);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit AppShortcuts(QWidget* root);
  bool belongsToRoot(QObject* watched) const;
  // A page key: true when a page took it.
  bool runPageKey(QObject* watched, const QKeyEvent* event);
  QPointer<QWidget> root_;
};
