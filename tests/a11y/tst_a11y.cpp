// Every screen as a screen reader sees it: the accessibility tree (QAccessible) of the window is
// walked with each page, form, settings page, sheet and dialog on top, and with each module of the
// sidebar inside the dashboard frame. Every control a user can operate, and everything that takes
// the keyboard, must carry a name, a combo box the name of its field and its choice (not its value
// alone), a label must be read as what it shows, and the controls of a list or of repeated parts
// must say which entry they act on (two "Edit" buttons in one list fail, three "Pick date" on one
// page too). While a dialog, sheet or menu is open, the page behind it is reached neither by Tab
// nor through the tree. Every checkable control is driven through assistive technology's Toggle
// action and what the page saves (or filters by) must follow it.
//
// One row per page: a page added later is one line in everyScreenNamesEveryControl_data(), an
// overlay one line in everyOverlayNamesEveryControl_data().
#include <QAccessible>
#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QToolButton>
#include <QTcpServer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QObject>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <functional>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/json_read.h"
#include "e2e/program_driver.h"
#include "platform/connectivity.h"
#include "platform/window_controller.h"
#include "core/spawn.h"
#include "platform/widgets/widget_window_controller.h"
#include "screens/account/login_screen.h"
#include "screens/account/signup_screen.h"
#include "screens/customers/customer_payment_dialog.h"
#include "screens/customers/customers_screen.h"
#include "screens/dashboard/due_rentals_sheet.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/daily_profit_splits_screen.h"
#include "screens/finance/loader_income_form_screen.h"
#include "screens/finance/partner_payments_screen.h"
#include "screens/finance/partners_screen.h"
#include "screens/finance/savings_account_screen.h"
#include "screens/inventory/item_categories_screen.h"
#include "screens/inventory/item_detail_screen.h"
#include "screens/inventory/item_form_screen.h"
#include "screens/inventory/items_screen.h"
#include "screens/inventory/maintenance_log_form_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfer_form_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/purchasing/purchase_form_screen.h"
#include "screens/purchasing/suppliers_screen.h"
#include "screens/rentals/add_rental_screen_item_sheet.h"
#include "screens/rentals/receive_payment_sheet.h"
#include "screens/rentals/return_rental_dialog.h"
#include "screens/reports/reports_screen.h"
#include "screens/settings/print_settings_screen.h"
#include "screens/settings/security_pin_settings_screen.h"
#include "screens/settings/settings_list_screen.h"
#include "screens/settings/settings_screens.h"
#include "screens/settings/settings_hub_screen.h"
#include "platform/widgets/widget_image_picker.h"
#include "screens/settings/theme_picker_screen.h"
#include "screens/settings/users_screen.h"
#include "screens/support/support_chat_sheet.h"
#include "services/update_service.h"
#include "theme/theme_service.h"
#include "ui/confirm_dialog.h"
#include "ui/pickers.h"
#include "widgets/delete_confirm_sheet.h"
#include "widgets/pin_dialog.h"
#include "widgets/share_dialog.h"
#include "widgets/update_dialog.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/pos/tillora_screen.h"
#include "screens/rentals/add_rental_screen.h"
#include "screens/rentals/rental_detail_screen.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/rentals/rentals_table.h"
#include "ui/app_bar.h"
#include "ui/field_icons.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/demo_shop.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/page_focus.h"
#include "ui/record_list.h"
#include "screens/settings/settings_page_parts.h"
#include "widgets/sidebar.h"
#include "services/sync_manager.h"
#include "ui/spinner.h"

using e2e::RunningProgram;
using test_support::FakeShop;

namespace {

using PageMaker = std::function<QWidget*(const FakeShop&, const FakeShop::Account&)>;

bool isInteractive(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::Dialog:
      return true;
    default:
      return false;
  }
}

// Where a node sits, by its widgets' class and object names.
QString describe(QAccessibleInterface* node) {
  QStringList path;
  for (QObject* o = node->object(); o && path.size() < 5; o = o->parent()) {
    path.prepend(QStringLiteral("%1#%2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()));
  }
  return QStringLiteral("role %1 at %2").arg(int(node->role())).arg(path.join(QLatin1String(" > ")));
}

// Every node below `node` that is shown.
void collect(QAccessibleInterface* node, QList<QAccessibleInterface*>& out, int depth = 0) {
  if (!node || depth > 60) return;
  if (node->state().invisible) return;
  out << node;
  for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out, depth + 1);
}

QList<QAccessibleInterface*> treeOf(QWidget* window) {
  QList<QAccessibleInterface*> out;
  collect(QAccessible::queryAccessibleInterface(window), out);
  return out;
}

// The operable nodes without a name, described.
QStringList namelessControls(QWidget* window) {
  QStringList out;
  for (QAccessibleInterface* n : treeOf(window)) {
    if (isInteractive(n->role()) && n->text(QAccessible::Name).trimmed().isEmpty()) out << describe(n);
  }
  return out;
}

// Whether the tree of the window lists anything of `widget`.
bool treeReaches(QWidget* window, const QWidget* widget) {
  for (QAccessibleInterface* n : treeOf(window)) {
    auto* w = qobject_cast<QWidget*>(n->object());
    if (w && (w == widget || widget->isAncestorOf(w))) return true;
  }
  return false;
}

Json firstRecord(const FakeShop& shop, const FakeShop::Account& a, const char* entity) {
  const Json all = shop.records(a.tenantId, entity);
  return all.empty() ? Json(nullptr) : all.front();
}

// What tells the entries of a list from the other children of a node: the widget's class and
// object name (a card of a list is named, "locationCard"), or the role of an entry that is no
// widget (a painted row). Unnamed widgets are layout boxes, not entries: empty.
QString signature(QAccessibleInterface* n) {
  if (QObject* o = n->object()) {
    return o->objectName().isEmpty() ? QString() : QString::fromLatin1(o->metaObject()->className()) + u'#' + o->objectName();
  }
  return QStringLiteral("role ") + QString::number(int(n->role()));
}

// The operable controls at and below `node`, each as its role and name.
QSet<QString> controlsBelow(QAccessibleInterface* node) {
  QList<QAccessibleInterface*> below;
  collect(node, below);
  QSet<QString> out;
  for (QAccessibleInterface* n : below) {
    const QString name = n->text(QAccessible::Name).trimmed();
    if (isInteractive(n->role()) && !name.isEmpty()) out << QStringLiteral("role %1 \"%2\"").arg(int(n->role())).arg(name);
  }
  return out;
}

// Where a widget sits, by its and its parents' class and object names.
QString describeWidget(const QWidget* w) {
  QStringList path;
  for (const QObject* o = w; o && path.size() < 5; o = o->parent()) {
    path.prepend(QStringLiteral("%1#%2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()));
  }
  return path.join(QLatin1String(" > "));
}

// Whether `w` lies in a route that an open dialog, sheet or menu covers (Tab does not reach it).
bool coveredByOverlay(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (auto* nav = qobject_cast<ui::Navigator*>(p->parentWidget())) return nav->isCoveredByModal(p);
  }
  return false;
}

// The focus stops of the window a screen reader reads nothing for: every shown, enabled widget
// that takes the keyboard by Tab (a wrapper that hands it on to a part of its own included: it
// is read as focusable) and has no name. What an open overlay covers is left out, as Tab leaves
// it out.
QStringList namelessFocusStops(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->size().isEmpty() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (coveredByOverlay(w)) continue;
    QAccessibleInterface* n = QAccessible::queryAccessibleInterface(w);
    if (!n || n->text(QAccessible::Name).trimmed().isEmpty()) out << describeWidget(w);
  }
  if (out.isEmpty()) return out;
  QStringList counted{QStringLiteral("%1 nameless focus stops:").arg(out.size())};
  for (const QString& where : std::as_const(out)) counted << QStringLiteral("  nameless focus stop: ") + where;
  return counted;
}

// A label as a screen reader reads it must say what it shows: a label whose name does not hold
// its text (a figure "Rs 0" read as its caption "Advance") hides what the screen shows. A label
// that shows no letter or figure (a "*") may be named for what it means.
QStringList labelsHidingTheirText(QWidget* window) {
  QStringList out;
  for (QAccessibleInterface* n : treeOf(window)) {
    auto* label = qobject_cast<QLabel*>(n->object());
    if (!label) continue;
    QString shown = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
      shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
    }
    shown = shown.simplified();
    // A sign without letters or figures ("*") may be read by what it means ("required").
    if (std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isLetterOrNumber(); })) continue;
    const QString name = n->text(QAccessible::Name).simplified();
    if (!name.contains(shown)) {
      out << QStringLiteral("shows \"%1\", read as \"%2\": %3").arg(shown.left(40), name.left(40), describe(n));
    }
  }
  return out;
}

// The route host `w` lies in (a page, or the barrier of a dialog, sheet or menu); null outside
// the navigator (the title bar).
const QWidget* routeHostOf(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (qobject_cast<ui::Navigator*>(p->parentWidget())) return p;
  }
  return nullptr;
}

// Controls repeated on one page (made by the same code: one class and object name, in one
// route) that Tab reaches under the same name: a screen reader cannot tell them apart ("Pick
// date" on three date fields, "Item" on every line of a purchase).
QStringList sameNamedStops(QWidget* window) {
  QHash<QString, QStringList> byName;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!ui::canTakeFocus(w) || coveredByOverlay(w)) continue;
    QAccessibleInterface* n = QAccessible::queryAccessibleInterface(w);
    const QString name = n ? n->text(QAccessible::Name).trimmed() : QString();
    if (name.isEmpty()) continue;
    const QString key = QStringLiteral("%1#%2 \"%3\" in %4")
                            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), name)
                            .arg(quintptr(routeHostOf(w)));
    byName[key] << describeWidget(w);
  }
  QStringList out;
  for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
    if (it.value().size() > 1) out << QStringLiteral("%1 controls read as %2: %3").arg(it.value().size()).arg(it.key(), it.value().join(QLatin1String(" | ")));
  }
  return out;
}

// Text fields that Tab reaches at once under the same name, wherever they lie in the window (the
// frame's search and a page's search both read "Search"): a screen reader cannot say which one
// the keyboard is in, nor what it searches.
QStringList fieldsReadAlike(QWidget* window) {
  QHash<QString, QStringList> byName;
  for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
    if (!ui::canTakeFocus(field) || coveredByOverlay(field)) continue;
    QAccessibleInterface* n = QAccessible::queryAccessibleInterface(field);
    const QString name = n ? n->text(QAccessible::Name).trimmed() : QString();
    if (!name.isEmpty()) byName[name] << describeWidget(field);
  }
  QStringList out;
  for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
    if (it.value().size() > 1) out << QStringLiteral("%1 fields read as \"%2\": %3").arg(it.value().size()).arg(it.key(), it.value().join(QLatin1String(" | ")));
  }
  return out;
}

// What the walk refuses in the window's tree: an operable control without a name, a combo box
// named by its value instead of its field or whose name does not say what it holds, a control
// that two entries of one list both hold under the same name (the entries' controls must say
// which entry they act on), a focus stop without a name and a label read as something else
// than what it shows, and two text fields read alike.
QStringList problemsOf(QWidget* window) {
  QStringList out;
  const QList<QAccessibleInterface*> nodes = treeOf(window);
  for (QAccessibleInterface* n : nodes) {
    if (!isInteractive(n->role())) continue;
    const QString name = n->text(QAccessible::Name).trimmed();
    if (name.isEmpty()) {
      out << QStringLiteral("no name: ") + describe(n);
    } else if (n->role() == QAccessible::ComboBox && name == n->text(QAccessible::Value).trimmed()) {
      out << QStringLiteral("named by its value \"%1\": %2").arg(name, describe(n));
    } else if (n->role() == QAccessible::ComboBox && !name.contains(n->text(QAccessible::Value).trimmed())) {
      out << QStringLiteral("named \"%1\" without what it holds, \"%2\": %3").arg(name, n->text(QAccessible::Value).trimmed(), describe(n));
    }
  }
  out << namelessFocusStops(window) << labelsHidingTheirText(window) << sameNamedStops(window) << fieldsReadAlike(window);
  for (QAccessibleInterface* n : nodes) {
    QHash<QString, QList<QAccessibleInterface*>> alike;
    for (int i = 0; i < n->childCount(); ++i) {
      QAccessibleInterface* c = n->child(i);
      if (!c || c->state().invisible) continue;
      if (const QString sig = signature(c); !sig.isEmpty()) alike[sig] << c;
    }
    for (const QList<QAccessibleInterface*>& entries : std::as_const(alike)) {
      if (entries.size() < 2) continue;
      QHash<QString, int> seen;
      for (QAccessibleInterface* e : entries) {
        for (const QString& control : controlsBelow(e)) ++seen[control];
      }
      for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.value() > 1) {
          out << QStringLiteral("%1 entries of one list hold %2: %3").arg(it.value()).arg(it.key(), describe(n));
        }
      }
    }
  }
  return out;
}

// The shown node with one of `roles` named `name`, or `name` and a count in brackets ("Open (3)");
// null when there is none.
QAccessibleInterface* nodeNamed(QWidget* window, const QString& name, const QList<QAccessible::Role>& roles) {
  for (QAccessibleInterface* n : treeOf(window)) {
    const QString shown = n->text(QAccessible::Name).trimmed();
    if (roles.contains(n->role()) && (shown == name || shown.startsWith(name + QStringLiteral(" (")))) return n;
  }
  return nullptr;
}

// The body of the first request `method` to a path ending in `pathEnd` since the requests were
// cleared, once it has arrived; null when none came within the tests' ceiling.
Json sentBody(const test_support::FakeShopServer& server, const QByteArray& method, const QByteArray& pathEnd) {
  Json found(nullptr);
  (void)QTest::qWaitFor(
      [&] {
        for (const test_support::RecordedRequest& r : server.requests()) {
          if (r.method == method && r.path().endsWith(pathEnd)) {
            found = r.json();
            return true;
          }
        }
        return false;
      },
      test_support::ceilingMs());
  return found;
}

// Saves the form the keyboard is in, as Ctrl+Enter does.
void pressSave(const RunningProgram& program) { program.press(Qt::Key_Return, Qt::ControlModifier); }

// Types into the field named `name` inside `page`.
void typeField(QWidget* page, const char* name, const QString& text) {
  if (auto* field = page->findChild<QLineEdit*>(QString::fromLatin1(name))) e2e::typeInto(field, text);
}

// Empty when the page keeps (or sent) what the control reads; otherwise both.
QString differs(const QString& what, const QVariant& kept, const QVariant& shown) {
  return kept == shown ? QString()
                       : QStringLiteral("%1: the page keeps %2, the control reads %3").arg(what, kept.toString(), shown.toString());
}

