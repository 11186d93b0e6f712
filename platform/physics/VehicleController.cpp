/*
 * Drives a car as a Bullet raycast vehicle on the object's rigid body. Each prestep first makes
 * sure the vehicle belongs to the current body, building or dropping it as needed, then reads the
 * driver and turns the result into engine force, brake and steering per wheel. Script fields and
 * eased driver input are added together and clamped, so both can steer the same car. Wheel order
 * ties the setup to the control loop: indices 0 and 1 are the front pair, 2 and 3 the rear. The
 * world pointer set in onEnable must be there before prestep runs.
 */
#include "platform/physics/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/DrivingControl.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

TRI_REGISTER(VehicleController)

namespace {

// Wheel rays see solid colliders only, never the car's own chassis.
class WheelRaycaster final : public btVehicleRaycaster {
public:
    WheelRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback final : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s)
                : ClosestRayResultCallback(a, b), self(s) {
                // The base check compares group and mask in both directions, so both are opened;
                // the real selection is made in needsCollision.
                m_collisionFilterGroup = kAllGroups;
                m_collisionFilterMask = kAllGroups;
            }
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // Without the first test a ray starting inside the car could hit its own chassis;
                // the second lets wheels pass through triggers.
                if (o == self || !o->hasContactResponse()) return false;
                return ClosestRayResultCallback::needsCollision(proxy);
            }
        } cb(from, to, &chassis_);
        world_.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        // The vehicle takes a non-null pointer to mean ground under the wheel; null leaves the
        // wheel in the air.
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

private:
    btDynamicsWorld& world_;
    const btCollisionObject& chassis_;
};

// NaN and infinity become 0, that is no input, because clamp would let NaN through into the
// forces.
float input(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }
// Zero and negative values also take the fallback, so lengths, stiffness and mass stay positive.
float tuningValue(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }

// Moves `from` towards `to` by at most `step`.
float approach(float from, float to, float step) {
    // Never overshoots: from 0.95 towards 1 by 0.1 gives 1, and from 0.2 towards -1 by 0.1 gives
    // 0.1.
    if (from < to) return std::min(to, from + step);
    return std::max(to, from - step);
}

bool keyHeld(const Input& in, Key a, Key b) { return in.key(a) || in.key(b); }

}  // namespace

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() { release(); }

void VehicleController::onEnable() {
    world_ = &PhysicsWorld::of(engine());
    world_->vehicleEnabled(*this);
}

void VehicleController::onDisable() {
    if (world_) world_->vehicleDisabled(*this);
}

void VehicleController::release() {
    // The world must forget the action before it is destroyed, and the vehicle goes before the
    // raycaster it points to. Calling this with nothing built is harmless, which prestep relies
    // on.
    if (vehicle_ && world_) world_->bullet().removeAction(vehicle_.get());
    vehicle_.reset();
    raycaster_.reset();
    chassis_ = nullptr;
}

bool VehicleController::handBrakeHeld() const {
    return handBrake || (world_ && world_->handBrakePressedFor(*this));
}

float VehicleController::speed() const {
    const Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    if (!rb || !rb->host_) return 0;
    // Speed over the ground: the suspension's bounce along the car's up axis
    // is not driving.
    const glm::vec3 v = rb->velocity();
    const glm::vec3 up = rb->rotation() * glm::vec3(0, 1, 0);
    // With up along y, a velocity of (3, 1, 4) m/s loses its y part, leaving length 5, or 18 km/h.
    // The result has no sign; forwardSpeed tells forwards from backwards.
    return glm::length(v - up * glm::dot(v, up)) * 3.6f;  // m/s to km/h
}

float VehicleController::forwardSpeed() const {
    const Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    if (!rb || !rb->host_) return 0;
    // Negative when rolling backwards, and sideways sliding does not count: 5 m/s straight back
    // gives -18 km/h.
    return glm::dot(rb->velocity(), rb->rotation() * glm::vec3(0, 0, 1)) * 3.6f;
}

void VehicleController::readDriver(float dt) {
    const DrivingControls& controls = DrivingControls::of(engine());
    const Input& in = Input::of(engine());
    const bool keys = driverInput && !in.isPhone();
    const bool accelerator = controls.held(DrivingInput::Accelerator, *this) || (keys && keyHeld(in, Key::Up, Key::W));
    const bool pedal = controls.held(DrivingInput::Brake, *this) || (keys && keyHeld(in, Key::Down, Key::S));
    const bool left = controls.held(DrivingInput::SteerLeft, *this) || (keys && keyHeld(in, Key::Left, Key::A));
    const bool right = controls.held(DrivingInput::SteerRight, *this) || (keys && keyHeld(in, Key::Right, Key::D));

    float targetThrottle = accelerator ? 1.0f : 0.0f;
    driverBrake = 0;
    if (pedal) {
        const float limit = std::isfinite(reverseBelow) ? reverseBelow : 0.0f;
        // One pedal both brakes and reverses. With reverseBelow at 5, pressing it at 20 km/h
        // brakes, and at 4 km/h it asks for reverse throttle. It overrides the accelerator in
        // either case. The brake is not eased: it is 0 or 1 afresh each step.
        if (forwardSpeed() > limit) {
            driverBrake = 1;
            targetThrottle = 0;
        } else {
            targetThrottle = -1;
        }
    }
    // Right is positive, and holding both directions cancels to 0.
    const float targetSteering = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    // From rest to full (0 to 1) takes inputEaseTime; 0 or a bad value: at once.
    const float step = std::isfinite(inputEaseTime) && inputEaseTime > 0 ? dt / inputEaseTime : 2.0f;
    driverThrottle = approach(std::isfinite(driverThrottle) ? driverThrottle : 0, targetThrottle, step);
    driverSteering = approach(std::isfinite(driverSteering) ? driverSteering : 0, targetSteering, step);
}

