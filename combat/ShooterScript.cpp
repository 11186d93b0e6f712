/*
 * A repeating call registered once in start drives the gun: each Shoott counts itself, starts the
 * flash sequence, then spawns, tilts and pushes a bullet and schedules its removal.
 */
#include "combat/ShooterScript.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

void ShooterScript::start() { invokeRepeating(&ShooterScript::Shoott, kFirstShotDelay, kShotPeriod); }

void ShooterScript::Shoott() {
    ++shotsFired;
    startSequence(&ShooterScript::ShoottCanvas);
    const Transform& emitter = Bullet_Emitter->transform();
    GameObject& bullet = engine().spawn(Bullet, emitter.position(), emitter.rotation());
    bullet.transform().rotate({kBulletTilt, 0, 0}, Space::Self);
    bullet.require<Rigidbody>().addForce(Bullet_Forward_Force * transform().forward(), ForceMode::Force);
    engine().destroy(bullet, kBulletLifetime);
}

Sequence ShooterScript::ShoottCanvas() {
    CAnvass->setActive(true);
    // The 0.1 s flash is shorter than the 0.2 s shot period, so it ends before the next shot
    // begins.
    co_await wait(kFlashSeconds);
    CAnvass->setActive(false);
    stopSequence(&ShooterScript::ShoottCanvas);
}

TRI_REGISTER(ShooterScript)

}  // namespace tri::game
