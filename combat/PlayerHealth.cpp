/*
 * Takes bullet damage off the health bar and runs the hero's death once it is empty. The trigger
 * handler only lowers the bar; update notices the zero, repeats the dying state each frame and
 * starts Over, which ends the game. The bar itself is the state they share, so no separate dead
 * flag exists.
 */
#include "combat/PlayerHealth.h"

#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"

namespace tri::game {

void setGrayscale(List<Ref<GameObject>>& cameras, bool on) {
    for (auto& c : cameras) c->require<GrayscaleEffect>().setEnabled(on);
}

void PlayerHealth::start() {
    setGrayscale(cameras, false);
    PlayrHealth->setFillAmount(1);
}

void PlayerHealth::onTriggerEnter(Collider& other) {
    GameObject& bullet = other.gameObject();
    if (!bullet.compareTag(tags::EnemyBullet)) return;
    sparkparticle->setActive(true);
    engine().destroy(bullet);
    PlayrHealth->setFillAmount(PlayrHealth->fillAmount() - playerhealth);
    startSequence(&PlayerHealth::UUut);
}

Sequence PlayerHealth::UUut() {
    co_await wait(kSparkSeconds);
    sparkparticle->setActive(false);
    stopSequence(&PlayerHealth::UUut);
}

void PlayerHealth::update() {
    // An exact comparison works because the bar stops at 0 when a hit takes more than is left.
    if (PlayrHealth->fillAmount() != 0) return;
    Joystick->setActive(false);
    minimap->setActive(false);
    state::TankShooting::whengameover = true;
    engine().setTimeScale(kDyingTimeScale);
    Animation& model = robot->require<Animation>();
    model.play(clips::death);
    model.stop(clips::idle);
    model.stop(clips::eat);
    model.stop(clips::walk);
    Controls->setActive(false);
    setGrayscale(cameras, true);
    if (runningSequences(&PlayerHealth::Over) == 0) startSequence(&PlayerHealth::Over);
}

Sequence PlayerHealth::Over() {
    co_await wait(kOverSeconds);
    // Refilling makes update return early; with the bar still at 0 it would set the time scale
    // back to 0.3 after the stop below.
    PlayrHealth->setFillAmount(1);
    Audio::setPaused(true);
    Failpanel->setActive(true);
    engine().setTimeScale(0);
    stopSequence(&PlayerHealth::Over);
}

TRI_REGISTER(PlayerHealth)

}  // namespace tri::game
