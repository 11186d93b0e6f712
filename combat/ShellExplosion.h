#pragma once
// An exploding shell: on its first trigger contact of any kind (any tag) it
// pushes every rigid body within m_ExplosionRadius on the layers of m_TankMask
// away from its position, removes its explosion effect after the effect's
// duration, removes itself, and destroys the touched object if it is tagged
// "Cool" (playing m_ShootingAudio). Removal is deferred to the end of the frame,
// so the shell and the "Cool" object go together.
//
// Edge cases: an empty mask pushes nothing and the shell still goes. The
// damage each pushed body would take (max(0, m_MaxDamage × (radius − distance)
// / radius)) is computed and applied to nothing: what a shell does to fighters
// and robots comes from its tag entering their volumes, so applying it too
// would hit them twice.
//
// The designer provides m_TankMask, m_ExplosionParticles (a ParticleSystem) and
// m_ShootingAudio; m_ExplosionAudio, m_MaxDamage and m_MaxLifeTime are kept
// for the designer but unused. The shell needs a trigger collider (a
// Rigidbody with only triggers is a flying trigger).
#include <glm/glm.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/PhysicsTypes.h"

namespace tri::game {

class ShellExplosion : public Script {
    TRI_TYPE(ShellExplosion)
public:
    // Designer-set.
    LayerMask m_TankMask = LayerMask::none();
    Ref<ParticleSystem> m_ExplosionParticles;
    Ref<AudioSource> m_ExplosionAudio;  // unused
    Ref<AudioSource> m_ShootingAudio;   // played when a "Cool" object is destroyed
    float m_MaxDamage = 100;            // unused
    float m_ExplosionForce = 1000;
    float m_MaxLifeTime = 2;            // unused
    float m_ExplosionRadius = 5;

    static void describe(Describe<ShellExplosion>& d) {
        d.field("m_TankMask", &ShellExplosion::m_TankMask);
        d.field("m_ExplosionParticles", &ShellExplosion::m_ExplosionParticles);
        d.field("m_ExplosionAudio", &ShellExplosion::m_ExplosionAudio);
        d.field("m_ShootingAudio", &ShellExplosion::m_ShootingAudio);
        d.field("m_MaxDamage", &ShellExplosion::m_MaxDamage);
        d.field("m_ExplosionForce", &ShellExplosion::m_ExplosionForce);
        d.field("m_MaxLifeTime", &ShellExplosion::m_MaxLifeTime);
        d.field("m_ExplosionRadius", &ShellExplosion::m_ExplosionRadius);
    }

    void onTriggerEnter(Collider& other) override;
    // The damage a body at `target` would take; never negative.
    float CalculateDamage(const glm::vec3& target) const;
};

}  // namespace tri::game
