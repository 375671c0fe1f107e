#include "platform/haptics.h"

namespace {
class NoHaptics final : public Haptics {
public:
  void vibrate() override {}
};
}  // namespace

std::unique_ptr<Haptics> createSystemHaptics() { return std::make_unique<NoHaptics>(); }
