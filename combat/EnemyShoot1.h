#pragma once
// A gun of the family fired by its repeating call "Fire", every 0.3 s from
// 0.3 s after it starts; the two-gun fighter (NRange, EnemyPuch) starts and
// cancels the same call. Each shot shows the flash for 0.1 s ("Sho").
//
// Edge case: its own start schedules "Fire" as well, so a gun first activated
// by its fighter runs two schedules (two bullets per 0.3 s) until the fighter
// first cancels them.
//
// The designer provides prefabBullet (Rigidbody, tag "EnemyBullet"), shootForce,
// shootPosition and ExplotionPostion; bullets join the "EnemyBullet" holder.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class EnemyShoot1 : public Script {
    TRI_TYPE(EnemyShoot1)
public:
    static constexpr double kFireDelay = 0.3;
    static constexpr double kFirePeriod = 0.3;
    static constexpr double kFlashSeconds = 0.1;
    // Designer-set.
    Template prefabBullet;             // the bullet, with a Rigidbody, tagged "EnemyBullet"
    float shootForce = 0;              // along the muzzle's forward axis
    Ref<GameObject> shootPosition;     // the muzzle
    Ref<GameObject> ExplotionPostion;  // the muzzle flash

    // Runtime.
    Ref<GameObject> EnemyBullet;  // the "EnemyBullet" holder, found at start

    static void describe(Describe<EnemyShoot1>& d) {
        d.field("prefabBullet", &EnemyShoot1::prefabBullet);
        d.field("shootForce", &EnemyShoot1::shootForce);
        d.field("shootPosition", &EnemyShoot1::shootPosition);
        d.field("ExplotionPostion", &EnemyShoot1::ExplotionPostion);
        d.field("EnemyBullet", &EnemyShoot1::EnemyBullet);
        d.sequence("Sho", &EnemyShoot1::Sho);
        d.method("Fire", &EnemyShoot1::Fire);
    }

    void start() override;

    // One bullet.
    void Fire();
    Sequence Sho();
};

}  // namespace tri::game
