/*
 * Sets and reads the state of a rigid body by going straight to Bullet when the world has built
 * one, and to stored fields when it has not. Setters store settings such as mass and drag in the
 * component and also apply them to a live Bullet body where that makes sense. Velocities, forces
 * and torques given too early collect in the pending fields instead. Enabling the component
 * fetches the world that setKinematic and onDisable later report to. The explosion and relative
 * pushes work out a world-space vector and hand it to addForce.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"

namespace tri {

TRI_REGISTER(Rigidbody)

namespace {
// Null means there is no host or its object is not a btRigidBody; callers then use the stored or
// pending values.
btRigidBody* bulletBody(Host* h) { return h ? btRigidBody::upcast(h->object.get()) : nullptr; }
}  // namespace

void Rigidbody::onEnable() {
    world_ = &PhysicsWorld::of(engine());
    world_->bodyEnabled(*this);
}

void Rigidbody::onDisable() {
    // world_ is null until the first onEnable, and is not cleared here.
    if (world_) world_->bodyDisabled(*this);
}

bool Rigidbody::validVector(const glm::vec3& v, const char* what) const {
    if (finite(v)) return true;
    diagnostic(std::string("physics: Rigidbody on '") + gameObject().path() + "': " + what +
               " must be finite; it is ignored");
    return false;
}

void Rigidbody::setMass(float kg) {
    // Written as a negated test so that NaN, for which kg > 0 is false, is refused too.
    if (!(kg > 0 && std::isfinite(kg))) {
        diagnostic("physics: Rigidbody on '" + gameObject().path() + "': mass must be positive and finite; it stays " +
                   std::to_string(mass_) + " kg");
        return;
    }
    mass_ = kg;
    if (btRigidBody* b = bulletBody(host_); b && !isKinematic_) {
        btVector3 inertia(0, 0, 0);
        // Inertia depends on both shape and mass, so it is recomputed here. updateInertiaTensor
        // then refreshes the world-space tensor that Bullet derives from it.
        b->getCollisionShape()->calculateLocalInertia(kg, inertia);
        b->setMassProps(kg, inertia);
        b->updateInertiaTensor();
    }
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (btRigidBody* b = bulletBody(host_); b && !isKinematic_) {
        b->setGravity(on ? toBt(world_->gravity()) : btVector3(0, 0, 0));
        b->activate(true);
    }
}

void Rigidbody::setKinematic(bool on) {
    // An unchanged value returns early, so the world is told only of real switches.
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setDrag(float d) {
    if (!std::isfinite(d)) return;
    drag_ = d;
    // Bullet takes both dampings in one call, so the angular one is passed again. Only the values
    // handed over are clamped: with a drag of 3, drag_ keeps 3 and Bullet gets 1.
    if (btRigidBody* b = bulletBody(host_)) b->setDamping(std::clamp(drag_, 0.0f, 1.0f), std::clamp(angularDrag_, 0.0f, 1.0f));
}

void Rigidbody::setAngularDrag(float d) {
    if (!std::isfinite(d)) return;
    angularDrag_ = d;
    if (btRigidBody* b = bulletBody(host_)) b->setDamping(std::clamp(drag_, 0.0f, 1.0f), std::clamp(angularDrag_, 0.0f, 1.0f));
}

void Rigidbody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (btRigidBody* b = bulletBody(host_)) {
        b->setAngularFactor(on ? 0 : 1);
        // A zero angular factor stops new spin from building up but leaves existing spin, so that
        // is cleared as well.
        if (on) b->setAngularVelocity(btVector3(0, 0, 0));
    }
}

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = bulletBody(host_)) {
        host_->settleVelocity(*b);  // a kinematic trigger body's is worked out now
        return toGlm(b->getLinearVelocity());
    }
    return pendingVelocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    if (!validVector(v, "velocity")) return;
    if (btRigidBody* b = bulletBody(host_)) {
        // A live kinematic body ignores the call silently; without a body the value is stored
        // whatever the kinematic flag says.
        if (isKinematic_) return;
        b->setLinearVelocity(toBt(v));
        b->activate(true);
    } else {
        pendingVelocity_ = v;
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = bulletBody(host_)) {
        host_->settleVelocity(*b);
        return toGlm(b->getAngularVelocity());
    }
    return pendingAngular_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    if (!validVector(w, "angular velocity")) return;
    if (btRigidBody* b = bulletBody(host_)) {
        if (isKinematic_) return;
        b->setAngularVelocity(toBt(w));
        b->activate(true);
    } else {
        pendingAngular_ = w;
    }
}

glm::vec3 Rigidbody::position() const {
    // Before the body exists the object's transform answers, so addRelativeForce and
    // addExplosionForce already work then.
    if (btRigidBody* b = bulletBody(host_)) return toGlm(b->getWorldTransform().getOrigin());
    return transform().position();
}

glm::quat Rigidbody::rotation() const {
    if (btRigidBody* b = bulletBody(host_)) return toGlm(b->getWorldTransform().getRotation());
    return transform().rotation();
}

void Rigidbody::addForce(const glm::vec3& f, ForceMode mode) {
    if (!validVector(f, "force")) return;
    if (isKinematic_) return;
    btRigidBody* b = bulletBody(host_);
    switch (mode) {
        case ForceMode::Force:
            if (b) b->applyCentralForce(toBt(f)); else pendingForce_ += f;
            break;
        case ForceMode::Acceleration:
            // Scaled by the mass at the time of the call: 3 m/s² on 2 kg becomes a force of 6.
            if (b) b->applyCentralForce(toBt(f * mass_)); else pendingForce_ += f * mass_;
            break;
        case ForceMode::Impulse:
            // An impulse of 10 on 2 kg adds 5 m/s. The mass is checked again because describe()
            // exposes mass_ directly, bypassing setMass; an unusable one counts as 1.
            if (b) b->applyCentralImpulse(toBt(f)); else pendingVelocity_ += f / (mass_ > 0 && std::isfinite(mass_) ? mass_ : 1.0f);
            break;
        case ForceMode::VelocityChange:
            if (b) b->setLinearVelocity(b->getLinearVelocity() + toBt(f)); else pendingVelocity_ += f;
            break;
    }
    // Bullet does not move a sleeping body, so without this the push would have no effect until
    // something else woke it.
    if (b) b->activate(true);
}

void Rigidbody::addRelativeForce(const glm::vec3& f, ForceMode mode) {
    if (!validVector(f, "force")) return;
    addForce(rotation() * f, mode);
}

void Rigidbody::addTorque(const glm::vec3& t, ForceMode mode) {
    if (!validVector(t, "torque")) return;
    if (isKinematic_ || freezeRotation_) return;
    btRigidBody* b = bulletBody(host_);
    const float dt = engine().time().fixedDeltaTime;
    switch (mode) {
        case ForceMode::Force:
            if (b) b->applyTorque(toBt(t)); else pendingTorque_ += t;
            break;
        case ForceMode::Impulse:
            // There is no pending angular impulse, so it is kept as the torque that gives the same
            // impulse over one fixed step: 2 with a step of 0.02 s becomes 100.
            if (b) b->applyTorqueImpulse(toBt(t)); else pendingTorque_ += t / dt;
            break;
        case ForceMode::Acceleration:
            // Changes the spin at once by one step's worth, without regard to inertia: 5 rad/s²
            // with a step of 0.02 s adds 0.1 rad/s.
            if (b) b->setAngularVelocity(b->getAngularVelocity() + toBt(t * dt)); else pendingAngular_ += t * dt;
            break;
        case ForceMode::VelocityChange:
            if (b) b->setAngularVelocity(b->getAngularVelocity() + toBt(t)); else pendingAngular_ += t;
            break;
    }
    if (b) b->activate(true);
}

void Rigidbody::addExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(force) || !finite(centre) || !std::isfinite(radius) || !std::isfinite(upwardsModifier)) {
        diagnostic("physics: Rigidbody on '" + gameObject().path() +
                   "': explosion force, centre, radius and upward modifier must be finite; it is ignored");
        return;
    }
    if (isKinematic_) return;
    // Distance from the centre to the closest point of the body's bounds.
    glm::vec3 lo, hi;
    if (btRigidBody* b = bulletBody(host_)) {
        btVector3 a, c;
        b->getAabb(a, c);
        lo = toGlm(a);
        hi = toGlm(c);
    } else {
        // With no Bullet bounds yet, the body counts as a single point.
        lo = hi = position();
    }
    // Clamping the centre into the box gives the box's closest point. A centre inside the box
    // gives distance 0 and so full strength.
    const float dist = glm::length(glm::clamp(centre, lo, hi) - centre);
    float strength = force;
    if (radius > 0) {
        if (dist > radius) return;
        // Force 100 with radius 10 and distance 4 leaves 60.
        strength = force * (1 - dist / radius);
    }
    // Lowering the origin tilts the push upwards without changing its strength. For a body 3 m to
    // the side at the centre's height, a modifier of 4 gives the direction (0.6, 0.8, 0).
    const glm::vec3 from = centre - glm::vec3(0, upwardsModifier, 0);
    glm::vec3 dir = position() - from;
    const float len = glm::length(dir);
    // A body sitting on the lowered centre has no usable direction and would divide by about zero,
    // so it is pushed straight up.
    dir = len > 1e-6f ? dir / len : glm::vec3(0, 1, 0);
    addForce(dir * strength, mode);
}

void Rigidbody::wakeUp() {
    // Also restarts Bullet's idle timer, so a resting body that must stay awake needs repeated
    // calls.
    if (btRigidBody* b = bulletBody(host_)) b->activate(true);
}

bool Rigidbody::isSleeping() const {
    btRigidBody* b = bulletBody(host_);
    // False as well while there is no Bullet body.
    return b && !b->isActive();
}

}  // namespace tri
