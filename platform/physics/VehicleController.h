#pragma once
// The player's drivable car: Bullet's raycast vehicle on the object's Rigidbody
// (which must be on the same object and carry the chassis colliders).
//
// Four wheels are laid out from `wheelBase`, `track` and `wheelHeight` around
// the object's origin; the front pair steers, `driveWheels` choose which pair
// the engine drives. Inputs are read every physics step:
//   throttle  -1..1  engine force = throttle × maxMotorForce (negative reverses)
//   brake      0..1  brake on all four wheels
//   steering  -1..1  front wheels turned by steering × maxSteerAngle (positive: right)
//   hand brake       locks the rear wheels and cuts the engine; held when
//                    handBrake is set or a HandBrakeControl for this car is pressed
// Out-of-range inputs are clamped, non-finite ones read as 0.
#include <memory>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

class btRaycastVehicle;
class btVehicleRaycaster;
class btRigidBody;

namespace tri {

class PhysicsWorld;

class VehicleController : public Component {
    TRI_TYPE(VehicleController)
public:
    static void describe(Describe<VehicleController>& d) {
        d.field("throttle", &VehicleController::throttle);
        d.field("brake", &VehicleController::brake);
        d.field("steering", &VehicleController::steering);
        d.field("handBrake", &VehicleController::handBrake);
        d.field("maxMotorForce", &VehicleController::maxMotorForce);
        d.field("maxBrakeForce", &VehicleController::maxBrakeForce);
        d.field("handBrakeForce", &VehicleController::handBrakeForce);
        d.field("rollingResistance", &VehicleController::rollingResistance);
        d.field("maxSteerAngle", &VehicleController::maxSteerAngle);
        d.field("driveWheels", &VehicleController::driveWheels);
        d.field("wheelRadius", &VehicleController::wheelRadius);
        d.field("wheelBase", &VehicleController::wheelBase);
        d.field("track", &VehicleController::track);
        d.field("wheelHeight", &VehicleController::wheelHeight);
        d.field("suspensionRestLength", &VehicleController::suspensionRestLength);
        d.field("suspensionStiffness", &VehicleController::suspensionStiffness);
        d.field("wheelFriction", &VehicleController::wheelFriction);
    }
    VehicleController();
    ~VehicleController() override;

    // Inputs.
    float throttle = 0;
    float brake = 0;
    float steering = 0;
    bool handBrake = false;

    // Tuning (newtons, degrees, metres).
    float maxMotorForce = 3000;
    float maxBrakeForce = 120;
    float handBrakeForce = 400;
    float rollingResistance = 4;  // a light brake while coasting
    float maxSteerAngle = 30;
    int driveWheels = 2;          // 0 front, 1 rear, 2 all four
    float wheelRadius = 0.35f;
    float wheelBase = 2.6f;
    float track = 1.6f;
    float wheelHeight = 0;        // wheel mounts, relative to the object's origin
    float suspensionRestLength = 0.35f;
    float suspensionStiffness = 30;
    float wheelFriction = 2.5f;

    // Current speed over the ground in km/h (the body's velocity without its
    // part along the car's up axis), never negative; 0 while the car is not in
    // the world.
    float speed() const;
    // Whether the hand brake is held this step (own flag or a pressed control).
    bool handBrakeHeld() const;
    int wheelsOnGround() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    void prestep(float dt);  // builds the vehicle when needed, applies inputs
    void release();

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    btRigidBody* chassis_ = nullptr;
};

}  // namespace tri
