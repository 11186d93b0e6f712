#pragma once
// A gun that fires by itself in scripted scenes: one bullet every 0.2 s of game
// time from 2 s after it starts, until its repeating calls are cancelled (a
// level intro silences it that way) or its object goes.
//
// Placeholder: the repeating call and the designer fields are the real ones so
// scenes load and other scripts can cancel "Shoott"; each call only counts the
// shot until spawning and launching the bullet lands with the player's guns.
#include "core/Names.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class ShooterScript : public Script {
    TRI_TYPE(ShooterScript)
public:
    static constexpr double kFirstShotDelay = 2.0;  // seconds of game time after start
    static constexpr double kShotPeriod = 0.2;      // seconds of game time between shots

    // Designer-set.
    Ref<GameObject> Bullet_Emitter;  // bullets spawn at its position and rotation
    Template Bullet;                 // the bullet template
    Ref<GameObject> CAnvass;         // the muzzle flash
    float Bullet_Forward_Force = 0;  // force along this object's forward axis

    // Shots fired since the script started.
    int shotsFired = 0;

    static void describe(Describe<ShooterScript>& d) {
        d.field("Bullet_Emitter", &ShooterScript::Bullet_Emitter);
        d.field("Bullet", &ShooterScript::Bullet);
        d.field("CAnvass", &ShooterScript::CAnvass);
        d.field("Bullet_Forward_Force", &ShooterScript::Bullet_Forward_Force);
        d.method("Shoott", &ShooterScript::Shoott);
    }

    void start() override;
    // Fires one bullet; runs as the repeating call "Shoott".
    void Shoott();
};

}  // namespace tri::game
