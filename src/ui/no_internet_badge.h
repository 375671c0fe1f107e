#pragma once
// The red "No Internet" badge that the REST client shows when a request cannot reach the
// server: 70 pixels below the top of the page area and 20 from its right edge, above every
// page and dialog, for 2200 milliseconds. Each call shows a badge of its own; badges shown
// together lie on top of each other at the same place.
//
// The program calls the global showNoInternetBadge() (ui/app_keys.h), which finds the
// application-wide navigator; this one takes the overlay directly.
class QWidget;

namespace ui {

class Overlay;

inline constexpr int kNoInternetBadgeMs = 2200;

// Inserts one badge into the overlay and removes it 2200 ms later. Returns the badge.
QWidget* showNoInternetBadge(Overlay& overlay);

}  // namespace ui
