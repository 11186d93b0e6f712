/*
 * Forwards script queries to the physics world that PhysicsWorld::of gives for the engine, keeping
 * no state between calls.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"

namespace tri::Physics {

PhysicsWorld& world(Engine& engine) { return PhysicsWorld::of(engine); }

std::vector<Collider*> overlapSphere(Engine& engine, const glm::vec3& centre, float radius, LayerMask mask,
                                     QueryTriggers triggers) {
    return PhysicsWorld::of(engine).overlapSphere(centre, radius, mask, triggers);
}

void overlapSphere(Engine& engine, const glm::vec3& centre, float radius, std::vector<Collider*>& out, LayerMask mask,
                   QueryTriggers triggers) {
    // The world takes out last; here it precedes mask and triggers so that those can have
    // defaults.
    PhysicsWorld::of(engine).overlapSphere(centre, radius, mask, triggers, out);
}

// Left to the defaults, triggers are ignored here but included in overlapSphere.
std::optional<RaycastHit> raycast(Engine& engine, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                  LayerMask mask, QueryTriggers triggers) {
    return PhysicsWorld::of(engine).raycast(origin, direction, maxDistance, mask, triggers);
}

}  // namespace tri::Physics
