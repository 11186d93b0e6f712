#pragma once
// The gun and body of an armed enemy robot. Every frame the gun (this object)
// faces `player` at once while it is nearer than `range`, and the body
// `myTransform` turns towards `Targetplayer` (a spherical step of
// Rotationsped × frame time) and, between `stop` and `Range1`, walks towards
// it at `movespeed`. From 2 s after the start, every r seconds (r drawn once
// from [1, 2] from the engine's seedable random source, so runs repeat), "Shoot"
// fires an impulse bullet from the gun (its position and rotation) along the
// gun's forward axis while in range; each bullet is destroyed 2 s later.
//
// Edge cases: at exactly `range` it neither aims nor fires. With the target at
// exactly Range1 = Range2 the body turns without moving; with the defaults it
// ignores a target beyond 10 m, walks from 10 m to 3 m and only turns nearer.
// Disabled (its robot's death, EnmyLife) it aims, moves and fires no more.
//
// The designer provides `player`, `Targetplayer`, `myTransform` and
// `projectile` (a Rigidbody template, spawned at the gun's pose, tagged
// "EnemyBullet" to hurt the hero).
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class BotNormalShooting : public Script {
    TRI_TYPE(BotNormalShooting)
public:
    static constexpr double kFirstShot = 2.0;
    static constexpr float kShortestInterval = 1, kLongestInterval = 2;
    static constexpr double kBulletLifetime = 2.0;

    // Designer-set.
    Ref<GameObject> player;        // aimed at; the firing range is measured to it
    float range = 50;              // firing range, exclusive
    float bulletImpulse = 100;     // along the gun's forward axis
    Ref<GameObject> Targetplayer;  // what the body turns to and approaches
    Ref<GameObject> myTransform;   // the robot's body
    float Range1 = 10;             // near edge of the watch band
    float Range2 = 10;             // far edge of the watch band
    float Rotationsped = 3;        // turn-rate factor
    int movespeed = 3;             // approach speed, m/s
    Template projectile;           // the bullet

    // Runtime.
    bool onRange = false;        // the last range test
    float stop = 3;              // stopping distance
    float shotInterval = 0;      // r, drawn at start

    static void describe(Describe<BotNormalShooting>& d) {
        d.field("player", &BotNormalShooting::player);
        d.field("range", &BotNormalShooting::range);
        d.field("bulletImpulse", &BotNormalShooting::bulletImpulse);
        d.field("onRange", &BotNormalShooting::onRange);
        d.field("Targetplayer", &BotNormalShooting::Targetplayer);
        d.field("myTransform", &BotNormalShooting::myTransform);
        d.field("Range1", &BotNormalShooting::Range1);
        d.field("Range2", &BotNormalShooting::Range2);
        d.field("stop", &BotNormalShooting::stop);
        d.field("Rotationsped", &BotNormalShooting::Rotationsped);
        d.field("movespeed", &BotNormalShooting::movespeed);
        d.field("projectile", &BotNormalShooting::projectile);
        d.field("shotInterval", &BotNormalShooting::shotInterval);
        d.method("Shoot", &BotNormalShooting::Shoot);
    }

    void start() override;
    void update() override;
    // One bullet while in range (repeating call).
    void Shoot();
};

}  // namespace tri::game
