#pragma once
// A gun of the family that fires at the current form of the hero within 30 m
// and plays "shoott" meanwhile ("idle" otherwise): every frame it refreshes
// Targetplayer from target[DoziDoRurizINT], starts "Sho" (flash on, 0.5 s,
// Fire) if the shared NewShoot1.chalao is set and none runs, and only then
// recomputes the flag. The flag is one for all NewShoot1 guns. Pedestrians
// (People2) switch it on and off by enabling it.
//
// Edge cases: exactly 30 m is in range. A form index outside `target` stops the
// frame before any test.
//
// The designer provides `target`, the gun fields and a clip player with
// "shoott" and "idle" on this object.
#include "core/KeptComponent.h"
#include "platform/anim/Animation.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class NewShoot1 : public Script {
    TRI_TYPE(NewShoot1)
public:
    static constexpr double kShotWait = 0.5;
    static constexpr float kRange = 30;  // metres, inclusive
    // Designer-set.
    Template prefabBullet;             // the bullet, with a Rigidbody, tagged "EnemyBullet"
    float shootForce = 0;              // along the muzzle's forward axis
    Ref<GameObject> shootPosition;     // the muzzle
    Ref<GameObject> ExplotionPostion;  // the muzzle flash
    List<Ref<GameObject>> target;      // one per form
    Ref<GameObject> Targetplayer;      // the current form's target, refreshed every frame
    // Runtime.
    Ref<GameObject> EnemyBullet;  // the "EnemyBullet" holder, found at start

    static void describe(Describe<NewShoot1>& d) {
        d.field("prefabBullet", &NewShoot1::prefabBullet);
        d.field("shootForce", &NewShoot1::shootForce);
        d.field("shootPosition", &NewShoot1::shootPosition);
        d.field("ExplotionPostion", &NewShoot1::ExplotionPostion);
        d.field("target", &NewShoot1::target);
        d.field("Targetplayer", &NewShoot1::Targetplayer);
        d.field("EnemyBullet", &NewShoot1::EnemyBullet);
        d.sequence("Sho", &NewShoot1::Sho);
        d.method("Fire", &NewShoot1::Fire);
    }

    void start() override;
    void update() override;
    // One bullet.
    void Fire();
    Sequence Sho();

private:
    KeptComponent<Animation> clips_;  // its own clip player, asked for every frame
};

}  // namespace tri::game
