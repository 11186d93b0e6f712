/*
 * Fires on a repeating timer and pulses the muzzle flash: Fire() lights it and Sho() darkens it
 * again.
 */
#include "combat/EnemyShoot1.h"
#include "combat/Holders.h"

#include "combat/EnemyBulletShot.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void EnemyShoot1::start() {
    EnemyBullet = findHolder(engine(), holders::EnemyBullet);
    invokeRepeating(&EnemyShoot1::Fire, kFireDelay, kFirePeriod);
}

void EnemyShoot1::Fire() {
    startSequence(&EnemyShoot1::Sho);
    ExplotionPostion->setActive(true);
    fireEnemyBullet(prefabBullet, shootPosition, shootForce, EnemyBullet);
}

Sequence EnemyShoot1::Sho() {
    // Being shorter than the 0.3 s period, this leaves the flash dark for about 0.2 s between one
    // schedule's shots.
    co_await wait(kFlashSeconds);
    ExplotionPostion->setActive(false);
    stopSequence(&EnemyShoot1::Sho);
}

TRI_REGISTER(EnemyShoot1)

}  // namespace tri::game
