#pragma once
// A rigid body: makes its object (and the colliders on it and on children
// without a body of their own) move under forces, gravity and contacts.
//
// A dynamic body writes its pose back to the object's transform after every
// physics step; a script that writes the transform teleports it (its velocity
// is kept). A kinematic body follows its transform, pushes dynamic bodies out of
// its way and is not moved by forces; becoming kinematic stops the body.
//
// Velocities and forces set before the body has entered the world (in the frame
// it was spawned) are kept and applied when it does.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/PhysicsTypes.h"

namespace tri {

class PhysicsWorld;
struct Host;

class Rigidbody final : public Component {
    TRI_TYPE(Rigidbody)
public:
    static void describe(Describe<Rigidbody>& d) {
        d.field("mass", &Rigidbody::mass_);
        d.field("drag", &Rigidbody::drag_);
        d.field("angularDrag", &Rigidbody::angularDrag_);
        d.field("useGravity", &Rigidbody::useGravity_);
        d.field("isKinematic", &Rigidbody::isKinematic_);
        d.field("freezeRotation", &Rigidbody::freezeRotation_);
    }

    // Mass in kg; a non-positive or non-finite value is refused with a
    // diagnostic naming the object and the old mass stays.
    float mass() const { return mass_; }
    void setMass(float kg);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool on);
    // Linear and angular damping, fractions of velocity lost per second (0..1).
    void setDrag(float d);
    void setAngularDrag(float d);
    void setFreezeRotation(bool on);

    // World-space velocity (m/s) and angular velocity (radians/s). Setting a
    // non-finite vector is refused with a diagnostic.
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(const glm::vec3& w);
    // The body's pose as the physics world holds it.
    glm::vec3 position() const;
    glm::quat rotation() const;

    // Forces act on the centre of mass. A kinematic body ignores them.
    void addForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);  // in the body's frame
    void addTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    // A push away from `centre`: the direction runs from the centre (lowered by
    // `upwardsModifier` along world up) to the body's centre of mass; the
    // strength falls off linearly from `force` at the centre to 0 at `radius`,
    // measured from the centre to the closest point of the body's bounds, and is
    // 0 beyond the radius. A radius of 0 or less pushes with full strength at any
    // distance.
    void addExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    // Keeps a resting body from falling asleep (or wakes a sleeping one).
    void wakeUp();
    bool isSleeping() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class VehicleController;
    bool validVector(const glm::vec3& v, const char* what) const;

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;

    PhysicsWorld* world_ = nullptr;
    Host* host_ = nullptr;
    bool inWorld_ = false;  // enabled on an active object: the world builds it
    bool dirty_ = false;    // queued for a rebuild
    // Until the body is in the world.
    glm::vec3 pendingVelocity_{0};
    glm::vec3 pendingAngular_{0};
    glm::vec3 pendingForce_{0};   // as a Bullet central force for the next step
    glm::vec3 pendingTorque_{0};
};

}  // namespace tri
