#pragma once
// A gun that fires by itself in scripted scenes: one bullet every 0.2 s of game
// time from 2 s after it starts, until its repeating calls are cancelled (a
// level intro silences it that way) or its object goes.
//
// Each shot shows the muzzle flash `CAnvass` for 0.1 s ("ShoottCanvas"), spawns
// a copy of `Bullet` at the emitter's pose turned -90 degrees about its own x
// axis, pushes it once (a continuous force for one physics step) by
// Bullet_Forward_Force along this script's own forward axis (not the
// emitter's), and destroys it 2 s later.
//
// The designer provides `Bullet_Emitter`, `Bullet` (with a Rigidbody), `CAnvass`
// and `Bullet_Forward_Force`. A missing flash stops the shot before the bullet;
// `shotsFired` still counts it (the count is taken first, for diagnostics).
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
    static constexpr double kFlashSeconds = 0.1;
    static constexpr double kBulletLifetime = 2.0;
    static constexpr float kBulletTilt = -90;       // degrees about the bullet's own x axis

    // Designer-set.
    Ref<GameObject> Bullet_Emitter;  // bullets spawn at its position and rotation
    Template Bullet;                 // the bullet template
    Ref<GameObject> CAnvass;         // the muzzle flash
    float Bullet_Forward_Force = 0;  // force along this object's forward axis

    // Shots begun since the script started.
    int shotsFired = 0;

    static void describe(Describe<ShooterScript>& d) {
        d.field("Bullet_Emitter", &ShooterScript::Bullet_Emitter);
        d.field("Bullet", &ShooterScript::Bullet);
        d.field("CAnvass", &ShooterScript::CAnvass);
        d.field("Bullet_Forward_Force", &ShooterScript::Bullet_Forward_Force);
        d.field("shotsFired", &ShooterScript::shotsFired);
        d.method("Shoott", &ShooterScript::Shoott);
        d.sequence("ShoottCanvas", &ShooterScript::ShoottCanvas);
    }

    void start() override;
    // Fires one bullet; runs as the repeating call "Shoott".
    void Shoott();
    Sequence ShoottCanvas();
};

}  // namespace tri::game
