/*
 * Polls the health bar that trigger hits lower and runs the fighter's death in a single frame,
 * leaving only the removal of its object to the delayed destroyy().
 */
#include "combat/EnemyPuch.h"

#include "combat/EnemyShoot1.h"
#include "combat/FighterHit.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "world/AgentTraffic.h"

namespace tri::game {

void EnemyPuch::start() { state::EnemyPuch::counter = 0; }

void EnemyPuch::onTriggerEnter(Collider& other) { applyFighterHit(*EnemyHealth, Enemyhealth, other.gameObject()); }

void EnemyPuch::update() {
    if (EnemyHealth->fillAmount() >= kCubeFollowFill) Cube->transform().setPosition(transform().position());
    // The bar still reads 0 during the 3 s before removal, so `abc` keeps later frames from
    // counting the kill again and from dereferencing the destroyed Cube and Nrange.
    if (EnemyHealth->fillAmount() != 0 || abc) return;

    for (int i = 0; i < kGunCount; ++i) fire[i]->require<EnemyShoot1>().cancelInvoke();
    gameObject().require<AgentTraffic>().setEnabled(false);
    Animation& model = gameObject().require<Animation>();
    model.play(clips::death);
    model.stop(clips::idle);
    model.stop(clips::run);
    engine().destroy(*Cube);
    engine().destroy(*Nrange);
    abc = true;
    ++state::EnemyPuch::counter;
    ++state::Genral::Enemycounter;
    startSequence(&EnemyPuch::destroyy);
}

Sequence EnemyPuch::destroyy() {
    co_await wait(kRemoveAfter);
    engine().destroy(gameObject());
}

TRI_REGISTER(EnemyPuch)

}  // namespace tri::game