// Opens what holds a control; answers the page (or the content of the sheet) that keeps its value.
using Opener = std::function<QWidget*(RunningProgram&, const FakeShop&, const FakeShop::Account&)>;
// After the toggle: what the page saves (or filters by) against what the control reads
// (`checked`); answers what differs, empty when the page followed.
using Follows = std::function<QString(RunningProgram&, test_support::FakeShopServer&, QWidget*, bool checked)>;
// Opens a page over the frame (the frame given, for what it opens itself).
using PageOpener = std::function<void(RunningProgram&, DashboardScreen*)>;
// Opens an overlay over the frame.
using OverlayOpener = std::function<void(RunningProgram&, const FakeShop&, const FakeShop::Account&)>;

// A page pushed over the frame, once it has loaded.
template <typename Page>
Page* pushed(RunningProgram& program, QWidget* page) {
  program.navigator().pushPage(page);
  Page* shown = program.waitForTop<Page>();
  e2e::waitForSyncToSettle();
  // What the page reads has arrived and been shown.
  if (!test_support::waitForQuiet()) qWarning("the page's loads did not end");
  return shown;
}

// What is wrong with where the keyboard is after a page change inside `page`: nothing has it, or
// a widget that is not shown, that has no name, or that lies outside the page (the title bar).
// Empty when a screen reader can say where the user is.
QString focusProblem(const QWidget* page) {
  QWidget* f = QApplication::focusWidget();
  if (!f) return QStringLiteral("nothing has the keyboard");
  const QString where = QStringLiteral("%1#%2").arg(QString::fromLatin1(f->metaObject()->className()), f->objectName());
  if (!f->isVisible() || f->size().isEmpty()) return QStringLiteral("the keyboard is on %1, which is not shown").arg(where);
  if (page && f != page && !page->isAncestorOf(f)) return QStringLiteral("the keyboard is on %1, outside the page").arg(where);
  QAccessibleInterface* n = QAccessible::queryAccessibleInterface(f);
  if (!n || n->text(QAccessible::Name).trimmed().isEmpty()) return QStringLiteral("the keyboard is on %1, which has no name").arg(where);
  return {};
}

// The name a screen reader reads where the keyboard is.
QString focusName() {
  QWidget* f = QApplication::focusWidget();
  QAccessibleInterface* n = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
  return n ? n->text(QAccessible::Name).trimmed() : QString();
}

// Waits until the route on top has what it loads: no sync pass runs and no spinner shows on it.
bool waitForTopLoaded(const RunningProgram& program, int timeoutMs = test_support::ceilingMs()) {
  return QTest::qWaitFor(
      [&program] {
        if (SyncManager::instance().isSyncing()) return false;
        const ui::Route* top = program.navigator().top();
        if (!top || !top->host()) return false;
        for (const ui::Spinner* s : top->host()->findChildren<ui::Spinner*>()) {
          if (s->isVisible()) return false;
        }
        return true;
      },
      timeoutMs);
}

// Whether `w` looks different with the keyboard on it than with the keyboard elsewhere.
bool showsFocus(QWidget* window, QWidget* w) {
  window->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  const QImage without = w->grab().toImage();
  w->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  return w->grab().toImage() != without;
}

// The button Qt makes for an action added to a line edit.
QWidget* fieldActionButton(QWidget* page, const QString& actionName) {
  for (QToolButton* b : page->findChildren<QToolButton*>()) {
    if (b->defaultAction() && b->defaultAction()->objectName() == actionName) return b;
  }
  return nullptr;
}

// The words of a text that tell one record from another: runs of three or more letters or digits,
// in lower case.
QSet<QString> recordWords(const QString& text) {
  QSet<QString> out;
  QString word;
  const auto flush = [&] {
    if (word.size() >= 3) out << word.toLower();
    word.clear();
  };
  for (const QChar c : text) {
    if (c.isLetterOrNumber()) {
      word += c;
    } else {
      flush();
    }
  }
  flush();
  return out;
}

// Whether a row button's name says which record it acts on: it shares a word with its row.
bool carriesRecord(const QString& name, const QString& rowText) { return recordWords(name).intersects(recordWords(rowText)); }

QString rowText(const QModelIndex& index) {
  const QString text = index.data(Qt::AccessibleTextRole).toString();
  return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
}

// The row buttons of the window's lists that do not name their record: the buttons laid over a
// row (children of a list's viewport) and the buttons a row holds for assistive technology. Each
// list with rows is given a current row first, as Tab does, so that its buttons show.
QStringList rowButtonsWithoutRecord(QWidget* window) {
  QStringList out;
  const QList<QAbstractItemView*> views = window->findChildren<QAbstractItemView*>();
  for (QAbstractItemView* v : views) {
    if (!v->isVisible() || !v->model() || v->model()->rowCount() == 0) continue;
    if (!v->currentIndex().isValid()) v->setCurrentIndex(v->model()->index(0, 0));
  }
  // The buttons laid over a row move to the current row at the next turn of the event loop.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  for (QAbstractItemView* v : views) {
    if (!v->isVisible() || !v->model()) continue;
    for (QAbstractButton* b : v->viewport()->findChildren<QAbstractButton*>()) {
      if (!b->isVisible()) continue;
      const QModelIndex at = v->indexAt(b->mapTo(v->viewport(), b->rect().center()));
      const QString name = b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
      if (at.isValid() && !carriesRecord(name, rowText(at))) {
        out << QStringLiteral("row button \"%1\" of \"%2\": %3").arg(name, rowText(at).left(60), describe(QAccessible::queryAccessibleInterface(b)));
      }
    }
  }
  for (QAccessibleInterface* n : treeOf(window)) {
    if (!isInteractive(n->role())) continue;
    QAccessibleInterface* row = n->parent();
    if (!row || (row->role() != QAccessible::ListItem && row->role() != QAccessible::Row && row->role() != QAccessible::Cell)) continue;
    const QString name = n->text(QAccessible::Name).trimmed();
    if (!carriesRecord(name, row->text(QAccessible::Name))) {
      out << QStringLiteral("row button \"%1\" of \"%2\"").arg(name, row->text(QAccessible::Name).left(60));
    }
  }
  return out;
}

// The control that opens a sheet or form: a button, or a list whose current row's action does.
struct SheetControl {
  SheetControl(QAbstractButton* button = nullptr) : widget(button) {}
  SheetControl(ui::RecordListView* list, int rowAction) : widget(list), action(rowAction) {}
  QPointer<QWidget> widget;
  std::optional<int> action;
  ui::RecordListView* list() const { return qobject_cast<ui::RecordListView*>(widget.data()); }
};
// Opens a page with what it reads and answers the control on it that opens a sheet or form.
using SheetOpener = std::function<SheetControl(RunningProgram&, const FakeShop&, const FakeShop::Account&)>;
// Ends the sheet or form on top by keys, saved or cancelled, and waits until the page beneath
// has what the end gives it.
using SheetEnder = std::function<void(RunningProgram&, QWidget* page)>;

// Pushes `page` and answers its control named `name` once the page has what it reads.
QAbstractButton* pageControl(RunningProgram& program, QWidget* page, const char* name) {
  program.navigator().pushPage(page);
  if (!waitForTopLoaded(program)) return nullptr;
  return e2e::part<QAbstractButton>(page, name);
}

// Ctrl+Enter on what is on top (after `fill` has typed into it), then the page beneath has read
// again what the save changed.
SheetEnder savedThenRead(std::function<void(QWidget* sheet)> fill = {}) {
  return [fill](RunningProgram& program, QWidget* page) {
    QSignalSpy reads(page, SIGNAL(loadFinished()));
    QVERIFY(reads.isValid());
    if (fill) fill(program.top());
    program.press(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(reads.wait(test_support::ceilingMs()));
  };
}

// Esc on what is on top.
SheetEnder cancelled() {
  return [](RunningProgram& program, QWidget* page) {
    program.press(Qt::Key_Escape);
    QTRY_COMPARE(program.top(), page);
  };
}

// Keeps what a confirmation answered.
QCoro::Task<> keepAnswer(QCoro::Task<bool> asking, std::shared_ptr<std::optional<bool>> answer) {
  const bool yes = co_await asking;
  *answer = yes;
}

// Opens a confirmation over what is shown; answers whether what it confirms was done.
using Confirmation = std::function<std::function<bool()>(RunningProgram&, test_support::FakeShopServer&)>;

// A list that chooses an entry, opened on a sheet: the list, what it has chosen ("" while
// nothing) and what choosing a row would choose.
struct ChoiceList {
  QPointer<QAbstractItemView> list;
  std::function<QString()> chosen;
  std::function<QString(int row)> entryAt;
};
using ChoiceOpener = std::function<ChoiceList(RunningProgram&, const FakeShop&, const FakeShop::Account&)>;

// The repeated lines of a form, in the order shown.
using LinesOf = std::function<QList<QWidget*>(QWidget*)>;

// The names of the controls that Tab reaches inside `page`.
QStringList stopNames(QWidget* page) {
  QStringList out;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!ui::canTakeFocus(w)) continue;
    if (QAccessibleInterface* n = QAccessible::queryAccessibleInterface(w)) out << n->text(QAccessible::Name).trimmed();
  }
  return out;
}

}  // namespace

Q_DECLARE_METATYPE(PageMaker)
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Follows)
Q_DECLARE_METATYPE(OverlayOpener)
Q_DECLARE_METATYPE(PageOpener)
Q_DECLARE_METATYPE(SheetOpener)
Q_DECLARE_METATYPE(SheetEnder)
Q_DECLARE_METATYPE(Confirmation)
Q_DECLARE_METATYPE(ChoiceOpener)
Q_DECLARE_METATYPE(std::function<QWidget*(QWidget*)>)
Q_DECLARE_METATYPE(LinesOf)

class AccessibilityTest : public QObject {
  Q_OBJECT

  test_support::FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;

  void storeDemoSession() { api_test::run(AuthService::saveSession(shop_.issueToken(demo_.userId), demo_.sessionUser())); }

  // The page shown, once what it reads has arrived and been shown.
  static void settlePage() {
    e2e::waitForSyncToSettle();
    QVERIFY(test_support::waitForQuiet());
  }

  // The walks over every page and overlay share one program, signed in to the demo shop: each
  // row closes what the last one opened and shows its own page over the frame.
  std::unique_ptr<RunningProgram> walker_;
  static bool inWalk() {
    static const QSet<QByteArray> walks{
        "everyScreenNamesEveryControl", "everyOverlayNamesEveryControl", "cardControlsNameTheirRecord",
        "everyRowButtonNamesItsRecord", "everyModuleInTheFrameNamesEveryControl", "settingsPagesAreReadByTheirOwnName",
        "escapeLeavesEveryPageWithABack", "rangeDialogByKeys", "settingsPagesOpenOnTheirHeading",
        "reportFiguresAreReadAsFigures", "closedDialogGivesTheKeyboardBackToItsOpener", "confirmationsTakeCtrlEnter",
        "spaceChoosesAsReturnDoes", "repeatedControlsAreToldApart", "calendarDaysAreReadWithTheirMonth",
        "linesFollowThePageInTabOrder", "controlsTakeTheKeyboard", "closingASheetGivesTheKeyboardBack",
        "overlaysOpenOnTheirFirstField", "everyPageOpensOnItsHeading"};
    return walks.contains(QByteArray(QTest::currentTestFunction()));
  }
  RunningProgram* walker() {
    // A row that signed the walk's program out ends it; the next row starts another.
    if (walker_ && !frameOf(*walker_)) endWalk();
    if (!walker_) {
      storeDemoSession();
      walker_ = std::make_unique<RunningProgram>();
      if (!walker_->started() || !walker_->waitForTop<DashboardScreen>()) {
        walker_.reset();
        return nullptr;
      }
      settlePage();
    }
    walker_->navigator().popUntilFirst();
    // The frame shows its home content again.
    if (DashboardScreen* dash = frameOf(*walker_); dash && dash->state().selectedIndex != 0) dash->onDesktopSidebarTap(0);
    test_support::settle();
    return walker_.get();
  }
  static DashboardScreen* frameOf(RunningProgram& program) {
    const QList<ui::Route*> routes = program.navigator().routes();
    return routes.isEmpty() ? nullptr : qobject_cast<DashboardScreen*>(routes.first()->content());
  }
  void endWalk() {
    if (!walker_) return;
    walker_.reset();
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }

  // Every sheet, dialog and menu the walks open over the frame, each by its name.
  static void overlayRows(const std::function<void(const char* name, OverlayOpener open)>& row) {
    row("return dialog", [](RunningProgram& p, const FakeShop& s, const FakeShop::Account& a) {
      Json open = firstRecord(s, a, "rentals");
      for (const Json& r : s.records(a.tenantId, "rentals")) {
        if (json_read::textOf(r, "status") == QLatin1String("open")) open = r;
      }
      spawn(showReturnRentalDialog(p.top(), open));
    });
    row("receive payment sheet", [](RunningProgram& p, auto&, auto&) {
      spawn(showReceivePaymentSheet(p.top(), QStringLiteral("R-1001"), 1500.0));
    });
    row("rental item sheet", [](RunningProgram& p, const FakeShop& s, const FakeShop::Account& a) {
      spawn(rental_form::showItemSheet(p.navigator(), s.records(a.tenantId, "items"), rental_form::Cart(), std::nullopt));
    });
    row("delete sheet", [](RunningProgram& p, auto&, auto&) { spawn(showDeleteConfirmSheet(p.top())); });
    row("PIN dialog", [](RunningProgram& p, auto&, auto&) {
      spawn(PinDialog::show(p.top(), QStringLiteral("Enter your PIN to proceed with the return"), QStringLiteral("Return Rental")));
    });
    row("customer payment dialog", [](RunningProgram& p, auto&, auto&) {
      CustomerPaymentDialogOptions o;
      o.balance = 1500;
      o.customerName = QStringLiteral("Ahmed Raza");
      o.showCustomer = true;
      spawn(showCustomerPaymentDialog(p.top(), o));
    });
    row("due rentals sheet", [](RunningProgram& p, const FakeShop& s, const FakeShop::Account& a) {
      Json due = Json::array();
      for (const Json& r : s.records(a.tenantId, "rentals")) {
        if (json_read::textOf(r, "status") == QLatin1String("open")) due.push_back(r);
      }
      p.navigator().showSheet(new DueRentalsSheet(due, {}));
    });
    row("savings entry sheet", [](RunningProgram& p, auto&, auto&) { spawn(showSavingsEntrySheet(p.top())); });
    row("loader income sheet", [](RunningProgram& p, auto&, auto&) { spawn(showLoaderIncomeForm(p.top(), std::nullopt)); });
    row("item form sheet", [](RunningProgram& p, auto&, auto&) { spawn(showItemFormSheet(p.top(), std::nullopt)); });
    row("shortcuts dialog", [](RunningProgram& p, auto&, auto&) { p.press(Qt::Key_F1); });
    row("help menu", [](RunningProgram& p, auto&, auto&) { e2e::click(e2e::part<QAbstractButton>(&p.root(), "helpButton")); });
    row("about dialog", [](RunningProgram& p, auto&, auto&) { e2e::click(e2e::part<QAbstractButton>(&p.root(), "aboutButton")); });
    row("update dialog", [](RunningProgram& p, auto&, auto&) {
      UpdateInfo info;
      info.latestVersion = QStringLiteral("9.9.9");
      info.fileSizeHuman = QStringLiteral("48 MB");
      info.releaseNotes = QStringLiteral("Faster start");
      spawn(showUpdateDialog(p.navigator(), info));
    });
    row("date picker", [](RunningProgram& p, auto&, auto&) { spawn(ui::showDatePicker(p.navigator(), {})); });
    row("date range picker", [](RunningProgram& p, auto&, auto&) { spawn(ui::showDateRangePicker(p.navigator(), {})); });
    row("time picker", [](RunningProgram& p, auto&, auto&) { spawn(ui::showTimePicker(p.navigator(), {})); });
    row("confirm dialog", [](RunningProgram& p, auto&, auto&) {
      spawn(ui::showConfirmDialog(p.top(), {.title = QStringLiteral("Delete Item"), .text = QStringLiteral("Delete Canopy Tent?")}));
    });
    row("share dialog", [](RunningProgram& p, auto&, auto&) {
      spawn(chooseShareAction(p.navigator(), {QStringLiteral("/tmp/invoice.pdf"), QStringLiteral("application/pdf"),
                                              QStringLiteral("Invoice"), QString()}));
    });
    row("support chat", [](RunningProgram& p, auto&, auto&) { spawn(showSupportChat(p.top())); });
  }

