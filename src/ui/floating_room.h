#pragma once
// Floating buttons stand in a page's bottom-right corner, one above the other: the page's own
// ("New Asset", "New Entry", ...) kEdge pixels from the corner and, while the page shows inside
// the dashboard frame, the frame's support chat button kGap pixels above it (in the corner itself
// when the page has none). A list that runs under that corner leaves room below its last row for
// the whole stack, so that scrolled to its end none of its rows, amounts or actions lies under a
// floating button, whatever the window's size:
//
//   ui::floating::keepListClear(list_, newButton_);   // a ui::ListView or a QScrollArea
//
// The room is worked out again whenever the list is shown (inside the frame or over it) and
// whenever the page's button is shown, hidden or resized.
class QAbstractScrollArea;
class QWidget;

namespace ui::floating {

// A floating button's distance from the page's bottom and right edges.
constexpr int kEdge = 24;
// The space between two floating buttons stacked in one corner.
constexpr int kGap = 12;
// The support chat button's circle (the frame's floating button).
constexpr int kChatButton = 60;
// The space between a list's last row and the highest floating button, scrolled to the end.
constexpr int kClearance = 16;

// The room below a list's last row: from the page's bottom edge to the top of the highest button
// of the stack, and kClearance above it. `pageButtonHeight` 0: the page has no floating button.
int roomBelow(int pageButtonHeight, bool underChatButton);

// Whether `widget` shows inside the dashboard frame, under its support chat button (rather than
// on a page pushed over the frame, or alone).
bool underChatButton(const QWidget* widget);

// Keeps room below the last row of `list` (a ui::ListView, or a QScrollArea whose widget has a
// layout: the room becomes the layout's bottom margin when that is smaller) for the stack over
// its page's corner: `pageButton` (optional) and the chat button when the list is under it.
void keepListClear(QAbstractScrollArea* list, QWidget* pageButton = nullptr);

// The room `list` keeps now (0 when keepListClear was not called for it).
int roomOf(const QAbstractScrollArea* list);

}  // namespace ui::floating
