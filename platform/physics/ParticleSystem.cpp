/*
 * Holds the play state of a particle effect and tells the physics world when a run starts or
 * stops; the sweep is not done here. Enabling fetches the world that play and stop report to.
 */
#include "platform/physics/ParticleSystem.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace tri {

TRI_REGISTER(ParticleSystem)

void ParticleSystem::onEnable() {
    world_ = &PhysicsWorld::of(engine());
    if (playOnAwake_) play();
}

void ParticleSystem::onDisable() { stop(); }

void ParticleSystem::setDuration(float s) {
    if (!std::isfinite(s) || s < 0) {
        diagnostic("physics: ParticleSystem on '" + gameObject().path() + "': duration must be 0 or more and finite; it stays " +
                   std::to_string(duration_) + " s");
        return;
    }
    duration_ = s;
}

void ParticleSystem::play() {
    // Before the first onEnable there is no world, so an early call does nothing.
    if (!world_ || !isActiveAndEnabled()) return;
    if (shape_ != "Cone" && shape_ != "Sphere") {
        diagnostic("physics: ParticleSystem on '" + gameObject().path() + "': unknown shape '" + shape_ + "', using \"Cone\"");
        shape_ = "Cone";
    }
    // describe exposes the field itself, bypassing setDuration's check; -2 or NaN becomes 0 here.
    if (!std::isfinite(duration_) || duration_ < 0) duration_ = 0;
    time_ = 0;
    playing_ = true;
    world_->particleStarted(*this);
}

void ParticleSystem::stop() {
    playing_ = false;
    if (world_) world_->particleStopped(*this);
}

}  // namespace tri