  // Every page the walks show over the frame, each by its name; the frame itself (nothing pushed)
  // has no maker.
  static void screenRows(const std::function<void(const char* name, PageMaker make)>& row) {
    // The dashboard frame itself: nothing pushed.
    row("dashboard frame", nullptr);
    row("dashboard", [](auto&, auto&) { return screens::dashboardScreen(); });
    row("point of sale", [](auto&, auto&) { return screens::tilloraScreen(); });
    row("rentals", [](auto&, auto&) { return screens::rentalsScreen(); });
    row("new rental", [](auto&, auto&) { return screens::addRentalScreen(); });
    row("rental detail", [](const FakeShop& s, const FakeShop::Account& a) {
      return screens::rentalDetailScreen({firstRecord(s, a, "rentals"), std::nullopt});
    });
    row("customers", [](auto&, auto&) { return screens::customersScreen(); });
    row("customer detail", [](const FakeShop& s, const FakeShop::Account& a) {
      const Json c = firstRecord(s, a, "customers");
      return screens::customerDetailScreen({json_read::readId(c, "id").value_or(0), c});
    });
    row("new customer", [](auto&, auto&) { return screens::customerFormScreen(); });
    row("edit customer", [](const FakeShop& s, const FakeShop::Account& a) {
      return screens::customerFormScreen(firstRecord(s, a, "customers"));
    });
    row("items", [](auto&, auto&) { return screens::itemsScreen(); });
    row("locations", [](auto&, auto&) { return screens::locationsScreen(); });
    row("suppliers", [](auto&, auto&) { return screens::suppliersScreen(); });
    row("purchases", [](auto&, auto&) { return screens::purchasesScreen(); });
    row("stock transfers", [](auto&, auto&) { return screens::stockTransfersScreen(); });
    row("maintenance logs", [](auto&, auto&) { return screens::maintenanceLogsScreen(); });
    row("item categories", [](auto&, auto&) { return screens::itemCategoriesScreen(); });
    row("reports", [](auto&, auto&) { return screens::reportsScreen(); });
    row("partners", [](auto&, auto&) { return screens::partnersScreen(); });
    row("partner payments", [](auto&, auto&) { return screens::partnerPaymentsScreen(); });
    row("separation calculator", [](auto&, auto&) { return screens::separationCalculatorScreen(); });
    row("savings account", [](auto&, auto&) { return screens::savingsAccountScreen(); });
    row("loader incomes", [](auto&, auto&) { return screens::loaderIncomesScreen(); });
    row("daily profit splits", [](auto&, auto&) { return screens::dailyProfitSplitsScreen(); });
    row("category report", [](auto&, auto&) { return screens::categoryReportScreen(); });
    row("item report", [](auto&, auto&) { return screens::itemReportScreen(); });
    row("stock summary report", [](auto&, auto&) { return screens::stockSummaryReportScreen(); });
    row("settings hub", [](auto&, auto&) { return screens::settingsHubScreen(); });
    row("users", [](auto&, auto&) { return screens::usersScreen(); });
    row("recycle bin", [](auto&, auto&) { return screens::recycleBinScreen(); });
    row("coming soon", [](auto&, auto&) { return screens::comingSoonScreen(); });
    row("sign up", [](auto&, auto&) { return new SignupScreen(); });
    // Forms.
    row("new item", [](auto&, auto&) { return new ItemFormScreen(); });
    row("edit item", [](const FakeShop& s, const FakeShop::Account& a) { return new ItemFormScreen(firstRecord(s, a, "items")); });
    row("item detail", [](const FakeShop& s, const FakeShop::Account& a) {
      return new ItemDetailScreen(json_read::readId(firstRecord(s, a, "items"), "id").value_or(0));
    });
    row("new category", [](auto&, auto&) { return new ItemCategoryFormScreen(); });
    row("new supplier", [](auto&, auto&) { return new SupplierFormScreen(); });
    row("new purchase", [](auto&, auto&) { return new PurchaseFormScreen(); });
    row("new partner", [](auto&, auto&) { return new PartnerFormScreen(); });
    row("capital transactions", [](const FakeShop& s, const FakeShop::Account& a) {
      const Json p = firstRecord(s, a, "partners");
      return new CapitalTransactionsScreen(json_read::readId(p, "id").value_or(0), json_read::textOf(p, "name"));
    });
    row("new capital transaction", [](const FakeShop& s, const FakeShop::Account& a) {
      const Json partners = s.records(a.tenantId, "partners");
      return new CapitalTransactionFormScreen(RecordSet::fromJson(partners, partners::partnerFields()),
                                              json_read::readId(partners.front(), "id").value_or(0));
    });
    row("new partner payment", [](auto&, auto&) { return new PartnerPaymentFormScreen(); });
    row("new loader income", [](auto&, auto&) { return new LoaderIncomeFormScreen(); });
    row("new profit split", [](auto&, auto&) { return new DailyProfitSplitFormScreen(); });
    row("new team member", [](auto&, auto&) { return new UserFormScreen(); });
    row("new maintenance log", [](auto&, auto&) { return new MaintenanceLogFormScreen(); });
    row("new stock transfer", [](auto&, auto&) { return new StockTransferFormScreen(); });
    // Settings pages.
    row("theme", [](auto&, auto&) { return settings_pages::themePicker(); });
    row("business profile", [](auto&, auto&) { return settings_pages::businessProfile(); });
    row("print settings", [](auto&, auto&) { return settings_pages::printSettings(); });
    row("security and PIN", [](auto&, auto&) { return settings_pages::passwordSettings(); });
    row("sidebar modules", [](auto&, auto&) { return settings_pages::sidebarSettings(); });
    row("dashboard cards", [](auto&, auto&) { return settings_pages::dashboardCardsSettings(); });
    row("quick actions", [](auto&, auto&) { return settings_pages::quickActionsSettings(); });
    row("rental form fields", [](auto&, auto&) { return settings_pages::rentalFormFields(); });
    row("return form fields", [](auto&, auto&) { return settings_pages::returnFormFields(); });
    row("payment form fields", [](auto&, auto&) { return settings_pages::paymentFormFields(); });
    row("customer form fields", [](auto&, auto&) { return settings_pages::formFields(QStringLiteral("customer"), QStringLiteral("Customer")); });
    row("rental table columns", [](auto&, auto&) { return settings_pages::rentalTableColumns(); });
    row("rental actions", [](auto&, auto&) { return settings_pages::rentalActions(); });
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    QVERIFY(test_support::startDemoShop(server_, shop_, demo_));
  }

  void init() {
    if (!inWalk()) endWalk();
  }

  void cleanup() {
    if (inWalk()) return;  // the walk's program stays signed in for its next row
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }

  void cleanupTestCase() { endWalk(); }

