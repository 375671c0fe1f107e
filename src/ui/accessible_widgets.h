#pragma once
// How assistive technology reads Qt's own widgets where Qt's reading falls short, installed once
// (the navigator installs it):
// - a combo box is named by its field (its accessible name, else the label whose buddy it is),
//   with the chosen entry as its value; Qt on Linux names it by the chosen entry, so that every
//   drop-down read as "80mm" or "Main Store" with nothing to say what it sets;
// - a page's title (ui/page_focus.h) is a heading.
namespace ui {

void installAccessibleWidgets();

}  // namespace ui
