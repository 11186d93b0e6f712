#pragma once
// The charge-bar rule the single-shot gun and the laser share: the bar is green
// while full (fill >= 0.99) and white otherwise; a shot drains it by 0.01 a
// frame down to 0.01, and it refills by 0.0005 a frame. The amounts are per
// frame, not per second, as the guns were tuned.
#include "platform/ui/Widgets.h"

namespace tri::game::chargeBar {

constexpr float kReadyFill = 0.9f;      // a shot needs at least this
constexpr float kFullFill = 0.99f;      // green from here
constexpr float kDrainPerFrame = 0.01f;
constexpr float kDrainFloor = 0.01f;    // the drain ends at or below this
constexpr float kRefillPerFrame = 0.0005f;

inline void colour(Image& bar) { bar.setColor(bar.fillAmount() >= kFullFill ? colors::green : colors::white); }

// One frame of the drain; true while it goes on (false once it reached the floor).
inline bool drain(Image& bar) {
    bar.setFillAmount(bar.fillAmount() - kDrainPerFrame);
    return bar.fillAmount() > kDrainFloor;
}

inline void refill(Image& bar) { bar.setFillAmount(bar.fillAmount() + kRefillPerFrame); }

}  // namespace tri::game::chargeBar
