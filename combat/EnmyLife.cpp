/*
 * Burns health away in physics steps and handles death in frame updates. The two meet in `healthh`
 * and `healtyh`: a hit raises the flag, fixedUpdate() drains points while it is set, and GGG() or
 * death lowers it.
 */
#include "combat/EnmyLife.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "combat/BotNormalShooting.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace tri::game {

// A step of 0.02 s costs 0.3 points; the clamp caps a step of 2 s at 15.
float EnmyLife::burnOf(float step) { return glm::mix(0.0f, kBurnPerSecond, std::clamp(step, 0.0f, 1.0f)); }

void EnmyLife::start() { state::EnmyLife::Counter = 0; }

void EnmyLife::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag(tags::Fire)) healtyh = true;
}

void EnmyLife::fixedUpdate() {
    if (!healtyh) return;
    healthh -= burnOf(time().fixedDeltaTime);
    if (runningSequences(&EnmyLife::GGG) == 0) startSequence(&EnmyLife::GGG);
}

Sequence EnmyLife::GGG() {
    co_await wait(kBurnSeconds);
    healtyh = false;
    stopSequence(&EnmyLife::GGG);
}

void EnmyLife::update() {
    shown_.show(*Enmyhelth, healthh);
    if (healthh > 0) return;
    healtyh = false;
    Enemy->setBool(animatorFlags::death, true);
    Enemy->setBool(animatorFlags::idle, false);
    EnemyRobot->require<BotNormalShooting>().setEnabled(false);
    // The points stay at or below 0 while Complete() waits, so this line is reached every frame
    // until the robot is gone.
    if (runningSequences(&EnmyLife::Complete) == 0) startSequence(&EnmyLife::Complete);
}

Sequence EnmyLife::Complete() {
    co_await wait(kCountAfter);
    ++state::EnmyLife::Counter;
    engine().destroy(*EnemyRobot);
    stopSequence(&EnmyLife::Complete);
}

TRI_REGISTER(EnmyLife)

}  // namespace tri::game
