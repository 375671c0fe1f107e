#pragma once
// How assistive technology reads Qt's own widgets where Qt's reading falls short, installed once
// (the navigator installs it):
// - a combo box is named by its field (its accessible name, else the label whose buddy it is)
//   followed by the chosen entry ("Paper Size: 80mm"), which is also its value; Qt on Linux names
//   it by the chosen entry alone, so that every drop-down read as "80mm" or "Main Store" with
//   nothing to say what it sets, and a name without the entry leaves a screen reader nothing to
//   say of the choice (AT-SPI carries no value text for a drop-down);
// - the days of a calendar are read as whole dates ("Monday, 17 March 2025"), not as "17";
// - a page's title (ui/page_focus.h) is a heading;
// - scroll areas, item lists, menus and tab bars answer every index they are asked, stale or
//   out of range, with something safe (ui/accessible_views.h).
namespace ui {

void installAccessibleWidgets();

}  // namespace ui
