/*
 * Handles a shell's contact by pushing nearby bodies, then scheduling the removals. The sphere
 * query and the force share one centre and radius, so the push covers the same space as the
 * search.
 */
#include "combat/ShellExplosion.h"

#include <algorithm>

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

void ShellExplosion::onTriggerEnter(Collider& other) {
    const glm::vec3 centre = transform().position();
    for (Collider* c : Physics::overlapSphere(engine(), centre, m_ExplosionRadius, m_TankMask)) {
        Rigidbody* body = c->attachedRigidbody();
        // Colliders without a rigid body have nothing to push.
        if (!body) continue;
        body->addExplosionForce(m_ExplosionForce, centre, m_ExplosionRadius);
        (void)CalculateDamage(body->position());  // applied to nothing, see the header
    }
    engine().destroy(m_ExplosionParticles->gameObject(), m_ExplosionParticles->duration());
    engine().destroy(gameObject());
    if (other.gameObject().compareTag(tags::Cool)) {
        m_ShootingAudio->play();
        engine().destroy(other.gameObject());
    }
}

float ShellExplosion::CalculateDamage(const glm::vec3& target) const {
    // Guards the division below, and the negated test also catches a NaN radius.
    if (!(m_ExplosionRadius > 0)) return 0;
    const float distance = glm::length(target - transform().position());
    // With damage 100 and radius 5, a body 2 m away gives 60; at 6 m the formula gives -20, raised
    // to 0.
    return std::max(0.0f, m_MaxDamage * (m_ExplosionRadius - distance) / m_ExplosionRadius);
}

TRI_REGISTER(ShellExplosion)

}  // namespace tri::game
