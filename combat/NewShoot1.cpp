/*
 * Keeps a gun aimed at the hero's current form and fires while that form is near. Each update acts
 * on the shared flag, then rewrites it from this gun's own distance and picks the clip. A shot
 * passes through Sho, which waits with the flash on before Fire launches the bullet.
 */
#include "combat/NewShoot1.h"
#include "combat/Holders.h"

#include <glm/glm.hpp>

#include "combat/EnemyBulletShot.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void NewShoot1::start() {
    EnemyBullet = findHolder(engine(), holders::EnemyBullet);
    Targetplayer = target[state::MainmenuScript::DoziDoRurizINT];
}

void NewShoot1::update() {
    Targetplayer = target[state::MainmenuScript::DoziDoRurizINT];
    // Read before it is written, as NewShoot does; one run of "Sho" at a time.
    if (state::NewShoot1::chalao && runningSequences(&NewShoot1::Sho) == 0) startSequence(&NewShoot1::Sho);
    const float d = glm::distance(transform().position(), Targetplayer->transform().position());
    if (d <= kRange) {
        state::NewShoot1::chalao = true;
        clips_.require(gameObject()).play(clips::shoott);
    } else {
        clips_.require(gameObject()).play(clips::idle);
        state::NewShoot1::chalao = false;
    }
}

Sequence NewShoot1::Sho() {
    ExplotionPostion->setActive(true);
    co_await wait(kShotWait);
    // The range is not tested again after the wait, so a shot begun in range still goes off.
    Fire();
    stopSequence(&NewShoot1::Sho);
}

void NewShoot1::Fire() {
    ExplotionPostion->setActive(false);
    fireEnemyBullet(prefabBullet, shootPosition, shootForce, EnemyBullet);
}

TRI_REGISTER(NewShoot1)

}  // namespace tri::game
