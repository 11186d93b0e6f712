#pragma once
// A gun of the family switched on by the ShootON volumes: while the shared
// EnemyShoot.chalao is set (the player is inside any ShootON volume) it fires a
// bullet every 1 s plus one frame: each frame with the flag set starts "Sho"
// when none runs (flash on, 1 s, Fire), so a run that began before the flag was
// cleared still fires one last bullet. A flag held for 2.5 s fires three times,
// at about 1, 2 and 3 s.
//
// The designer provides prefabBullet (Rigidbody, tag "EnemyBullet"), shootForce,
// shootPosition and ExplotionPostion; bullets join the "EnemyBullet" holder.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class EnemyShoot : public Script {
    TRI_TYPE(EnemyShoot)
public:
    static constexpr double kShotWait = 1.0;  // from the start of "Sho" to its bullet
    // Designer-set.
    Template prefabBullet;             // the bullet, with a Rigidbody, tagged "EnemyBullet"
    float shootForce = 0;              // along the muzzle's forward axis
    Ref<GameObject> shootPosition;     // the muzzle
    Ref<GameObject> ExplotionPostion;  // the muzzle flash

    // Runtime.
    Ref<GameObject> EnemyBullet;  // the "EnemyBullet" holder, found at start

    static void describe(Describe<EnemyShoot>& d) {
        d.field("prefabBullet", &EnemyShoot::prefabBullet);
        d.field("shootForce", &EnemyShoot::shootForce);
        d.field("shootPosition", &EnemyShoot::shootPosition);
        d.field("ExplotionPostion", &EnemyShoot::ExplotionPostion);
        d.field("EnemyBullet", &EnemyShoot::EnemyBullet);
        d.sequence("Sho", &EnemyShoot::Sho);
        d.method("Fire", &EnemyShoot::Fire);
    }

    void start() override;
    void update() override;
    // One bullet.
    void Fire();
    Sequence Sho();
};

}  // namespace tri::game