  // The window is a frame named after the program; the sign-in page has no nameless control.
  void signInPageNamesEveryControl() {
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<LoginScreen>());
    settlePage();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&program.root());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kestrelle"));
    const QStringList nameless = namelessControls(&program.root());
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
  }


  // The sign-in page opens with the cursor in the e-mail field; Enter on a focused button
  // presses it, as Space does.
  void signInPageByKeys() {
    RunningProgram program;
    QVERIFY(program.started());
    LoginScreen* login = program.waitForTop<LoginScreen>();
    QVERIFY(login);
    auto* email = e2e::part<QLineEdit>(login, "loginEmail");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(email));
    QTest::keyClicks(email, QString::fromLatin1(FakeShop::kDemoEmail));
    auto* password = e2e::part<QLineEdit>(login, "loginPassword");
    password->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(password, QString::fromLatin1(FakeShop::kDemoPassword));
    auto* signIn = e2e::part<QAbstractButton>(login, "signInButton");
    signIn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(signIn, Qt::Key_Return);
    QVERIFY(program.waitForTop<DashboardScreen>(15000));
  }

  // Ctrl+R and Ctrl+Q push their pages with a title and Back; Back returns to the frame. Ctrl+D
  // shows the dashboard home also after a sidebar module was chosen.
  void navigationKeysLeaveAWayBack() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    const struct {
      Qt::Key key;
      const char* title;
    } pages[] = {{Qt::Key_R, "Rentals"}, {Qt::Key_Q, "Tillora"}};
    for (const auto& page : pages) {
      program.press(page.key, Qt::ControlModifier);
      QTRY_COMPARE(program.navigator().depth(), 2);
      auto* bar = program.top()->findChild<ui::AppBar*>(QStringLiteral("pushedAppBar"));
      QVERIFY(bar);
      QTRY_VERIFY(bar->isVisible());
      QCOMPARE(bar->title(), QString::fromLatin1(page.title));
      auto* back = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
      QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
      back->setFocus(Qt::TabFocusReason);
      QTest::keyClick(back, Qt::Key_Return);
      QTRY_COMPARE(program.navigator().depth(), 1);
    }
    // Inside the frame the same pages show no bar of their own: the frame holds the title.
    dash->onDesktopSidebarTap(4);
    QTRY_VERIFY(dash->findChild<RentalsScreen*>());
    test_support::settle();
    auto* inner = dash->findChild<RentalsScreen*>()->findChild<ui::AppBar*>(QStringLiteral("pushedAppBar"));
    QVERIFY(inner && !inner->isVisible());
    QCOMPARE(dash->state().selectedIndex, 4);
    program.press(Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(dash->state().selectedIndex, 0);
    QCOMPARE(program.navigator().depth(), 1);
  }

  // The keys the shortcut reference lists work where their screen is: Ctrl+F focuses the
  // page's search, Enter on a row opens it, Tab steps through a row's buttons, R and P return
  // and take a payment on the selected rental, Esc leaves an open form, Ctrl+Enter saves it.
  void listedKeysWorkOnTheirScreens() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    program.press(Qt::Key_R, Qt::ControlModifier);
    RentalsScreen* list = program.waitForTop<RentalsScreen>();
    QVERIFY(list);
    QTRY_VERIFY(!list->isLoading() && list->listModel()->rowCount() > 1);
    settlePage();

    program.press(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("rentalsSearch"));

    // The first open row: R opens its return, P its payment; Esc closes each again.
    rentals_table::RentalsTableView* table = list->table();
    int open = -1;
    for (int r = 0; r < table->model()->rowCount() && open < 0; ++r) {
      if (rentals_rows::actionsFor(table->rowAt(r)).contains(rentals_rows::RowAction::Return)) open = r;
    }
    QVERIFY(open >= 0);
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(open, 0));
    for (Qt::Key key : {Qt::Key_R, Qt::Key_P}) {
      program.press(key);
      QTRY_VERIFY(program.navigator().top()->kind() != ui::Route::Kind::Page);
      QVERIFY(test_support::waitForAnimations(&program.root()));
      program.navigator().dismissTop();
      QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Page);
      QVERIFY(test_support::waitForAnimations(&program.root()));
      table->setFocus(Qt::TabFocusReason);
    }

    // Tab goes through the row's buttons (View first), then leaves the table.
    table->setCurrentIndex(table->model()->index(open, 0));
    const QList<rentals_rows::RowAction> actions = rentals_rows::actionsFor(table->rowAt(open));
    for (rentals_rows::RowAction a : actions) {
      QTest::keyClick(table, Qt::Key_Tab);
      QCOMPARE(table->focusedAction(), std::optional<rentals_rows::RowAction>(a));
      QVERIFY(table->hasFocus());
    }
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_rentals_row_button_focus"));
    // Shift+Tab goes back through them to the row itself; the ring shows where the keyboard is.
    for (int i = 0; i < actions.size(); ++i) QTest::keyClick(table, Qt::Key_Backtab);
    QVERIFY(table->hasFocus());
    QVERIFY(!table->focusedAction());
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_rentals_row_focus"));
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(program.waitForTop<RentalDetailScreen>());

    // Esc leaves the rental form; Ctrl+Enter saves the customer form.
    program.press(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(program.waitForTop<AddRentalScreen>());
    program.press(Qt::Key_Escape);
    QTRY_COMPARE(program.navigator().depth(), 1);

    const int customersBefore = int(shop_.records(demo_.tenantId, "customers").size());
    program.navigator().pushPage(screens::customerFormScreen());
    CustomerFormScreen* form = program.waitForTop<CustomerFormScreen>();
    QVERIFY(form);
    auto* name = e2e::part<QLineEdit>(form, "nameField");
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, QStringLiteral("Keyboard Customer"));
    QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.waitForSnack(QStringLiteral("Customer created")));
    QTRY_COMPARE(int(shop_.records(demo_.tenantId, "customers").size()), customersBefore + 1);
    QTRY_COMPARE(program.navigator().depth(), 1);
  }

  // A card reached by the keyboard shows a ring (customers and the point of sale); the
  // dashboard's lists are reached by Tab.
  void focusIsShownOnCardsAndRows() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    settlePage();
    auto* recent = dash->findChild<QListView*>(QStringLiteral("recentList"));
    QVERIFY(recent);
    QVERIFY(recent->focusPolicy() & Qt::TabFocus);

    program.press(Qt::Key_U, Qt::ControlModifier);
    QTRY_COMPARE(program.navigator().depth(), 2);
    settlePage();
    auto* cards = program.top()->findChild<QListView*>(QStringLiteral("customersList"));
    QVERIFY(cards);
    QTRY_VERIFY(cards->model()->rowCount() > 0);
    cards->setFocus(Qt::TabFocusReason);
    cards->setCurrentIndex(cards->model()->index(0, 0));
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_customer_card_focus"));

    // The Assets cards carry the same ring.
    program.press(Qt::Key_I, Qt::ControlModifier);
    QTRY_VERIFY(program.topAs<ItemsScreen>());
    settlePage();
    auto* items = program.top()->findChild<QListView*>();
    QVERIFY(items);
    QTRY_VERIFY(items->model()->rowCount() > 0);
    items->setFocus(Qt::TabFocusReason);
    items->setCurrentIndex(items->model()->index(0, 0));
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_item_card_focus"));
  }

  // The walk finds what it is meant to find: an icon added to a field as an action, and an
  // icon-only button without a name; a decorative field icon painted by the field is not listed.
  void walkFindsNamelessControls() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    auto* page = new QWidget();
    auto* field = new QLineEdit(page);
    field->setAccessibleName(QStringLiteral("Search"));
    field->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto* plain = new QLineEdit(page);
    plain->setAccessibleName(QStringLiteral("Painted icon"));
    plain->move(0, 40);
    ui::addFieldIcon(plain, QIcon());
    auto* icon = new QToolButton(page);
    icon->move(0, 80);
    program.navigator().pushPage(page);
    test_support::settle();
    QCOMPARE(namelessControls(&program.root()).size(), 2);
  }

  // After every page change (the sign-in, each module of the sidebar, each key that opens a
  // page, Ctrl+D) the keyboard is on a shown control or heading of the new page that has a name,
  // so that a screen reader says where the user is; in the frame it is the title naming the module.
  void pageChangesPutTheKeyboardOnANamedControl() {
    RunningProgram program;
    QVERIFY(program.started());
    LoginScreen* login = program.waitForTop<LoginScreen>();
    QVERIFY(login);
    e2e::typeInto(e2e::part<QLineEdit>(login, "loginEmail"), QString::fromLatin1(FakeShop::kDemoEmail));
    e2e::typeInto(e2e::part<QLineEdit>(login, "loginPassword"), QString::fromLatin1(FakeShop::kDemoPassword));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    DashboardScreen* dash = program.waitForTop<DashboardScreen>(15000);
    QVERIFY(dash);
    QTRY_VERIFY2(focusProblem(dash).isEmpty(), qPrintable(QStringLiteral("after the sign-in: ") + focusProblem(dash)));
    QCOMPARE(focusName(), QStringLiteral("Dashboard"));

    QList<int> modules;
    for (const Sidebar::MenuItem& item : Sidebar::menu()) modules << item.index;
    modules << 99 << 0;
    for (int index : modules) {
      dash->onDesktopSidebarTap(index);
      const QString title = DashboardScreen::pageTitleFor(index);
      QTRY_VERIFY2(focusProblem(dash).isEmpty() && focusName() == title,
                   qPrintable(QStringLiteral("module %1: %2 (read: %3)").arg(title, focusProblem(dash), focusName())));
    }

    const struct {
      Qt::Key key;
      const char* what;
    } keys[] = {{Qt::Key_U, "Ctrl+U"}, {Qt::Key_R, "Ctrl+R"}, {Qt::Key_I, "Ctrl+I"}, {Qt::Key_P, "Ctrl+P"},
                {Qt::Key_S, "Ctrl+S"}, {Qt::Key_N, "Ctrl+N"}, {Qt::Key_Q, "Ctrl+Q"}, {Qt::Key_Comma, "Ctrl+,"},
                {Qt::Key_D, "Ctrl+D"}};
    for (const auto& k : keys) {
      const QWidget* before = program.top();
      program.press(k.key, Qt::ControlModifier);
      if (k.key == Qt::Key_D) {
        QTRY_COMPARE(program.navigator().depth(), 1);
      } else {
        QTRY_VERIFY(program.top() != before && program.navigator().depth() == 2);
      }
      QTRY_VERIFY2(focusProblem(program.top()).isEmpty(),
                   qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), focusProblem(program.top()))));
    }
    QCOMPARE(focusName(), QStringLiteral("Dashboard"));
  }

  // A settings page is read by its own name, its heading showing "Settings" over the subtitle.
  void settingsPagesAreReadByTheirOwnName_data() {
    QTest::addColumn<PageMaker>("make");
    QTest::addColumn<QString>("name");
    QTest::newRow("sidebar modules") << PageMaker([](auto&, auto&) { return settings_pages::sidebarSettings(); })
                                     << QStringLiteral("Settings: Sidebar Modules");
    QTest::newRow("print settings") << PageMaker([](auto&, auto&) { return settings_pages::printSettings(); })
                                    << QStringLiteral("Settings: Print Settings");
    QTest::newRow("security and PIN") << PageMaker([](auto&, auto&) { return settings_pages::passwordSettings(); })
                                      << QStringLiteral("Settings: Security & PIN");
    QTest::newRow("loader income fields")
        << PageMaker([](auto&, auto&) { return settings_pages::formFields(QStringLiteral("loader_incomes"), QStringLiteral("Loader Income Fields")); })
        << QStringLiteral("Settings: Loader Income Fields");
  }

  void settingsPagesAreReadByTheirOwnName() {
    QFETCH(PageMaker, make);
    QFETCH(QString, name);
    RunningProgram* program = walker();
    QVERIFY(program);
    program->navigator().pushPage(make(shop_, demo_));
    QVERIFY(waitForTopLoaded(*program));
    QTRY_COMPARE(focusName(), name);
    QVERIFY(focusProblem(program->top()).isEmpty());
    auto* title = program->top()->findChild<QLabel*>(QStringLiteral("settingsTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Settings"));
    QCOMPARE(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
  }

  // When a sheet or form closes, saved or cancelled, the keyboard goes back to the control that
  // opened it, or to the page's first control when the page's new reading hid that control: never
  // into the title bar, never onto a control that is not shown (an "Edit" of no size).
  void closingASheetGivesTheKeyboardBack_data() {
    QTest::addColumn<SheetOpener>("open");
    QTest::addColumn<SheetEnder>("end");
    QTest::addColumn<bool>("pageReadsAgain");
    QTest::addColumn<bool>("byMouse");
    const SheetOpener payOnRentalDetail = [](RunningProgram& p, const FakeShop& shop, const FakeShop::Account& a) {
      Json open(nullptr);
      for (const Json& r : shop.records(a.tenantId, "rentals")) {
        if (json_read::textOf(r, "status") == QLatin1String("open") && json_read::readAmount(r, "current_due") > 100) open = r;
      }
      if (open.is_null()) return static_cast<QAbstractButton*>(nullptr);
      return pageControl(p, screens::rentalDetailScreen({open, std::nullopt}), "detailReceivePayment");
    };
    const SheetOpener editOnAssets = [](RunningProgram& p, const FakeShop&, const FakeShop::Account&) -> SheetControl {
      QWidget* page = screens::itemsScreen();
      p.navigator().pushPage(page);
      if (!waitForTopLoaded(p)) return {};
      // The Edit of the card the keyboard is on.
      auto* cards = page->findChild<ui::RecordListView*>(QStringLiteral("itemsList"));
      if (!cards || !QTest::qWaitFor([cards] { return cards->model()->rowCount() > 0; }, test_support::ceilingMs())) return {};
      cards->setFocus(Qt::TabFocusReason);
      cards->setCurrentIndex(cards->model()->index(0, 0));
      return SheetControl(cards, ItemsScreen::kEditAction);
    };
    // The action of the first card of a list page's list, with the keyboard on the card: the page
    // pushed, or shown as a module inside the frame.
    const auto cardAction = [](QWidget* page, int action) -> SheetControl {
      auto* cards = page ? page->findChild<ui::RecordListView*>() : nullptr;
      if (!cards || !QTest::qWaitFor([cards] { return cards->isVisible() && cards->model() && cards->model()->rowCount() > 0; }, test_support::ceilingMs())) return {};
      cards->setFocus(Qt::TabFocusReason);
      cards->setCurrentIndex(cards->model()->index(0, 0));
      return SheetControl(cards, action);
    };
    const auto pushedPage = [cardAction](QWidget* (*make)(), int action) {
      return SheetOpener([=](RunningProgram& p, const FakeShop&, const FakeShop::Account&) -> SheetControl {
        QWidget* page = make();
        p.navigator().pushPage(page);
        if (!waitForTopLoaded(p)) return {};
        return cardAction(page, action);
      });
    };
    const auto module = [cardAction](int index, int action) {
      return SheetOpener([=](RunningProgram& p, const FakeShop&, const FakeShop::Account&) -> SheetControl {
        DashboardScreen* dash = frameOf(p);
        if (!dash) return {};
        dash->onDesktopSidebarTap(index);
        if (!QTest::qWaitFor([dash, index] { return dash->state().selectedIndex == index && dash->state().currentScreen; }, test_support::ceilingMs()) ||
            !waitForTopLoaded(p)) {
          return {};
        }
        return cardAction(dash->state().currentScreen.data(), action);
      });
    };
    const SheetOpener editOnItemDetail = [](RunningProgram& p, const FakeShop& shop, const FakeShop::Account& a) {
      const long long id = json_read::readId(firstRecord(shop, a, "items"), "id").value_or(0);
      return pageControl(p, new ItemDetailScreen(id), "itemDetailEdit");
    };
    const SheetEnder paid = savedThenRead([](QWidget* sheet) {
      e2e::typeInto(e2e::part<QLineEdit>(sheet, "paymentAmountField"), QStringLiteral("100"));
    });
    QTest::newRow("payment on the rental detail") << payOnRentalDetail << paid << true << false;
    QTest::newRow("item edit on Assets, saved") << editOnAssets << savedThenRead() << true << false;
    QTest::newRow("item edit on Assets, cancelled") << editOnAssets << cancelled() << false << false;
    // Esc from a page opened by a card's action: the keyboard is back on that action.
    QTest::newRow("capital on Partners, Esc") << pushedPage(&screens::partnersScreen, PartnersScreen::CapitalAction) << cancelled() << false << false;
    QTest::newRow("capital on Partners in the frame, Esc") << module(6, PartnersScreen::CapitalAction) << cancelled() << false << false;
    QTest::newRow("item edit on Assets in the frame, Esc") << module(2, ItemsScreen::kEditAction) << cancelled() << false << false;
    QTest::newRow("item edit on its detail, saved") << editOnItemDetail << savedThenRead() << true << false;
    QTest::newRow("item edit on its detail, cancelled") << editOnItemDetail << cancelled() << false << false;
    // A click on a card's painted button: Esc gives the keyboard back to that button, which a
    // screen reader reads by its name, not to the list at large.
    QTest::newRow("capital on Partners, clicked, Esc") << pushedPage(&screens::partnersScreen, PartnersScreen::CapitalAction) << cancelled() << false << true;
    QTest::newRow("capital on Partners in the frame, clicked, Esc") << module(6, PartnersScreen::CapitalAction) << cancelled() << false << true;
    QTest::newRow("item edit on Assets in the frame, clicked, Esc") << module(2, ItemsScreen::kEditAction) << cancelled() << false << true;
    QTest::newRow("item edit on Assets, clicked, cancelled") << editOnAssets << cancelled() << false << true;
  }

  void closingASheetGivesTheKeyboardBack() {
    QFETCH(SheetOpener, open);
    QFETCH(SheetEnder, end);
    QFETCH(bool, pageReadsAgain);
    QFETCH(bool, byMouse);
    RunningProgram* program = walker();
    QVERIFY(program);
    const SheetControl control = open(*program, shop_, demo_);
    const QPointer<QWidget> opener = control.widget;
    QVERIFY(opener);
    QWidget* page = program->top();
    QVERIFY(page && page->isAncestorOf(opener));
    QTRY_VERIFY(opener->isVisible() && opener->isEnabled());
    // What assistive technology reads for the button that opened the sheet or form ("Capital
    // Ahmed", "Edit Canopy Tent"): the row's action, on its first row.
    QString actionName;
    if (control.action) {
      QVERIFY(control.list());
      for (const ui::RowAction& a : control.list()->actionsOf(0)) {
        if (a.id == *control.action) actionName = a.name;
      }
      QVERIFY(!actionName.isEmpty());
    }
    if (byMouse) {
      QVERIFY(control.action);
      // A click on the painted button, the list not having the keyboard before.
      program->top()->setFocus(Qt::OtherFocusReason);
      const QRect button = control.list()->actionRect(0, *control.action);
      QVERIFY(!button.isEmpty());
      QTest::mouseClick(control.list()->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    } else {
      opener->setFocus(Qt::TabFocusReason);
      if (control.action) {
        // Tab from the current row onto its action.
        for (int i = 0; i < 4 && control.list()->focusedAction() != control.action; ++i) QTest::keyClick(opener, Qt::Key_Tab);
        QCOMPARE(control.list()->focusedAction(), control.action);
      }
      QTest::keyClick(opener, Qt::Key_Space);
    }
    QTRY_VERIFY(program->top() != page);
    QVERIFY(waitForTopLoaded(*program));
    end(*program, page);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE(program->top(), page);
    QVERIFY(waitForTopLoaded(*program));
    QTRY_VERIFY2(focusProblem(page).isEmpty(), qPrintable(focusProblem(page)));
    QWidget* f = QApplication::focusWidget();
    if (pageReadsAgain) {
      QVERIFY2(f == opener.data() || f == ui::firstControl(page),
               qPrintable(QStringLiteral("the keyboard is on %1").arg(focusName())));
    } else {
      QCOMPARE(f, static_cast<QWidget*>(opener.data()));
      if (control.action) {
        QCOMPARE(control.list()->focusedAction(), control.action);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f);
        QAccessibleInterface* focused = list ? list->focusChild() : nullptr;
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), actionName);
      }
    }
  }

  // Esc leaves every page that shows a Back control, as Back does, wherever the page is shown:
  // each module of the sidebar inside the dashboard frame (its Back is the frame's), each page a
  // shortcut opens, and the pages pushed over the frame; once from where the page change put the
  // keyboard, once from the page's first control.
  void escapeLeavesEveryPageWithABack_data() {
    QTest::addColumn<PageOpener>("open");
    const auto row = [](const QString& name, PageOpener open) { QTest::newRow(qPrintable(name)) << open; };
    const auto push = [](QWidget* (*make)()) {
      return PageOpener([make](RunningProgram& p, DashboardScreen*) { p.navigator().pushPage(make()); });
    };
    for (const Sidebar::MenuItem& item : Sidebar::menu()) {
      if (item.index == 0) continue;  // the home content: nothing to leave
      row(QStringLiteral("sidebar: ") + item.label,
          [index = item.index](RunningProgram&, DashboardScreen* dash) { dash->onDesktopSidebarTap(index); });
    }
    row(QStringLiteral("sidebar: Settings"), [](RunningProgram&, DashboardScreen* dash) { dash->onDesktopSidebarTap(99); });
    const struct {
      Qt::Key key;
      const char* name;
    } shortcuts[] = {{Qt::Key_Q, "Ctrl+Q"}, {Qt::Key_R, "Ctrl+R"}, {Qt::Key_I, "Ctrl+I"}, {Qt::Key_U, "Ctrl+U"},
                     {Qt::Key_P, "Ctrl+P"}, {Qt::Key_S, "Ctrl+S"}, {Qt::Key_Comma, "Ctrl+,"}, {Qt::Key_N, "Ctrl+N"}};
    for (const auto& k : shortcuts) {
      row(QStringLiteral("shortcut: ") + QLatin1String(k.name),
          [key = k.key](RunningProgram& p, DashboardScreen*) { p.press(key, Qt::ControlModifier); });
    }
    row(QStringLiteral("customers from the dashboard"), [](RunningProgram&, DashboardScreen* dash) { dash->onQuickAction(1); });
    row(QStringLiteral("category report"), push(&screens::categoryReportScreen));
    row(QStringLiteral("item report"), push(&screens::itemReportScreen));
    row(QStringLiteral("stock summary report"), push(&screens::stockSummaryReportScreen));
    row(QStringLiteral("recycle bin"), push(&screens::recycleBinScreen));
    row(QStringLiteral("team members"), push(&screens::usersScreen));
    row(QStringLiteral("item categories"), push(&screens::itemCategoriesScreen));
    row(QStringLiteral("rentals report"), push(&screens::reportsScreen));
    row(QStringLiteral("settings page"), [](RunningProgram& p, DashboardScreen*) { p.navigator().pushPage(settings_pages::printSettings()); });
  }

  void escapeLeavesEveryPageWithABack() {
    QFETCH(PageOpener, open);
    RunningProgram* program = walker();
    QVERIFY(program);
    DashboardScreen* dash = frameOf(*program);
    QVERIFY(dash);
    const auto atHome = [&] { return program->navigator().depth() == 1 && !dash->state().currentScreen && dash->state().selectedIndex == 0; };
    for (const bool fromInside : {false, true}) {
      open(*program, dash);
      QTRY_VERIFY(!atHome());
      QVERIFY(waitForTopLoaded(*program));
      QWidget* page = program->navigator().depth() > 1 ? program->top() : dash->state().currentScreen.data();
      QVERIFY(page);
      if (fromInside) {
        QWidget* first = ui::firstControl(page);
        QVERIFY2(first, "the page has no control");
        first->setFocus(Qt::TabFocusReason);
      } else {
        QTRY_VERIFY2(focusProblem(program->navigator().depth() > 1 ? page : dash).isEmpty(), qPrintable(focusProblem(page)));
      }
      const QString from = focusName();
      program->press(Qt::Key_Escape);
      QTRY_VERIFY2(atHome(), qPrintable(QStringLiteral("Esc on \"%1\" left the page shown").arg(from)));
    }
  }

  // Every page the settings hub opens, and the hub itself, puts the keyboard on its heading, so
  // that a screen reader says which page opened (never on its "Back").
  void settingsPagesOpenOnTheirHeading_data() {
    QTest::addColumn<PageMaker>("make");
    QTest::addColumn<QString>("heading");  // the name read; empty: the page's own
    QTest::newRow("settings hub") << PageMaker([](auto&, auto&) { return screens::settingsHubScreen(); }) << QStringLiteral("Settings");
    for (const settings_hub::Group& group : settings_hub::groups()) {
      for (const settings_hub::Card& card : group.cards) {
        const QString heading = card.title == QLatin1String("Appearance / Theme") ? QStringLiteral("Settings: Appearance") : QString();
        QTest::newRow(qPrintable(card.title)) << PageMaker([open = card.open](auto&, auto&) { return open(); }) << heading;
      }
    }
  }

  void settingsPagesOpenOnTheirHeading() {
    QFETCH(PageMaker, make);
    QFETCH(QString, heading);
    RunningProgram* program = walker();
    QVERIFY(program);
    program->navigator().pushPage(make(shop_, demo_));
    QVERIFY(waitForTopLoaded(*program));
    const auto focusRole = [] {
      QAccessibleInterface* n = QApplication::focusWidget() ? QAccessible::queryAccessibleInterface(QApplication::focusWidget()) : nullptr;
      return n ? n->role() : QAccessible::NoRole;
    };
    QTRY_VERIFY2(focusRole() == QAccessible::Heading,
                 qPrintable(QStringLiteral("the keyboard is on \"%1\": %2")
                                .arg(focusName(), QApplication::focusWidget() ? describeWidget(QApplication::focusWidget()) : QString())));
    QVERIFY(focusProblem(program->top()).isEmpty());
    if (!heading.isEmpty()) QCOMPARE(focusName(), heading);
  }

  // The rentals report's figures are read as the figures the screen shows ("0", "Rs 0"), each
  // with its caption as its description.
  void reportFiguresAreReadAsFigures_data() {
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("caption");
    QTest::newRow("rentals") << QStringLiteral("reportRentals") << QStringLiteral("Rentals");
    QTest::newRow("advance") << QStringLiteral("reportAdvance") << QStringLiteral("Advance");
    QTest::newRow("billed") << QStringLiteral("reportBilled") << QStringLiteral("Total Billed");
    QTest::newRow("pending") << QStringLiteral("reportPending") << QStringLiteral("Pending");
  }

  void reportFiguresAreReadAsFigures() {
    QFETCH(QString, figure);
    QFETCH(QString, caption);
    RunningProgram* program = walker();
    QVERIFY(program);
    auto* report = pushed<ReportsScreen>(*program, screens::reportsScreen());
    QVERIFY(report);
    auto* label = report->findChild<QLabel*>(figure);
    QVERIFY(label);
    QTRY_VERIFY(!label->text().isEmpty());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(node->text(QAccessible::Name), label->text());
    QCOMPARE(node->text(QAccessible::Description), caption);
  }

  // A dialog closed by Esc gives the keyboard back to the control that opened it, also when that
  // control could not take it while the dialog was open: "Scan CNIC" is off while it waits for
  // the photo, and its photo dialog (the file choice of a machine without a camera) is closed.
  void closedDialogGivesTheKeyboardBackToItsOpener() {
    RunningProgram* program = walker();
    QVERIFY(program);
    QTemporaryDir folder;
    WidgetImagePickerHooks hooks;
    hooks.navigator = [program] { return &program->navigator(); };
    hooks.openCamera = [](bool) { return std::unique_ptr<CameraFeed>(); };
    hooks.startFolder = [path = folder.path()] { return path; };
    struct Restore {
      std::unique_ptr<ImagePicker> previous;
      ~Restore() { ImagePicker::install(std::move(previous)); }
    } restore{ImagePicker::install(createWidgetImagePicker(hooks))};
    auto* form = pushed<AddRentalScreen>(*program, screens::addRentalScreen());
    QVERIFY(form);
    QWidget* scan = fieldActionButton(form, QStringLiteral("cnicScan"));
    QVERIFY(scan);
    scan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scan, Qt::Key_Space);
    QTRY_VERIFY(program->navigator().top()->kind() == ui::Route::Kind::Dialog);
    QVERIFY(test_support::waitForAnimations(&program->root()));
    QTRY_VERIFY(program->navigator().top()->host()->isAncestorOf(QApplication::focusWidget()));
    program->press(Qt::Key_Escape);
    QTRY_COMPARE(program->navigator().depth(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    QCOMPARE(focusName(), QStringLiteral("Scan CNIC"));
  }

  // Ctrl+Enter takes every confirmation, as its confirming button does.
  void confirmationsTakeCtrlEnter_data() {
    QTest::addColumn<Confirmation>("open");
    QTest::newRow("confirm dialog") << Confirmation([](RunningProgram& p, auto&) -> std::function<bool()> {
      auto answer = std::make_shared<std::optional<bool>>();
      spawn(keepAnswer(ui::showConfirmDialog(p.top(), {.title = QStringLiteral("Delete Item"), .text = QStringLiteral("Delete Canopy Tent?")}), answer));
      return [answer] { return answer->value_or(false); };
    });
    QTest::newRow("delete sheet") << Confirmation([](RunningProgram& p, auto&) -> std::function<bool()> {
      auto answer = std::make_shared<std::optional<bool>>();
      spawn(keepAnswer(showDeleteConfirmSheet(p.top()), answer));
      return [answer] { return answer->value_or(false); };
    });
    QTest::newRow("reset to defaults") << Confirmation([](RunningProgram& p, test_support::FakeShopServer& server) -> std::function<bool()> {
      auto* page = pushed<SettingsListScreen>(p, settings_pages::rentalFormFields());
      if (!page) return [] { return false; };
      server.clearRequests();
      e2e::click(e2e::part<QAbstractButton>(page, "resetButton"));
      // Reset: the list is read again from the server.
      return [&server] {
        for (const test_support::RecordedRequest& r : server.requests()) {
          if (r.method == "GET" && r.path().endsWith("rental-form-fields")) return true;
        }
        return false;
      };
    });
    QTest::newRow("logout") << Confirmation([](RunningProgram& p, auto&) -> std::function<bool()> {
      spawn(frameOf(p)->logout());
      return [&p] { return p.topAs<LoginScreen>() != nullptr; };
    });
  }

  void confirmationsTakeCtrlEnter() {
    QFETCH(Confirmation, open);
    RunningProgram* program = walker();
    QVERIFY(program);
    const std::function<bool()> taken = open(*program, server_);
    QTRY_VERIFY(program->navigator().top()->kind() == ui::Route::Kind::Dialog || program->navigator().top()->kind() == ui::Route::Kind::Sheet);
    QVERIFY(test_support::waitForAnimations(&program->root()));
    pressSave(*program);
    QTRY_VERIFY(taken());
  }

  // Space chooses in every list that Return chooses in, the entry the keyboard is on.
  void spaceChoosesAsReturnDoes_data() {
    QTest::addColumn<ChoiceOpener>("open");
    QTest::newRow("rental's Add Item") << ChoiceOpener([](RunningProgram& p, const FakeShop& s, const FakeShop::Account& a) {
      spawn(rental_form::showItemSheet(p.navigator(), s.records(a.tenantId, "items"), rental_form::Cart(), std::nullopt));
      (void)QTest::qWaitFor([&p] { return p.navigator().top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs());
      QPointer<rental_form::ItemSheet> sheet = qobject_cast<rental_form::ItemSheet*>(p.navigator().top()->content());
      if (!sheet) return ChoiceList{};
      auto* list = sheet->findChild<QAbstractItemView*>(QStringLiteral("itemPicker"));
      return ChoiceList{list,
                        [sheet] { return sheet && sheet->selectedItemId() ? QString::number(*sheet->selectedItemId()) : QString(); },
                        [list](int row) { return list->model()->index(row, 0).data(rental_form::ItemPickerModel::ItemIdRole).toString(); }};
    });
    QTest::newRow("due rentals") << ChoiceOpener([](RunningProgram& p, const FakeShop& s, const FakeShop::Account& a) {
      Json due = Json::array();
      for (const Json& r : s.records(a.tenantId, "rentals")) {
        if (json_read::textOf(r, "status") == QLatin1String("open")) due.push_back(r);
      }
      auto chosen = std::make_shared<QString>();
      auto* sheet = new DueRentalsSheet(due, [chosen](std::optional<long long> id) { *chosen = id ? QString::number(*id) : QStringLiteral("none"); });
      p.navigator().showSheet(sheet);
      return ChoiceList{sheet->list(), [chosen] { return *chosen; }, [sheet](int row) {
                          const std::optional<long long> id = sheet->model()->card(row).id;
                          return id ? QString::number(*id) : QStringLiteral("none");
                        }};
    });
  }

  void spaceChoosesAsReturnDoes() {
    QFETCH(ChoiceOpener, open);
    RunningProgram* program = walker();
    QVERIFY(program);
    const ChoiceList choice = open(*program, shop_, demo_);
    QVERIFY(choice.list);
    QVERIFY(test_support::waitForAnimations(&program->root()));
    QTRY_VERIFY(choice.list->model()->rowCount() > 0);
    const int row = choice.list->model()->rowCount() - 1;
    choice.list->setFocus(Qt::TabFocusReason);
    choice.list->setCurrentIndex(choice.list->model()->index(row, 0));
    QVERIFY(choice.chosen().isEmpty());
    QTest::keyClick(choice.list, Qt::Key_Space);
    QTRY_COMPARE(choice.chosen(), choice.entryAt(row));
  }

  // Controls that repeat on one page carry what tells them apart: each purchase line's controls
  // name their line, each date field's "Pick date" its field.
  void repeatedControlsAreToldApart_data() {
    QTest::addColumn<PageMaker>("make");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("purchase lines") << PageMaker([](auto&, auto&) { return new PurchaseFormScreen(); })
                                    << QStringList{"Item, line 1", "Remove line 1", "Qty, line 1", "Unit Price, line 1",
                                                   "Item, line 2", "Remove line 2", "Qty, line 2", "Unit Price, line 2"};
    QTest::newRow("rental dates") << PageMaker([](auto&, auto&) { return screens::addRentalScreen(); })
                                  << QStringList{"Pick date: CNIC Expiry", "Pick date: Start Date", "Pick date: Expected Return"};
  }

  void repeatedControlsAreToldApart() {
    QFETCH(PageMaker, make);
    QFETCH(QStringList, names);
    RunningProgram* program = walker();
    QVERIFY(program);
    QWidget* page = make(shop_, demo_);
    program->navigator().pushPage(page);
    QVERIFY(waitForTopLoaded(*program));
    if (auto* purchase = qobject_cast<PurchaseFormScreen*>(page)) {
      QTRY_VERIFY(e2e::part<QAbstractButton>(purchase, "addItemButton")->isVisible());
      // Three lines, the first removed: the two left are lines 1 and 2.
      for (int i = 0; i < 3; ++i) e2e::click(e2e::part<QAbstractButton>(purchase, "addItemButton"));
      QTRY_COMPARE(int(purchase->lines().size()), 3);
      e2e::click(purchase->lines()[0]->findChild<QAbstractButton*>(QStringLiteral("lineRemove")));
      QTRY_COMPARE(int(purchase->lines().size()), 2);
      test_support::settle();
    }
    const QStringList shown = stopNames(page);
    for (const QString& name : names) {
      // A drop-down is read with what it holds after its name ("Item, line 1: Hammer Drill").
      const bool found = std::any_of(shown.cbegin(), shown.cend(), [&name](const QString& s) { return s == name || s.startsWith(name + QStringLiteral(": ")); });
      QVERIFY2(found, qPrintable(name + QStringLiteral(" is not among ") + shown.join(u'|')));
    }
    const QStringList same = sameNamedStops(&program->root());
    QVERIFY2(same.isEmpty(), qPrintable(same.join(u'\n')));
  }

  // The days of the date pickers are read with their month and year ("Monday, 17 March 2025"), the
  // day the keyboard is on as the calendar's focus.
  void calendarDaysAreReadWithTheirMonth() {
    RunningProgram* program = walker();
    QVERIFY(program);
    spawn(ui::showDateRangePicker(program->navigator(), {.initial = ui::DateRange{QDate(2025, 3, 17), QDate(2025, 3, 17)}}));
    QTRY_VERIFY(program->navigator().top()->kind() == ui::Route::Kind::Dialog);
    auto* days = program->top()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(days));
    QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(days);
    QCOMPARE(calendar->text(QAccessible::Name), QStringLiteral("Calendar"));
    const auto focused = [calendar] {
      QAccessibleInterface* day = calendar->focusChild();
      return day ? day->text(QAccessible::Name) : QString();
    };
    QCOMPARE(focused(), QStringLiteral("Monday, 17 March 2025"));
    QTest::keyClick(days, Qt::Key_Right);
    QCOMPARE(focused(), QStringLiteral("Tuesday, 18 March 2025"));
    // Days of the months around the one shown: 1 March 2025 is a Saturday, so the first row
    // starts with 23 February; the last row ends in April.
    QStringList names;
    for (int i = 0; i < calendar->childCount(); ++i) names << calendar->child(i)->text(QAccessible::Name);
    QVERIFY2(names.contains(QStringLiteral("Sunday, 23 February 2025")), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(QStringLiteral("Saturday, 1 March 2025")), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(QStringLiteral("Monday, 31 March 2025")), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(QStringLiteral("Tuesday, 1 April 2025")), qPrintable(names.join(u'|')));
    // The day the keyboard is on is the calendar's focused child, by the index Qt tells of it.
    const int at = calendar->indexOfChild(calendar->focusChild());
    QVERIFY(at >= 0);
    QVERIFY(calendar->child(at)->state().focused);
  }

  // The rentals report's date range by keys: Tab reaches the month controls and the days (read
  // as the calendar), Enter picks the start and the end, Ctrl+Enter takes the range.
  void rangeDialogByKeys() {
    RunningProgram* program = walker();
    QVERIFY(program);
    auto* report = static_cast<ReportsScreen*>(screens::reportsScreen());
    program->navigator().pushPage(report);
    QVERIFY(waitForTopLoaded(*program));
    auto* box = e2e::part<QAbstractButton>(report, "reportRangeBox");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(program->navigator().top()->kind() == ui::Route::Kind::Dialog);
    QWidget* dialog = program->navigator().top()->host();
    auto* days = dialog->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QCOMPARE(QAccessible::queryAccessibleInterface(days)->text(QAccessible::Name), QStringLiteral("Calendar"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(days));

    // Tab goes round the dialog's controls, the month controls among them.
    QSet<QString> reached;
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached << QApplication::focusWidget()->objectName();
    }
    for (const char* part : {"qt_calendar_prevmonth", "qt_calendar_nextmonth", "qt_calendar_monthbutton",
                             "qt_calendar_yearbutton", "qt_calendar_calendarview", "pickerOk"}) {
      QVERIFY2(reached.contains(QString::fromLatin1(part)), part);
    }
    test_support::saveScreenshot(&program->root(), QStringLiteral("a11y_range_month_focus"));

    // The days: the start, three days on the end, then Ctrl+Enter.
    days->setFocus(Qt::TabFocusReason);
    const QDate start = dialog->findChild<QCalendarWidget*>()->selectedDate();
    QTest::keyClick(days, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QTest::keyClick(days, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(program->navigator().depth(), 2);
    QTRY_COMPARE(report->range().end.date(), start.addDays(3));
    QCOMPARE(report->range().start.date(), start);
  }

  // A form's Tab order follows the page from top to bottom: its repeated lines (the purchase's
  // item lines, the rental's items) come where they stand, one after another, right after the
  // control above them and before "Add Item" and the form's save button.
  void linesFollowThePageInTabOrder_data() {
    QTest::addColumn<Opener>("open");  // shows the form with two lines; answers it
    QTest::addColumn<LinesOf>("linesOf");  // the lines, as shown
    QTest::addColumn<QString>("above");  // the control shown above the lines
    QTest::addColumn<QString>("save");
    QTest::newRow("purchase form") << Opener([](RunningProgram& p, auto&, auto&) -> QWidget* {
      auto* form = new PurchaseFormScreen();
      QSignalSpy loaded(form, &PurchaseFormScreen::refsLoaded);
      p.navigator().pushPage(form);
      if (!loaded.wait(test_support::ceilingMs())) return nullptr;
      auto* add = e2e::part<QAbstractButton>(form, "addItemButton");
      e2e::click(add);
      e2e::click(add);
      return form;
    }) << LinesOf([](QWidget* page) {
      QList<QWidget*> out;
      for (PurchaseLineBox* box : static_cast<PurchaseFormScreen*>(page)->lines()) out << box;
      return out;
    }) << QStringLiteral("invoiceField") << QStringLiteral("savePurchaseButton");
    QTest::newRow("rental form") << Opener([](RunningProgram& p, const FakeShop& shop, const FakeShop::Account& a) -> QWidget* {
      // Two lines brought from the point of sale.
      Json lines = Json::array();
      const Json items = shop.records(a.tenantId, "items");
      for (size_t i = 0; i < 2 && i < items.size(); ++i) lines.push_back(Json{{"item", items[i]}, {"qty", 1}, {"rate", 100.0}});
      auto* form = pushed<AddRentalScreen>(p, screens::addRentalScreen({std::nullopt, lines}));
      return form;
    }) << LinesOf([](QWidget* page) {
      QList<QWidget*> out;
      for (QFrame* row : page->findChildren<QFrame*>(QStringLiteral("itemRow"))) {
        if (row->isVisible()) out << row;
      }
      std::sort(out.begin(), out.end(), [page](QWidget* x, QWidget* y) { return x->mapTo(page, QPoint()).y() < y->mapTo(page, QPoint()).y(); });
      return out;
    }) << QStringLiteral("referencePhoneField") << QStringLiteral("submitButton");
  }

  void linesFollowThePageInTabOrder() {
    QFETCH(Opener, open);
    QFETCH(LinesOf, linesOf);
    QFETCH(QString, above);
    QFETCH(QString, save);
    RunningProgram* program = walker();
    QVERIFY(program);
    QWidget* form = open(*program, shop_, demo_);
    QVERIFY(form);
    QTRY_COMPARE(linesOf(form).size(), 2);
    const QList<QWidget*> lines = linesOf(form);
    QTRY_VERIFY(lines[0]->isVisible() && lines[1]->isVisible());
    auto* add = e2e::part<QAbstractButton>(form, "addItemButton");
    auto* start = e2e::part<QWidget>(form, above.toLatin1().constData());
    QVERIFY(start->isVisible());
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> order;
    for (int i = 0; i < 60; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      if (!f || order.contains(f)) break;
      order << f;
      if (f->objectName() == save) break;
    }
    const auto at = [&order](const QWidget* w) { return order.indexOf(const_cast<QWidget*>(w)); };
    const auto firstOf = [&order](const QWidget* box) {
      for (qsizetype i = 0; i < order.size(); ++i) {
        if (box->isAncestorOf(order[i])) return int(i);
      }
      return -1;
    };
    const auto lastOf = [&order](const QWidget* box) {
      int last = -1;
      for (qsizetype i = 0; i < order.size(); ++i) {
        if (box->isAncestorOf(order[i])) last = int(i);
      }
      return last;
    };
    QStringList walked;
    for (QWidget* w : std::as_const(order)) walked << QStringLiteral("%1 \"%2\"").arg(w->objectName(), QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name));
    const QByteArray seen = walked.join(QLatin1String(", ")).toUtf8();
    QVERIFY2(firstOf(lines[0]) == 0, "the first line does not follow the control above it: " + seen);
    QVERIFY2(lastOf(lines[0]) < firstOf(lines[1]), seen);
    QVERIFY2(lastOf(lines[1]) < at(add), seen);
    QVERIFY2(at(add) < at(e2e::part<QWidget>(form, save.toLatin1().constData())), seen);
  }

  void everyScreenNamesEveryControl_data() {
    QTest::addColumn<PageMaker>("make");
    screenRows([](const char* name, PageMaker make) { QTest::newRow(name) << make; });
  }

  // Each page shown over the dashboard frame with the demo shop's data: every control that can
  // be operated has a name, combo boxes the name of their field, and no two entries of a list
  // hold controls of the same name.
  void everyScreenNamesEveryControl() {
    QFETCH(PageMaker, make);
    RunningProgram* program = walker();
    QVERIFY(program);
    if (make) program->navigator().pushPage(make(shop_, demo_));
    settlePage();
    const QStringList problems = problemsOf(&program->root());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // Each module of the sidebar, and the settings hub, shown inside the dashboard frame: the same
  // rules as for the pages pushed over it.
  void everyModuleInTheFrameNamesEveryControl_data() {
    QTest::addColumn<int>("module");
    for (const Sidebar::MenuItem& item : Sidebar::menu()) QTest::newRow(qPrintable(item.label)) << item.index;
    QTest::newRow("Settings") << 99;
  }

  void everyModuleInTheFrameNamesEveryControl() {
    QFETCH(int, module);
    RunningProgram* program = walker();
    QVERIFY(program);
    DashboardScreen* dash = frameOf(*program);
    QVERIFY(dash);
    dash->onDesktopSidebarTap(module);
    QTRY_COMPARE(dash->state().selectedIndex, module);
    settlePage();
    QVERIFY(waitForTopLoaded(*program));
    const QStringList problems = problemsOf(&program->root());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // The buttons of a list's row say which record they act on ("Return #R-1001", "Delete
  // Purchase PUR-0012"), never "Edit" alone.
  void everyRowButtonNamesItsRecord_data() { everyScreenNamesEveryControl_data(); }

  void everyRowButtonNamesItsRecord() {
    QFETCH(PageMaker, make);
    RunningProgram* program = walker();
    QVERIFY(program);
    if (make) program->navigator().pushPage(make(shop_, demo_));
    QVERIFY(waitForTopLoaded(*program));
    const QStringList problems = rowButtonsWithoutRecord(&program->root());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // Controls once left to the mouse: Tab reaches each, and it shows when the keyboard is on it.
  void controlsTakeTheKeyboard_data() {
    QTest::addColumn<PageMaker>("make");
    QTest::addColumn<std::function<QWidget*(QWidget*)>>("find");
    using Find = std::function<QWidget*(QWidget*)>;
    const auto named = [](const char* name) { return Find([name](QWidget* w) { return w->findChild<QWidget*>(QLatin1String(name)); }); };
    const auto action = [](const char* name) { return Find([name](QWidget* w) { return fieldActionButton(w, QLatin1String(name)); }); };
    QTest::newRow("top bar menu") << PageMaker() << named("topBarMenu");
    QTest::newRow("scan CNIC") << PageMaker([](auto&, auto&) { return screens::addRentalScreen(); }) << action("cnicScan");
    QTest::newRow("pick a date") << PageMaker([](auto&, auto&) { return screens::addRentalScreen(); }) << action("startDateFieldPick");
    QTest::newRow("reset to defaults")
        << PageMaker([](auto&, auto&) { return settings_pages::formFields(QStringLiteral("loader_incomes"), QStringLiteral("Loader Income Fields")); })
        << named("resetButton");
    QTest::newRow("recycle bin tabs") << PageMaker([](auto&, auto&) { return screens::recycleBinScreen(); })
                                      << Find([](QWidget* w) -> QWidget* {
                                           auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("recycleTabs"));
                                           return tabs ? tabs->tabBar() : nullptr;
                                         });
  }

  void controlsTakeTheKeyboard() {
    QFETCH(PageMaker, make);
    QFETCH(std::function<QWidget*(QWidget*)>, find);
    RunningProgram* program = walker();
    QVERIFY(program);
    if (make) program->navigator().pushPage(make(shop_, demo_));
    QVERIFY(waitForTopLoaded(*program));
    QWidget* control = find(&program->root());
    QVERIFY(control);
    QTRY_VERIFY(control->isVisible());
    QVERIFY2(ui::canTakeFocus(control), "Tab passes it by");
    // Tab from the control before it lands on it.
    QWidget* before = control->previousInFocusChain();
    while (before != control && !ui::canTakeFocus(before)) before = before->previousInFocusChain();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control);
    QVERIFY2(showsFocus(&program->root(), control), "the keyboard on it does not show");
  }

  void everyOverlayNamesEveryControl_data() {
    QTest::addColumn<OverlayOpener>("open");
    overlayRows([](const char* name, OverlayOpener open) { QTest::newRow(name) << open; });
  }

  // Each sheet, dialog and menu (and the forms opened as a page by a call of their own) shown
  // over the frame: the same rules as for the pages.
  void everyOverlayNamesEveryControl() {
    QFETCH(OverlayOpener, open);
    RunningProgram* program = walker();
    QVERIFY(program);
    open(*program, shop_, demo_);
    QTRY_VERIFY(program->navigator().depth() == 2);
    settlePage();
    const QStringList problems = problemsOf(&program->root());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // Every sheet and dialog opens with the keyboard on its first field (its search, its amount, its
  // list), so that what is typed at once lands there; an overlay without a field (a confirmation,
  // a menu) keeps the keyboard inside itself, on something named: each row names where.
  void overlaysOpenOnTheirFirstField_data() {
    QTest::addColumn<OverlayOpener>("open");
    QTest::addColumn<QString>("field");  // what the keyboard is on, as read
    QTest::addColumn<QString>("typed");  // typed at once (empty: a list)
    QTest::addColumn<QString>("reads");  // what the field holds then
    struct First {
      const char* field;
      const char* typed;
      const char* reads;
    };
    const QHash<QByteArray, First> firsts{
        {"rental item sheet", {"Search items", "tent", "tent"}},
        {"receive payment sheet", {"Amount to Receive", "500", "500"}},
        {"return dialog", {"Manual Billing Days (optional)", "3", "3"}},
        {"due rentals sheet", {"Upcoming Returns", "", ""}},
        {"customer payment dialog", {"Amount", "700", "700"}},
        {"PIN dialog", {"PIN", "1234", "1234"}},
        {"savings entry sheet", {"Amount", "250", "250"}},
        {"support chat", {"Message", "hello", "hello"}},
        {"date picker", {"Calendar", "", ""}},
        {"date range picker", {"Calendar", "", ""}},
        {"time picker", {"Hour", "", ""}},
        {"help menu", {"Keyboard Shortcuts", "", ""}},  // its first entry
        // The forms opened as a page: on the page's heading, as every page.
        {"loader income sheet", {"New Loader Income", "", ""}},
        {"item form sheet", {"New Item", "", ""}},
        // Without a field: the overlay itself, read by its title, or its Cancel.
        {"delete sheet", {"Delete Rental?", "", ""}},
        {"shortcuts dialog", {"Keyboard Shortcuts", "", ""}},
        {"about dialog", {"Kestrelle", "", ""}},
        {"update dialog", {"Update Available", "", ""}},
        {"share dialog", {"Invoice", "", ""}},
        {"confirm dialog", {"Cancel", "", ""}},
    };
    overlayRows([&](const char* name, OverlayOpener open) {
      QVERIFY2(firsts.contains(name), name);
      const First f = firsts.value(name);
      QTest::newRow(name) << open << QString::fromUtf8(f.field) << QString::fromUtf8(f.typed) << QString::fromUtf8(f.reads);
    });
  }

  void overlaysOpenOnTheirFirstField() {
    QFETCH(OverlayOpener, open);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, reads);
    RunningProgram* program = walker();
    QVERIFY(program);
    open(*program, shop_, demo_);
    QTRY_VERIFY(program->navigator().depth() == 2);
    QWidget* overlay = program->navigator().top()->host();
    // Typed as soon as the overlay is there, while it still slides in.
    if (!typed.isEmpty()) {
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &program->root();
      QTest::keyClicks(target, typed);
    }
    QVERIFY(test_support::waitForAnimations(&program->root()));
    QWidget* f = QApplication::focusWidget();
    const QString where = f ? describeWidget(f) : QStringLiteral("nothing");
    QVERIFY2(f && overlay->isAncestorOf(f), qPrintable(QStringLiteral("the keyboard is on ") + where));
    QVERIFY2(focusProblem(overlay).isEmpty(), qPrintable(focusProblem(overlay)));
    QVERIFY2(focusName() == field, qPrintable(QStringLiteral("the keyboard is on \"%1\": %2").arg(focusName(), where)));
    if (auto* line = qobject_cast<QLineEdit*>(f)) QCOMPARE(line->text(), reads);
    if (auto* text = qobject_cast<QPlainTextEdit*>(f)) QCOMPARE(text->toPlainText(), reads);
  }

  // Every page, however it is opened (pushed by the page it comes from, or by a shortcut), puts
  // the keyboard on its heading, so that a screen reader says which page opened: never on its
  // "Back" or another control.
  void everyPageOpensOnItsHeading_data() {
    QTest::addColumn<PageMaker>("make");
    QTest::addColumn<int>("key");  // with Ctrl, where no page is made
    screenRows([](const char* name, PageMaker make) {
      if (make) QTest::newRow(name) << make << 0;  // the frame itself has no maker: its modules are read by its title
    });
    const struct {
      Qt::Key key;
      const char* name;
    } shortcuts[] = {{Qt::Key_Q, "Ctrl+Q"}, {Qt::Key_R, "Ctrl+R"}, {Qt::Key_I, "Ctrl+I"}, {Qt::Key_U, "Ctrl+U"},
                     {Qt::Key_P, "Ctrl+P"}, {Qt::Key_S, "Ctrl+S"}, {Qt::Key_Comma, "Ctrl+,"}, {Qt::Key_N, "Ctrl+N"}};
    for (const auto& k : shortcuts) QTest::newRow(qPrintable(QStringLiteral("shortcut ") + QLatin1String(k.name))) << PageMaker() << int(k.key);
  }

  void everyPageOpensOnItsHeading() {
    QFETCH(PageMaker, make);
    QFETCH(int, key);
    RunningProgram* program = walker();
    QVERIFY(program);
    if (make) {
      program->navigator().pushPage(make(shop_, demo_));
    } else {
      program->press(Qt::Key(key), Qt::ControlModifier);
    }
    QTRY_COMPARE(program->navigator().depth(), 2);
    QVERIFY(waitForTopLoaded(*program));
    QWidget* page = program->top();
    const auto focusRole = [] {
      QAccessibleInterface* n = QApplication::focusWidget() ? QAccessible::queryAccessibleInterface(QApplication::focusWidget()) : nullptr;
      return n ? n->role() : QAccessible::NoRole;
    };
    QTRY_VERIFY2(focusRole() == QAccessible::Heading && page->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QStringLiteral("the keyboard is on \"%1\": %2")
                                .arg(focusName(), QApplication::focusWidget() ? describeWidget(QApplication::focusWidget()) : QString())));
    QVERIFY(focusProblem(page).isEmpty());
  }

  // At the program's first start (the real window, shown once start-up has made the page) the
  // sign-in page has the cursor in the e-mail field.
  void signInPageHasTheCursorAtFirstStart() {
    auto previous = WindowController::install(createWidgetWindowController());
    {
      RunningProgram program;
      QVERIFY(program.started());
      LoginScreen* login = program.waitForTop<LoginScreen>();
      QVERIFY(login);
      QTRY_VERIFY(program.root().isVisible());
      auto* email = e2e::part<QLineEdit>(login, "loginEmail");
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(email));
    }
    WindowController::install(std::move(previous));
  }

  // The title bar's buttons are in the window's Tab order. Enter on Help opens a menu read as a
  // menu named "Help" whose entries are menu items; the arrow keys go through them and Enter
  // chooses one. About opens by keys too.
  void titleBarAndHelpMenuByKeys() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    auto* search = program.root().findChild<QLineEdit*>(QStringLiteral("topBarSearch"));
    QVERIFY(search);
    search->setFocus(Qt::TabFocusReason);
    QSet<QString> reached;
    for (int i = 0; i < 400 && !reached.contains(QStringLiteral("closeButton")); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (QWidget* f = QApplication::focusWidget()) reached << f->objectName();
    }
    for (const char* name : {"shortcutsButton", "helpButton", "aboutButton", "minimizeButton", "maximizeButton", "closeButton"}) {
      QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
    }

    auto* help = e2e::part<QAbstractButton>(&program.root(), "helpButton");
    help->setFocus(Qt::TabFocusReason);
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_title_bar_focus"));
    QTest::keyClick(help, Qt::Key_Return);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Menu);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(program.navigator().top()->host());
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QCOMPARE(menu->text(QAccessible::Name), QStringLiteral("Help"));
    const auto focused = [] { return QAccessible::queryAccessibleInterface(QApplication::focusWidget()); };
    QTRY_VERIFY(focused() && focused()->role() == QAccessible::MenuItem);
    QCOMPARE(focused()->text(QAccessible::Name), QStringLiteral("Keyboard Shortcuts"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused()->text(QAccessible::Name), QStringLiteral("Documentation"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focused()->text(QAccessible::Name), QStringLiteral("Keyboard Shortcuts"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Dialog);
    QVERIFY(QAccessible::queryAccessibleInterface(program.navigator().top()->host())
                ->text(QAccessible::Name)
                .contains(QStringLiteral("Keyboard Shortcuts")));
    program.press(Qt::Key_Escape);
    QTRY_COMPARE(program.navigator().depth(), 1);

    auto* about = e2e::part<QAbstractButton>(&program.root(), "aboutButton");
    about->setFocus(Qt::TabFocusReason);
    QTest::keyClick(about, Qt::Key_Space);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Dialog);
    QVERIFY(program.navigator().top()->content()->objectName() == QStringLiteral("aboutDialog"));
    program.press(Qt::Key_Escape);
    QTRY_COMPARE(program.navigator().depth(), 1);
  }

  // Tab onto a row's button of the rentals list moves assistive technology's focus onto that
  // button (named with its rental), Shift+Tab back onto the row; the lists carry names.
  void rentalRowButtonsReportTheirFocus() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    // The dashboard's lists are there once its first load has ended, which a busy machine delays.
    QTRY_VERIFY(nodeNamed(&program.root(), QStringLiteral("Recent Rentals"), {QAccessible::List}));
    QTRY_VERIFY(nodeNamed(&program.root(), QStringLiteral("Due Soon"), {QAccessible::List}));
    program.press(Qt::Key_R, Qt::ControlModifier);
    RentalsScreen* list = program.waitForTop<RentalsScreen>();
    QVERIFY(list);
    QTRY_VERIFY(!list->isLoading() && list->listModel()->rowCount() > 0);
    settlePage();
    rentals_table::RentalsTableView* table = list->table();
    QAccessibleInterface* tableNode = QAccessible::queryAccessibleInterface(table);
    QCOMPARE(tableNode->text(QAccessible::Name), QStringLiteral("Rentals"));
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(0, 0));
    QAccessibleInterface* row = tableNode->child(0);
    QAccessibleInterface* view = row->child(0);
    QCOMPARE(view->text(QAccessible::Name), QStringLiteral("View ") + table->textsAt(0).numberText);
    QVERIFY(row->state().focused && !view->state().focused);
    QTest::keyClick(table, Qt::Key_Tab);
    QVERIFY(view->state().focused);
    QVERIFY(!row->state().focused);
    QTest::keyClick(table, Qt::Key_Backtab);
    QVERIFY(row->state().focused && !view->state().focused);
  }

  // The rentals report's date range by keys alone: the arrows move over the days, Enter picks
  // the start, Space the end, and OK takes the range.
  void dateRangeByKeys() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    auto* report = pushed<ReportsScreen>(program, screens::reportsScreen());
    QVERIFY(report);
    spawn(report->pickDateRange());
    QTRY_VERIFY(program.navigator().top()->name() == QStringLiteral("date_range_picker"));
    auto* cal = program.top()->findChild<QCalendarWidget*>(QStringLiteral("pickerCalendar"));
    QVERIFY(cal);
    QTRY_VERIFY(cal->isAncestorOf(QApplication::focusWidget()));
    const QDate first = cal->selectedDate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(program.navigator().top()->name(), QStringLiteral("date_range_picker"));  // the start only
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    auto* ok = e2e::part<QAbstractButton>(program.top(), "pickerOk");
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
    QTRY_COMPARE(program.navigator().depth(), 2);
    QTRY_COMPARE(report->range().start.toTimeZone(QTimeZone::systemTimeZone()).date(), first.addDays(-2));
    QCOMPARE(report->range().end.toTimeZone(QTimeZone::systemTimeZone()).date(), first.addDays(-1));
  }

  // Esc leaves and Ctrl+Enter saves every form and settings page: Ctrl+Enter presses the form's
  // own save button (the one button that answers it), Esc closes the page.
  void everyFormAnswersEscAndCtrlEnter() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    const Json partners = shop_.records(demo_.tenantId, "partners");
    const long long partnerId = json_read::readId(partners.front(), "id").value_or(0);
    const QList<QPair<const char*, std::function<QWidget*()>>> forms = {
        {"rental", [] { return screens::addRentalScreen(); }},
        {"customer", [] { return screens::customerFormScreen(); }},
        {"item", [] { return new ItemFormScreen(); }},
        {"category", [] { return new ItemCategoryFormScreen(); }},
        {"supplier", [] { return new SupplierFormScreen(); }},
        {"purchase", [] { return new PurchaseFormScreen(); }},
        {"partner", [] { return new PartnerFormScreen(); }},
        {"capital", [&] { return new CapitalTransactionFormScreen(RecordSet::fromJson(partners, partners::partnerFields()), partnerId); }},
        {"partner payment", [] { return new PartnerPaymentFormScreen(); }},
        {"loader income", [] { return new LoaderIncomeFormScreen(); }},
        {"profit split", [] { return new DailyProfitSplitFormScreen(); }},
        {"team member", [] { return new UserFormScreen(); }},
        {"maintenance log", [] { return new MaintenanceLogFormScreen(); }},
        {"stock transfer", [] { return new StockTransferFormScreen(); }},
        {"business profile", [] { return settings_pages::businessProfile(); }},
        {"print settings", [] { return settings_pages::printSettings(); }},
        {"security and PIN", [] { return settings_pages::passwordSettings(); }},
        {"rental form fields", [] { return settings_pages::rentalFormFields(); }},
        {"sidebar modules", [] { return settings_pages::sidebarSettings(); }},
        {"theme", [] { return settings_pages::themePicker(); }},
    };
    for (const auto& [name, make] : forms) {
      const QByteArray what(name);
      // Esc leaves the form.
      program.navigator().pushPage(make());
      QTRY_COMPARE(program.navigator().depth(), 2);
      settlePage();
      program.press(Qt::Key_Escape);
      QTRY_VERIFY2(program.navigator().depth() == 1, what.constData());
      if (what == "theme") continue;  // nothing to save: a choice applies at once
      // Ctrl+Enter presses its save button, once, and no other.
      QWidget* page = make();
      program.navigator().pushPage(page);
      QTRY_COMPARE(program.navigator().depth(), 2);
      settlePage();
      QList<QAbstractButton*> buttons = page->findChildren<QAbstractButton*>();
      QList<QAbstractButton*> pressed;
      for (QAbstractButton* b : buttons) {
        QObject::connect(b, &QAbstractButton::clicked, page, [&pressed, b] { pressed << b; });
      }
      pressSave(program);
      QTRY_VERIFY2(!pressed.isEmpty(), what.constData());
      QCOMPARE(pressed.size(), 1);
      const QString label = pressed.first()->accessibleName().isEmpty() ? pressed.first()->text() : pressed.first()->accessibleName();
      QVERIFY2(!label.contains(QStringLiteral("Cancel")) && !label.contains(QStringLiteral("Back")),
               qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), label)));
      program.navigator().popUntilFirst();
      QTRY_COMPARE(program.navigator().depth(), 1);
      e2e::waitForSyncToSettle();
    }
  }

  // A modal dialog or sheet covers the page's floating buttons (the savings "+" and the support
  // chat button): neither is under the pointer in the barrier, and neither is in the tree.
  void floatingButtonsLieUnderTheBarrier() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    const auto coveredBy = [&program](QWidget* button) {
      QVERIFY(button && button->isVisible());
      const QPoint centre = button->mapTo(&program.root(), button->rect().center());
      QWidget* hit = program.root().childAt(centre);
      QVERIFY2(hit && hit != button && !button->isAncestorOf(hit),
               qPrintable(QStringLiteral("%1 is above the dialog").arg(button->objectName())));
      QVERIFY(program.navigator().top()->host()->isAncestorOf(hit) || program.navigator().top()->host() == hit);
      QVERIFY(!treeReaches(&program.root(), button));
    };
    auto* support = program.root().findChild<QAbstractButton*>(QStringLiteral("supportChatButton"));
    spawn(ui::showConfirmDialog(program.top(), {.title = QStringLiteral("Delete Item"), .text = QStringLiteral("Delete it?")}));
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Dialog);
    QVERIFY(test_support::waitForAnimations(&program.root()));
    coveredBy(support);
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_dialog_over_support_button"));
    program.navigator().dismissTop();
    QTRY_COMPARE(program.navigator().depth(), 1);
    // The chat it opens, a sheet, covers it too.
    e2e::click(support);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Sheet);
    QVERIFY(test_support::waitForAnimations(&program.root()));
    coveredBy(support);
    program.navigator().popUntilFirst();
    QTRY_COMPARE(program.navigator().depth(), 1);

    auto* savings = pushed<SavingsAccountScreen>(program, screens::savingsAccountScreen());
    QVERIFY(savings);
    auto* add = savings->findChild<QAbstractButton*>(QStringLiteral("savingsAdd"));
    spawn(ui::showConfirmDialog(program.top(), {.title = QStringLiteral("Delete Entry"), .text = QStringLiteral("Delete it?")}));
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Dialog);
    QVERIFY(test_support::waitForAnimations(&program.root()));
    coveredBy(add);
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_dialog_over_savings_add"));
    program.navigator().dismissTop();
    QTRY_COMPARE(program.navigator().depth(), 2);
    e2e::click(add);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Sheet);
    QVERIFY(test_support::waitForAnimations(&program.root()));
    coveredBy(add);
  }

  // The names of the card pages' controls carry the record: the pages built from the demo shop
  // offer "Edit <name>" and the like for their first records.
  void cardControlsNameTheirRecord_data() {
    QTest::addColumn<PageMaker>("make");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("locations") << PageMaker([](auto&, auto&) { return screens::locationsScreen(); })
                               << QStringList{"Edit Warehouse", "Delete Warehouse"};
    QTest::newRow("categories") << PageMaker([](auto&, auto&) { return screens::itemCategoriesScreen(); })
                                << QStringList{"Edit Event Gear", "Delete Event Gear"};
    QTest::newRow("partners") << PageMaker([](auto&, auto&) { return screens::partnersScreen(); })
                              << QStringList{"Capital Imran Qureshi", "Edit Imran Qureshi", "Delete Imran Qureshi"};
    QTest::newRow("recycle bin") << PageMaker([](auto&, auto&) { return screens::recycleBinScreen(); })
                                 << QStringList{"Restore Tile Cutter", "Delete Forever Tile Cutter"};
    QTest::newRow("team members") << PageMaker([](auto&, auto&) { return screens::usersScreen(); })
                                  << QStringList{"Edit Demo Owner"};
    QTest::newRow("settings list") << PageMaker([](auto&, auto&) { return settings_pages::rentalFormFields(); })
                                   << QStringList{"Label: Billing Name", "Shown: Billing Name", "Required: Billing Name"};
  }

  void cardControlsNameTheirRecord() {
    QFETCH(PageMaker, make);
    QFETCH(QStringList, names);
    RunningProgram* program = walker();
    QVERIFY(program);
    program->navigator().pushPage(make(shop_, demo_));
    settlePage();
    for (const QString& name : names) {
      QVERIFY2(nodeNamed(&program->root(), name,
                         {QAccessible::PushButton, QAccessible::CheckBox, QAccessible::EditableText}),
               qPrintable(name));
    }
  }

  void checkablesFollowTheToggleAction_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Follows>("follows");
    const auto row = [](const char* name, Opener open, const QString& control, Follows follows) {
      QTest::newRow(name) << open << control << follows;
    };
    // One-of choices saved with the form.
    row("capital type",
        [](RunningProgram& p, const FakeShop& s, const FakeShop::Account& a) -> QWidget* {
          const Json partners = s.records(a.tenantId, "partners");
          return pushed<CapitalTransactionFormScreen>(
              p, new CapitalTransactionFormScreen(RecordSet::fromJson(partners, partners::partnerFields()),
                                                  json_read::readId(partners.front(), "id").value_or(0)));
        },
        QStringLiteral("Additional Investment"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget* page, bool) {
          typeField(page, "capitalAmountField", QStringLiteral("5000"));
          pressSave(p);
          const Json body = sentBody(server, "POST", "/capital-transactions");
          return differs(QStringLiteral("type"), json_read::textOf(body, "type"), QStringLiteral("additional_investment"));
        });
    row("savings type",
        [](RunningProgram& p, auto&, auto&) -> QWidget* {
          auto* page = pushed<SavingsAccountScreen>(p, screens::savingsAccountScreen());
          spawn(showSavingsEntrySheet(page));
          (void)QTest::qWaitFor([&p] { return p.navigator().top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs());
          (void)test_support::waitForAnimations(&p.root());
          return p.top();
        },
        QStringLiteral("Withdraw"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget* sheet, bool) {
          typeField(sheet, "savingsAmount", QStringLiteral("700"));
          pressSave(p);
          const Json body = sentBody(server, "POST", "/savings-account");
          return differs(QStringLiteral("type"), json_read::textOf(body, "type"), QStringLiteral("withdrawal"));
        });
    row("printer type",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<PrintSettingsScreen>(p, settings_pages::printSettings()); },
        QStringLiteral("A4"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget*, bool) {
          pressSave(p);
          const Json body = sentBody(server, "POST", "/settings/print-settings");
          return differs(QStringLiteral("printer_type"), json_read::textOf(body, "printer_type"), QStringLiteral("a4"));
        });
    // Switches saved with the form.
    row("print switch",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<PrintSettingsScreen>(p, settings_pages::printSettings()); },
        QStringLiteral("Show Logo"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget*, bool checked) {
          pressSave(p);
          const Json body = sentBody(server, "POST", "/settings/print-settings");
          return differs(QStringLiteral("show_logo_on_receipt"), json_read::isTrueOrOne(json_read::member(body, "show_logo_on_receipt")), checked);
        });
    row("PIN protection",
        [](RunningProgram& p, auto&, auto&) -> QWidget* {
          return pushed<PasswordSettingsScreen>(p, settings_pages::passwordSettings());
        },
        QStringLiteral("Edit Rental"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget*, bool checked) {
          pressSave(p);
          const Json body = sentBody(server, "POST", "/settings/password-settings");
          return differs(QStringLiteral("require_password_for_edit"),
                         json_read::isTrueOrOne(json_read::member(body, "require_password_for_edit")), checked);
        });
    row("form field shown",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<SettingsListScreen>(p, settings_pages::rentalFormFields()); },
        QStringLiteral("Shown: CNIC Number"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget*, bool checked) {
          pressSave(p);
          const Json body = sentBody(server, "POST", "/settings/rental-form-fields");
          for (const Json& f : json_read::member(body, "fields")) {
            if (json_read::textOf(f, "key") == QLatin1String("cnic_number")) {
              return differs(QStringLiteral("show"), json_read::isTrueOrOne(json_read::member(f, "show")), checked);
            }
          }
          return QStringLiteral("cnic_number was not sent");
        });
    row("loader partner sharing",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<LoaderIncomeFormScreen>(p, new LoaderIncomeFormScreen()); },
        QStringLiteral("Partner Sharing"),
        [](RunningProgram& p, test_support::FakeShopServer& server, QWidget* page, bool checked) {
          typeField(page, "loaderTotalIncome", QStringLiteral("9000"));
          pressSave(p);
          const Json body = sentBody(server, "POST", "/loader-incomes");
          return differs(QStringLiteral("has_partner_sharing"),
                         json_read::isTrueOrOne(json_read::member(body, "has_partner_sharing")), checked);
        });
    row("rental first day free",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<AddRentalScreen>(p, screens::addRentalScreen()); },
        QStringLiteral("First Day Free"),
        [](RunningProgram&, test_support::FakeShopServer&, QWidget* page, bool checked) {
          return differs(QStringLiteral("first day free"), static_cast<AddRentalScreen*>(page)->isFirstDayFree(), checked);
        });
    // Filters: the page shows what the checked chip says.
    row("items filter",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<ItemsScreen>(p, screens::itemsScreen()); },
        QStringLiteral("Out of Stock"),
        [](RunningProgram&, test_support::FakeShopServer&, QWidget* page, bool) {
          return differs(QStringLiteral("filter"), static_cast<ItemsScreen*>(page)->statusFilter(), QStringLiteral("out"));
        });
    row("rentals filter",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<RentalsScreen>(p, screens::rentalsScreen()); },
        QStringLiteral("Open"),
        [](RunningProgram&, test_support::FakeShopServer&, QWidget* page, bool) {
          return differs(QStringLiteral("filter"), static_cast<RentalsScreen*>(page)->filter().status, QStringLiteral("open"));
        });
    row("report filter",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<ReportsScreen>(p, screens::reportsScreen()); },
        QStringLiteral("Open"),
        [](RunningProgram&, test_support::FakeShopServer&, QWidget* page, bool) {
          return differs(QStringLiteral("filter"), int(static_cast<ReportsScreen*>(page)->statusFilter()),
                         int(rentals_report::StatusFilter::Open));
        });
    row("customers filter",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<CustomersScreen>(p, screens::customersScreen()); },
        QStringLiteral("Walk-in"),
        [](RunningProgram&, test_support::FakeShopServer&, QWidget* page, bool) {
          // No customer of the demo shop is a walk-in: the filter leaves no card.
          return differs(QStringLiteral("cards shown"), int(static_cast<CustomersScreen*>(page)->shownCustomers().size()), 0);
        });
    row("theme",
        [](RunningProgram& p, auto&, auto&) -> QWidget* { return pushed<ThemePickerScreen>(p, settings_pages::themePicker()); },
        QStringLiteral("Rose"),
        [](RunningProgram&, test_support::FakeShopServer&, QWidget*, bool) {
          // The comparison below names the theme when it never came.
          (void)QTest::qWaitFor([] { return ThemeService::current().value().key == QLatin1String("rose"); }, test_support::ceilingMs());
          const QString key = ThemeService::current().value().key;
          spawn(ThemeService::setTheme(AppTheme::byKey(QStringLiteral("indigo"))));
          return differs(QStringLiteral("theme"), key, QStringLiteral("rose"));
        });
  }

  // Each checkable control driven as a screen reader drives it, through the Toggle action: it
  // reads the new state, a one-of choice has exactly one checked, and what the page saves (the
  // request it sends) or filters by follows what was announced.
  void checkablesFollowTheToggleAction() {
    QFETCH(Opener, open);
    QFETCH(QString, control);
    QFETCH(Follows, follows);
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    QWidget* page = open(program, shop_, demo_);
    QVERIFY(page);
    const QList<QAccessible::Role> checkable{QAccessible::CheckBox, QAccessible::RadioButton};
    QAccessibleInterface* node = nodeNamed(&program.root(), control, checkable);
    QVERIFY2(node, qPrintable(QStringLiteral("no check box or radio button named %1").arg(control)));
    QAccessibleActionInterface* actions = node->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    const bool before = node->state().checked;
    if (node->role() == QAccessible::RadioButton) QVERIFY2(!before, "the choice to make is already made");
    server_.clearRequests();
    actions->doAction(QAccessibleActionInterface::toggleAction());
    test_support::settle();
    node = nodeNamed(&program.root(), control, checkable);
    QVERIFY(node);
    const bool checked = node->state().checked;
    QCOMPARE(checked, !before);
    if (node->role() == QAccessible::RadioButton) {
      QAccessibleInterface* group = node->parent();
      int on = 0;
      for (int i = 0; group && i < group->childCount(); ++i) {
        QAccessibleInterface* c = group->child(i);
        if (c && c->role() == QAccessible::RadioButton && c->state().checked) ++on;
      }
      QCOMPARE(on, 1);
    }
    const QString problem = follows(program, server_, page, checked);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  void overlayHidesThePageBehind_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("shortcuts dialog (F1)") << 0;
    QTest::newRow("dialog") << 1;
    QTest::newRow("sheet") << 2;
  }

  // An open overlay is read as a dialog with its title; Tab goes round its own controls, and the
  // tree no longer lists the page behind it.
  void overlayHidesThePageBehind() {
    QFETCH(int, kind);
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    settlePage();
    QVERIFY(treeReaches(&program.root(), dash));

    QString title;
    if (kind == 0) {
      program.press(Qt::Key_F1);
      title = QStringLiteral("Keyboard Shortcuts");
    } else {
      auto* content = new QWidget();
      auto* heading = new QLabel(QStringLiteral("Delete Rental"), content);
      heading->move(10, 10);
      auto* ok = new QPushButton(QStringLiteral("OK"), content);
      ok->move(10, 40);
      content->resize(300, 120);
      if (kind == 1) {
        program.navigator().showDialog(content);
      } else {
        program.navigator().showSheet(content);
      }
      title = QStringLiteral("Delete Rental");
    }
    QTRY_VERIFY(program.navigator().top()->kind() != ui::Route::Kind::Page);
    QVERIFY(test_support::waitForAnimations(&program.root()));
    QWidget* host = program.navigator().top()->host();

    QAccessibleInterface* overlay = QAccessible::queryAccessibleInterface(host);
    QCOMPARE(overlay->role(), QAccessible::Dialog);
    QVERIFY2(overlay->text(QAccessible::Name).contains(title), qPrintable(overlay->text(QAccessible::Name)));
    QVERIFY(treeReaches(&program.root(), host));
    QVERIFY(!treeReaches(&program.root(), dash));
    const QStringList nameless = namelessControls(&program.root());
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));

    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host, Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      QVERIFY2(f && (f == host || host->isAncestorOf(f)),
               qPrintable(QStringLiteral("Tab reached %1").arg(f ? f->objectName() : QStringLiteral("nothing"))));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Page);
    QVERIFY(treeReaches(&program.root(), dash));
  }
};

SHOP_TEST_MAIN(AccessibilityTest)
#include "tst_a11y.moc"
