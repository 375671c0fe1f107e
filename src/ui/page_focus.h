#pragma once
// Where the keyboard goes when a page comes on screen, so that a screen reader says where the
// user is instead of nothing until the first Tab.
//
//   ui::markPageHeading(title);                              // read as a heading, by its text
//   ui::markPageHeading(label, "Settings: Print Settings");  // ... by a name of its own
//   ui::focusPage(page);   // its heading (the first shown), else its first control
//   ui::firstControl(page);  // the first control Tab reaches inside the page
//
// The navigator focuses every page it shows, unless the page leads the keyboard itself (a focus
// proxy, as the sign-in page's e-mail field), and every dialog and sheet on its first field (its
// search, its amount, its list), so that what is typed at once lands there; when a dialog, sheet or page above closes, the
// control that opened it takes the keyboard again, or the page's first control when that
// control is gone. A heading takes the keyboard without being a stop of Tab: Tab goes on from
// it to the next control.
#include <QLabel>
#include <QString>

class QWidget;

namespace ui {

// Marks `heading` (a label) as its page's title: assistive technology reads it as a heading,
// named `name` when one is given, else by its text. A plain QLabel is read by Qt's own reading
// (static text): a page's title is a PageHeading, or a label class of its own.
void markPageHeading(QWidget* heading, const QString& name = {});
bool isPageHeading(const QWidget* widget);

// A label that is its page's title (marked as such), plain text.
class PageHeading : public QLabel {
  Q_OBJECT
public:
  explicit PageHeading(const QString& text = {}, QWidget* parent = nullptr);
};

// Moves `part` with everything inside it to just after `after` (and everything inside that) in
// the order Tab walks: a widget made later than the rest of its page is otherwise reached last.
void placeInTabOrder(QWidget* part, QWidget* after);

// Whether Tab can put the keyboard on `widget`: shown, enabled, with a size, taking Tab.
bool canTakeFocus(const QWidget* widget);

// The first shown heading inside `page`, in the order Tab walks; null when there is none.
QWidget* pageHeading(QWidget* page);
// The first control inside `page` that Tab reaches; null when there is none.
QWidget* firstControl(QWidget* page);

// Puts the keyboard on the page's heading, else on its first control; false when the page has
// neither (nothing changes then).
bool focusPage(QWidget* page);

// The first field inside `overlay` (a dialog or sheet) in the order Tab walks: the first control
// that takes what is typed or the arrow keys (a text or number field, a drop-down, a list) and
// that Tab can reach. Null when it has none (a confirmation: only buttons).
QWidget* firstField(QWidget* overlay);

// The program's rule for panes, installed once for the whole program (the navigator does it):
// a scroll area (QScrollArea, the pane a page's parts scroll in) is no stop of Tab, which a
// screen reader would read as nothing; Tab goes on to the controls inside it, and it scrolls to
// show the one that has the keyboard. A scroll area named for what it holds (a dialog's long
// text, which only its own keys scroll) keeps the keyboard.
void installPaneRule();

}  // namespace ui
