#pragma once
// The range volume of a two-gun fighter. While the player (tag "Player") is
// inside, the fighter stops ("idle", path follower off), turns towards the
// player for 1 s (LookAtt on, then off by "tutle") and both guns fire every
// 0.3 s (the repeating call "Fire" of each gun's EnemyShoot1). When the player
// leaves, the fighter walks on ("run") and the guns' calls are cancelled; the
// guns stay active but silent.
//
// Edge cases: entering and leaving within 0.3 s gets no shot. A gun activated
// here for the first time also starts its own schedule in its start, so until
// the player first leaves it fires twice per 0.3 s. Leaving cancels every call
// of the guns, so after that one schedule per gun.
//
// The designer provides `Enemy` (the fighter's clip player, on the object that
// carries its AgentTraffic and LookAtt) and `fire` with at least two guns, each
// with an EnemyShoot1. The guns are deactivated when the script starts.
#include "platform/anim/Animation.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class NRange : public Script {
    TRI_TYPE(NRange)
public:
    static constexpr int kGunCount = 2;
    static constexpr double kFireDelay = 0.3;
    static constexpr double kFirePeriod = 0.3;
    static constexpr double kTurnSeconds = 1.0;

    // Designer-set.
    Ref<Animation> Enemy;
    List<Ref<GameObject>> fire;  // the two guns

    static void describe(Describe<NRange>& d) {
        d.field("Enemy", &NRange::Enemy);
        d.field("fire", &NRange::fire);
        d.sequence("tutle", &NRange::tutle);
    }

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    Sequence tutle();
};

}  // namespace tri::game
