#include "combat/EnemyShoot.h"
#include "combat/Holders.h"

#include "combat/EnemyBulletShot.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void EnemyShoot::start() { EnemyBullet = findHolder(engine(), holders::EnemyBullet); }

void EnemyShoot::update() {
    // Every run of "Sho" waits the same second and the first to finish ends the
    // others, so a run is started only while none is waiting.
    if (state::EnemyShoot::chalao && runningSequences(&EnemyShoot::Sho) == 0) startSequence(&EnemyShoot::Sho);
}

Sequence EnemyShoot::Sho() {
    ExplotionPostion->setActive(true);
    co_await wait(kShotWait);
    Fire();
    stopSequence(&EnemyShoot::Sho);
}

void EnemyShoot::Fire() {
    ExplotionPostion->setActive(false);
    fireEnemyBullet(prefabBullet, shootPosition, shootForce, EnemyBullet);
}

TRI_REGISTER(EnemyShoot)

}  // namespace tri::game
