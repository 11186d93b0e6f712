/*
 * Pushes nearby rigid bodies outwards each frame: a sphere query fills hits_, and the loop applies
 * the force.
 */
#include "world/ParticlDetec.h"

#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

void ParticlDetec::update() {
    const glm::vec3 centre = transform().position();
    // Query and force share one centre and radius, so both cover the same sphere.
    tri::Physics::overlapSphere(engine(), centre, radius, hits_);
    for (tri::Collider* c : hits_)
        if (auto* body = c->gameObject().getComponent<tri::Rigidbody>())
            body->addExplosionForce(power, centre, radius, kUpwardsModifier);
}

TRI_REGISTER(ParticlDetec)

}  // namespace tri::game
