#include "combat/NewShoot.h"
#include "combat/Holders.h"

#include <glm/glm.hpp>

#include "combat/EnemyBulletShot.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void NewShoot::start() {
    EnemyBullet = findHolder(engine(), holders::EnemyBullet);
    Targetplayer = target[state::MainmenuScript::DoziDoRurizINT];
    state::BasicAI2::deathbool = false;
}

void NewShoot::update() {
    Targetplayer = target[state::MainmenuScript::DoziDoRurizINT];
    // The shared flag is read before this gun writes it: with several guns each
    // acts on the value the gun before it wrote. Runs of "Sho" are alike and the
    // first to finish ends the others, so one is started only while none waits.
    if (state::NewShoot::chalao && runningSequences(&NewShoot::Sho) == 0) startSequence(&NewShoot::Sho);
    const float d = glm::distance(transform().position(), Targetplayer->transform().position());
    state::NewShoot::chalao = d <= kRange && !state::BasicAI2::deathbool;
}

Sequence NewShoot::Sho() {
    ExplotionPostion->setActive(true);
    co_await wait(kShotWait);
    Fire();
    stopSequence(&NewShoot::Sho);
}

void NewShoot::Fire() {
    ExplotionPostion->setActive(false);
    fireEnemyBullet(prefabBullet, shootPosition, shootForce, EnemyBullet);
}

TRI_REGISTER(NewShoot)

}  // namespace tri::game
