#pragma once
// The health and death of a two-gun fighter. Hits follow the fighter hit rule
// (combat/FighterHit.h) on `EnemyHealth` with `Enemyhealth`. While the bar is at
// 0.1 or more `Cube` is kept at the fighter's position. In the frame the bar is
// found at exactly 0 the fighter dies once: both guns' repeating calls are
// cancelled, its path follower goes off, "death" plays, `Cube` and the range
// object `Nrange` are destroyed, and EnemyPuch.counter and Genral.Enemycounter
// rise by 1 in that same frame; 3 s later ("destroyy") the fighter is removed.
//
// Edge cases: a bar at 0.05 is not dead and `Cube` stays where it was last put;
// hits after death count nothing more (`abc`). Every EnemyPuch resets
// EnemyPuch.counter when it starts, so the counter starts each level at 0.
//
// The designer provides the bar, `Cube`, `Nrange`, `fire` with two guns (each
// with an EnemyShoot1), a clip player ("death", "idle", "run") and the
// AgentTraffic path follower on the fighter's own object, and a trigger
// collider on it for hits.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class EnemyPuch : public Script {
    TRI_TYPE(EnemyPuch)
public:
    static constexpr int kGunCount = 2;
    static constexpr float kCubeFollowFill = 0.1f;  // Cube follows while the bar is at least this
    static constexpr double kRemoveAfter = 3.0;

    // Designer-set.
    float Enemyhealth = 0;         // damage per "Fire" hit, a fraction of the bar
    Ref<Image> EnemyHealth;        // the health bar
    Ref<GameObject> Cube;          // kept at the fighter; destroyed at death
    Ref<GameObject> Nrange;        // the range-volume object; destroyed at death
    List<Ref<GameObject>> fire;    // the two guns

    // Runtime.
    bool abc = false;  // death handled

    static void describe(Describe<EnemyPuch>& d) {
        d.field("Enemyhealth", &EnemyPuch::Enemyhealth);
        d.field("EnemyHealth", &EnemyPuch::EnemyHealth);
        d.field("Cube", &EnemyPuch::Cube);
        d.field("Nrange", &EnemyPuch::Nrange);
        d.field("fire", &EnemyPuch::fire);
        d.field("abc", &EnemyPuch::abc);
        d.sequence("destroyy", &EnemyPuch::destroyy);
    }

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence destroyy();
};

}  // namespace tri::game
