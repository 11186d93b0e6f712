#pragma once
// A gun of the family that fires at the current form of the hero within 50 m:
// every frame it refreshes Targetplayer from target[DoziDoRurizINT], starts
// "Sho" (flash on, 0.3 s, Fire) if the shared NewShoot.chalao is set and none
// runs, and only then recomputes the flag: within 50 m and no BasicAI2 fighter
// lying dead uncounted (BasicAI2.deathbool). The flag is one for all NewShoot
// guns, so each acts on what the gun updated just before it wrote.
//
// Edge cases: at 50.01 m it is silent; at 49 m too while a fighter lies dead.
// A form index outside `target` stops the frame before any test: silent.
// Every NewShoot clears BasicAI2.deathbool when it starts.
//
// The designer provides `target` with one object per form and the gun fields.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class NewShoot : public Script {
    TRI_TYPE(NewShoot)
public:
    static constexpr double kShotWait = 0.3;
    static constexpr float kRange = 50;  // metres, inclusive
    // Designer-set.
    Template prefabBullet;             // the bullet, with a Rigidbody, tagged "EnemyBullet"
    float shootForce = 0;              // along the muzzle's forward axis
    Ref<GameObject> shootPosition;     // the muzzle
    Ref<GameObject> ExplotionPostion;  // the muzzle flash
    List<Ref<GameObject>> target;      // one per form
    Ref<GameObject> Targetplayer;      // the current form's target, refreshed every frame
    // Runtime.
    Ref<GameObject> EnemyBullet;  // the "EnemyBullet" holder, found at start

    static void describe(Describe<NewShoot>& d) {
        d.field("prefabBullet", &NewShoot::prefabBullet);
        d.field("shootForce", &NewShoot::shootForce);
        d.field("shootPosition", &NewShoot::shootPosition);
        d.field("ExplotionPostion", &NewShoot::ExplotionPostion);
        d.field("target", &NewShoot::target);
        d.field("Targetplayer", &NewShoot::Targetplayer);
        d.field("EnemyBullet", &NewShoot::EnemyBullet);
        d.sequence("Sho", &NewShoot::Sho);
        d.method("Fire", &NewShoot::Fire);
    }

    void start() override;
    void update() override;
    // One bullet.
    void Fire();
    Sequence Sho();
};

}  // namespace tri::game
