#pragma once
// Spins its object about its own axes every frame. Other scripts start and stop
// the spin by enabling and disabling this script (the form change, the chase's
// wheels).
#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Rotation : public tri::Script {
    TRI_TYPE(Rotation)
public:
    // Euler angles in degrees per second at forwardSpeed 1, about the object's own axes.
    glm::vec3 RotateAmount{0, 0, 0};
    // Multiplier of RotateAmount.
    float forwardSpeed = 25;

    static void describe(tri::Describe<Rotation>& d) {
        d.field("RotateAmount", &Rotation::RotateAmount);
        d.field("forwardSpeed", &Rotation::forwardSpeed);
    }

    void update() override;
};

}  // namespace tri::game
