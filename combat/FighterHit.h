#pragma once
// The fighter hit rule shared by both kinds of enemy fighter: three independent
// tag tests, in this order, on the object whose collider entered the fighter's
// volume:
//   "Fire"         the bar loses `damage`, then the object is deactivated;
//   "Cool"         the bar drops to 0, then the object is deactivated;
//   "playerpunch"  the bar loses `damage` + 0.5, then the object is deactivated.
// The object is deactivated, not destroyed, so one shell or punch volume hits
// one fighter. The bar clamps at 0, so a killing hit leaves exactly 0.
#include "core/Names.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

constexpr float kPunchExtraDamage = 0.5f;

inline void applyFighterHit(Image& bar, float damage, GameObject& hit) {
    if (hit.compareTag(tags::Fire)) {
        bar.setFillAmount(bar.fillAmount() - damage);
        hit.setActive(false);
    }
    if (hit.compareTag(tags::Cool)) {
        bar.setFillAmount(0);
        hit.setActive(false);
    }
    if (hit.compareTag(tags::playerpunch)) {
        bar.setFillAmount(bar.fillAmount() - (damage + kPunchExtraDamage));
        hit.setActive(false);
    }
}

}  // namespace tri::game
