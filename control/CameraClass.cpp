/*
 * Orbits by aiming first and sliding second, so each slide runs at right angles to the fresh line
 * of sight.
 */
#include "control/CameraClass.h"

namespace tri::game {

void CameraClass::start() { transform().setPosition(target[0]->transform().position() + temp); }

void CameraClass::update() {
    transform().lookAt(target[0]->transform().position());
    transform().translate(glm::vec3(1, 0, 0) * deltaTime() * speed, Space::Self);
}

TRI_REGISTER(CameraClass)

}  // namespace tri::game
