#pragma once
// A one-hit army target: the first "Bullet" object entering its volume
// destroys the target, deactivates the bullet and lowers the shared bar
// `health` by 0.1. Nothing else happens when that bar is empty.
//
// The designer provides `health` and a collider on the target.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class ArmyEnmylife : public Script {
    TRI_TYPE(ArmyEnmylife)
public:
    static constexpr float kHitDamage = 0.1f;

    Ref<Image> health;  // designer-set: the shared bar

    static void describe(Describe<ArmyEnmylife>& d) { d.field("health", &ArmyEnmylife::health); }

    void onTriggerEnter(Collider& other) override;
};

}  // namespace tri::game
