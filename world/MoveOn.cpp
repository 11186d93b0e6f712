/*
 * Moves a prop around a waypoint loop and makes it hop under particle hits. The frame update
 * measures the distance once and uses it for both the step and the waypoint switch. The particle
 * callback works apart from that, using the rigid body that start looked up.
 */
#include "world/MoveOn.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"

namespace tri::game {

namespace {
constexpr float kStandingOn = 1e-6f;  // closer than this there is no direction to look in
}

void MoveOn::start() { rb = gameObject().getComponent<tri::Rigidbody>(); }

void MoveOn::update() {
    const auto& waypoints = pathtofollow->path_objs;
    tri::Transform& t = transform();
    const glm::vec3 target = waypoints[currentwaypointid]->transform().position();
    const glm::vec3 position = t.position();
    const float dist = glm::distance(position, target);

    const float step = speed * deltaTime();
    // Landing on the target avoids overshoot: with a step of 0.1, a waypoint 0.05 away is reached
    // exactly. It also keeps a zero distance out of the division.
    const glm::vec3 moved = dist <= step || dist == 0 ? target : position + (target - position) / dist * step;
    t.setPosition(moved);

    const glm::vec3 look = target - moved;
    if (glm::length(look) > kStandingOn) {
        const float turn = std::min(rotationspeed * deltaTime(), 1.0f);
        t.setRotation(glm::slerp(t.rotation(), tri::lookRotation(look), turn));
    }

    // Tests the distance from before the move, so the index advances at most once a frame.
    if (dist <= reachdistance) ++currentwaypointid;
    if (currentwaypointid >= waypoints.count()) currentwaypointid = 0;
}

void MoveOn::onParticleCollision(tri::GameObject&) {
    tri::GameObject& cube = engine().createObject("Cube");
    cube.addComponent<tri::MeshRenderer>();
    cube.addComponent<tri::BoxCollider>();

    tri::Transform& t = transform();
    // The hop comes before the cube is placed, so the cube sits below the raised position: at 1/60
    // s the prop rises about 0.83 and the cube ends about 0.53 above the old height.
    t.translate({0, kHopSpeed * deltaTime(), 0}, tri::Space::World);
    cube.getComponent<tri::MeshRenderer>()->setEnabled(false);
    rb->addForce(t.forward() * kShove);
    cube.transform().setPosition(t.position() - glm::vec3(0, kCubeDrop, 0));
    cube.transform().setRotation(t.rotation());
    engine().destroy(cube, kCubeLifetime);
}

TRI_REGISTER(MoveOn)

}  // namespace tri::game
