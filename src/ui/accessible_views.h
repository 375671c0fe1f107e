#pragma once
// How assistive technology reads the program's scroll areas, item lists, menus and tab bars.
//
// A screen reader's client asks over the accessibility bus one question at a time while the
// program goes on: it counts a node's children, rows or columns, and asks for one of them later,
// with an index that was right when it counted and may be past the end now (the page changed, a
// scroll bar went, a list was read again and is shorter). Qt 6.4's own interfaces for these
// widgets take such an index on trust:
// - a scroll area (QScrollArea and every QAbstractScrollArea that is no list or text field)
//   answers child(i) from its list of shown parts (viewport, shown scroll bars, corner) with no
//   bounds check, so a stale index reads past that list;
// - a list, table or tree view answers cellAt(row, column) with nothing for a cell past the end,
//   which Qt's AT-SPI bridge uses without a check (GetRowExtentAt, GetColumnExtentAt, IsSelected,
//   GetRowColumnExtentsAtIndex);
// - a menu answers child(-1) from its list of actions unchecked; a tab bar makes a tab for any
//   index below zero.
// The program gives these widgets interfaces of its own, registered by the class names Qt would
// give its own to (so the program's other interfaces, for its own classes, still come first),
// which check every index, row, column and offset and answer "nothing" for what is out of range;
// a table's cell out of range is an empty cell that the bridge can read safely (no row, no
// extent, not selected). The navigator installs them once with the program's other
// accessibility (ui/accessible_widgets.h).
namespace ui {

void installAccessibleViews();

}  // namespace ui