int VehicleController::wheelsOnGround() const {
    if (!vehicle_) return 0;
    int n = 0;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i)
        if (vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
    return n;
}

void VehicleController::prestep(float dt) {
    Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    btRigidBody* body = rb && rb->host_ ? btRigidBody::upcast(rb->host_->object.get()) : nullptr;
    // Runs only when the body appears, vanishes or is replaced. Suspension, friction and wheel
    // layout are read here alone, so changing those fields later has no effect on a vehicle
    // already built, unlike the forces and inputs below.
    if (body != chassis_) {
        release();
        if (!body) return;
        chassis_ = body;
        btRaycastVehicle::btVehicleTuning tuning;
        const float k = tuningValue(suspensionStiffness, 30);
        tuning.m_suspensionStiffness = k;
        // Damping follows the stiffness through its square root, so a stiffer spring keeps the
        // same character. For k = 30 this gives about 3.29 for compression and 5.48 for rebound.
        tuning.m_suspensionCompression = 0.3f * 2 * std::sqrt(k);
        tuning.m_suspensionDamping = 0.5f * 2 * std::sqrt(k);
        tuning.m_frictionSlip = tuningValue(wheelFriction, 2.5f);
        tuning.m_maxSuspensionTravelCm = 50;
        // Each wheel may push with up to twice the car's weight: 19620 N for 1000 kg.
        tuning.m_maxSuspensionForce = tuningValue(rb->mass(), 1) * 9.81f * 2;
        raycaster_ = std::make_unique<WheelRaycaster>(world_->bullet(), *body);
        vehicle_ = std::make_unique<btRaycastVehicle>(tuning, body, raycaster_.get());
        vehicle_->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
        // A car standing still would otherwise be put to sleep by Bullet.
        body->setActivationState(DISABLE_DEACTIVATION);
        world_->bullet().addAction(vehicle_.get());
        const float halfTrack = tuningValue(track, 1.6f) / 2, halfBase = tuningValue(wheelBase, 2.6f) / 2;
        const float h = std::isfinite(wheelHeight) ? wheelHeight : 0;
        const btVector3 down(0, -1, 0), axle(-1, 0, 0);
        const float rest = tuningValue(suspensionRestLength, 0.35f), radius = tuningValue(wheelRadius, 0.35f);
        // Front left, front right, rear left, rear right.
        const btVector3 mounts[4] = {{-halfTrack, h, halfBase}, {halfTrack, h, halfBase},
                                     {-halfTrack, h, -halfBase}, {halfTrack, h, -halfBase}};
        for (int i = 0; i < 4; ++i) {
            btWheelInfo& w = vehicle_->addWheel(mounts[i], down, axle, rest, radius, tuning, i < 2);
            w.m_rollInfluence = 0.1f;
        }
    }
    if (!vehicle_) return;
    currentSpeed = speed();
    readDriver(dt);

    const bool held = handBrakeHeld();
    // Each source is cleaned first and the sum clamped again, so 0.7 from a script plus 0.6 from
    // the driver gives 1.
    const float t = input(input(throttle, -1, 1) + driverThrottle, -1, 1);
    const float b = std::max(input(brake, 0, 1), driverBrake);
    const float s = input(input(steering, -1, 1) + driverSteering, -1, 1);
    // The brake pedal and the hand brake both cut the engine: Bullet's wheels
    // brake only while they are not driven.
    const float engineForce = (held || b > 0) ? 0.0f : t * std::max(0.0f, std::isfinite(maxMotorForce) ? maxMotorForce : 0.0f);
    int driven = 0;
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        // A driveWheels of 2 drives all four, 0 the front pair, and any other value the rear pair.
        if (driveWheels == 2 || (driveWheels == 0) == front) ++driven;
    }
    const float steer = glm::radians(s * (std::isfinite(maxSteerAngle) ? maxSteerAngle : 0.0f));
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const bool drives = driveWheels == 2 || (driveWheels == 0) == front;
        // The force is shared out, so the total does not depend on the layout: 3000 becomes 1500
        // on each of two wheels or 750 on each of four. Zero is written too, because a wheel keeps
        // its last force until told otherwise.
        vehicle_->applyEngineForce(drives && driven ? engineForce / static_cast<float>(driven) : 0.0f, i);
        float brakeImpulse = b * std::max(0.0f, maxBrakeForce);
        // The stronger brake wins on the rear wheels; the two are not added. With 20 from the
        // pedal and 50 from the hand brake, the rear gets 50 and the front 20.
        if (held && !front) brakeImpulse = std::max(brakeImpulse, std::max(0.0f, handBrakeForce));
        // Lets a coasting car slow down. It depends on the car's total engine force, so undriven
        // wheels roll freely while the others pull.
        if (engineForce == 0 && brakeImpulse == 0) brakeImpulse = std::max(0.0f, rollingResistance);
        vehicle_->setBrake(std::isfinite(brakeImpulse) ? brakeImpulse : 0.0f, i);
        if (front) vehicle_->setSteeringValue(steer, i);
    }
}

}  // namespace tri
