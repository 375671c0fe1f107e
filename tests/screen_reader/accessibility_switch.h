#pragma once
// Turns the process's accessibility on or off, as a screen reader's bridge does when assistive
// technology connects: while it is on, Qt and the program send their accessibility events
// (QAccessible::isActive()). Answers whether the switch took.
namespace screen_reader {
bool setAccessibilityActive(bool on);
}
