/*
 * Turns the chase car's arrival into the lost state in a single trigger callback; entries by
 * objects with other tags change nothing.
 */
#include "world/Gameover.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void Gameover::onTriggerEnter(tri::Collider& other) {
    if (other.tag() != tags::ChaseCar) return;
    Fail->setActive(true);
    Minimap->setActive(false);
    VehConstroller->setActive(false);
    RobotController->setActive(false);
    engine().setTimeScale(0.0f);
}

TRI_REGISTER(Gameover)

}  // namespace tri::game
