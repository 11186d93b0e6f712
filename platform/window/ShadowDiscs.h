#pragma once
// Where the dark discs under moving bodies go: one under every character
// (CharacterController), car (VehicleController) and free rigid body, on the
// ground beneath it. The ground is found among the scene's still meshes (a
// downward ray against their boxes), not through the physics world, so drawing
// never touches the game's simulation.
//
//   for (const ShadowDisc& d : findShadowDiscs(engine)) drawDisc(d.centre, d.radius, d.strength);
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"

namespace tri::window {

struct ShadowDisc {
    glm::vec3 centre{0};  // on the ground, just above it
    float radius = 0;     // metres
    float strength = 0;   // 0..1: fades as the body rises above the ground
};

std::vector<ShadowDisc> findShadowDiscs(const Engine& engine);

}  // namespace tri::window
