#include "control/Rotation.h"

#include "platform/engine/Transform.h"

void Rotation::update() { transform().rotate(forwardSpeed * RotateAmount * deltaTime(), tri::Space::Self); }

TRI_REGISTER(Rotation)
