#pragma once
// A fighter's range volume: while the player (tag "Player") is inside, the
// fighter walks its path ("run"); outside, it stands ("idle").
//
// The designer provides `Enemy`, the fighter's clip player, whose object also
// carries the fighter's AgentTraffic path follower; the volume is a trigger.
// Once the fighter has fallen (its body destroyed, this volume left behind)
// the volume does nothing.
#include "platform/anim/Animation.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class EnemyRange : public Script {
    TRI_TYPE(EnemyRange)
public:
    Ref<Animation> Enemy;  // designer-set

    static void describe(Describe<EnemyRange>& d) { d.field("Enemy", &EnemyRange::Enemy); }

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

}  // namespace tri::game
