/*
 * Turns the object by an angle scaled by frame time, so the spin rate holds at any frame rate.
 */
#include "control/Rotation.h"

#include "platform/engine/Transform.h"

namespace tri::game {

void Rotation::update() { transform().rotate(forwardSpeed * RotateAmount * deltaTime(), tri::Space::Self); }

TRI_REGISTER(Rotation)

}  // namespace tri::game
