/*
 * Takes bullet damage off the car's bar and wrecks the car when it is empty. update repeats the
 * wrecked state in each frame that finds the bar at 0, while Over waits and then ends the game.
 * The grey camera effect goes through the helper shared with the hero on foot.
 */
#include "combat/PlayerHealth1.h"

#include "combat/PlayerHealth.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

void PlayerHealth1::start() {
    cardestroy->setActive(false);
    setGrayscale(cameras, false);
}

void PlayerHealth1::onTriggerEnter(Collider& other) {
    GameObject& bullet = other.gameObject();
    if (!bullet.compareTag(tags::EnemyBullet)) return;
    engine().destroy(bullet);
    // With playerhealth at 0.25 a full bar is empty after four hits.
    PlayrHealth->setFillAmount(PlayrHealth->fillAmount() - playerhealth);
}

void PlayerHealth1::update() {
    if (PlayrHealth->fillAmount() != 0) return;
    CAr->require<Rigidbody>().setKinematic(true);
    minimap->setActive(false);
    state::TankShooting::whengameover = true;
    cardestroy->setActive(true);
    Vehcanvas->setActive(false);
    setGrayscale(cameras, true);
    if (runningSequences(&PlayerHealth1::Over) == 0) startSequence(&PlayerHealth1::Over);
}

Sequence PlayerHealth1::Over() {
    co_await wait(kOverSeconds);
    // The refill has to come with the release: at 0, update would freeze the body and set
    // whengameover again.
    PlayrHealth->setFillAmount(1);
    CAr->require<Rigidbody>().setKinematic(false);
    Audio::setPaused(true);
    Failpanel->setActive(true);
    state::TankShooting::whengameover = false;
    engine().setTimeScale(0);
    stopSequence(&PlayerHealth1::Over);
}

TRI_REGISTER(PlayerHealth1)

}  // namespace tri::game
