/*
 * Trigger hits lower the health bar, and update polls that bar for the win, so the bar itself is
 * the only health state.
 */
#include "world/ChaseCarLife.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void ChaseCarLife::onTriggerEnter(tri::Collider& other) {
    if (other.tag() == tags::Fire) CarLife->setFillAmount(CarLife->fillAmount() - kBulletDamage);
    if (other.tag() == tags::enemypunch) CarLife->setFillAmount(CarLife->fillAmount() - kBlowDamage);
}

void ChaseCarLife::update() {
    // Exact comparison works because the fill stops at 0: a blow at 0.01 leaves 0, not -0.01.
    if (CarLife->fillAmount() != 0.0f) return;
    Completedpanel->setActive(true);
    VehConstroller->setActive(false);
    RobotController->setActive(false);
    engine().setTimeScale(0.0f);
}

TRI_REGISTER(ChaseCarLife)

}  // namespace tri::game
