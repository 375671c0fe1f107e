#pragma once
// Haptic feedback (a short vibration). Desktops have none: the system implementation does
// nothing.
#include "platform/facility.h"

class Haptics : public Facility<Haptics> {
public:
  virtual ~Haptics() = default;
  // One short vibration.
  virtual void vibrate() = 0;
};

std::unique_ptr<Haptics> createSystemHaptics();

// Counts the vibrations (tests).
class CountingHaptics final : public Haptics {
public:
  void vibrate() override { ++vibrations; }
  int vibrations = 0;
};
