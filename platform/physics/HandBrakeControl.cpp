/*
 * Tells the physics world when a hand-brake control is enabled or disabled, and describes its
 * pressed flag and vehicle as fields.
 */
#include "platform/physics/HandBrakeControl.h"

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/VehicleController.h"

namespace tri {

TRI_REGISTER(HandBrakeControl)

void HandBrakeControl::describe(Describe<HandBrakeControl>& d) {
    d.field("pressed", &HandBrakeControl::pressed_);
    d.field("vehicle", &HandBrakeControl::vehicle);
}

void HandBrakeControl::onEnable() {
    world_ = &PhysicsWorld::of(engine());
    world_->handBrakeEnabled(*this);
}

void HandBrakeControl::onDisable() {
    // Null until the first enable, when there is nothing to undo.
    if (world_) world_->handBrakeDisabled(*this);
}

}  // namespace tri
