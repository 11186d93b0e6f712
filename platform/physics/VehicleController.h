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
//
// Driver input. With `driverInput` set (the player's car), the on-screen
// driving controls (DrivingControl.h) and, on the desktop, the arrow keys and
// W/A/S/D add to those inputs: the accelerator (Up, W) throttle 1; the
// brake/reverse pedal (Down, S) the brake while the car rolls forward faster
// than `reverseBelow` km/h, reverse (throttle -1) once it is slower or rolls
// backward; steer left (Left, A) -1 and right (Right, D) 1. Throttle and
// steering from the driver ease towards their target, from rest to full in
// `inputEaseTime` seconds (0: at once), and back as gently; the brake bites at once. A control
// that names this car in its `vehicle` drives it even without `driverInput`.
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
        d.field("driverInput", &VehicleController::driverInput);
        d.field("inputEaseTime", &VehicleController::inputEaseTime);
        d.field("reverseBelow", &VehicleController::reverseBelow);
        d.field("driverThrottle", &VehicleController::driverThrottle);
        d.field("driverSteering", &VehicleController::driverSteering);
        d.field("driverBrake", &VehicleController::driverBrake);
        d.field("currentSpeed", &VehicleController::currentSpeed);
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

    // Driver input (see the top of this file).
    bool driverInput = true;     // on-screen controls and desktop keys drive this car
    float inputEaseTime = 0.25f; // seconds from rest to full throttle or steering
    float reverseBelow = 1;      // km/h: the brake pedal reverses below this forward speed
    // Run-time state, for testers: the driver's eased throttle and steering and
    // its brake as of the last physics step, and speed() at the start of it.
    float driverThrottle = 0;
    float driverSteering = 0;
    float driverBrake = 0;
    float currentSpeed = 0;

    // Current speed over the ground in km/h (the body's velocity without its
    // part along the car's up axis), never negative; 0 while the car is not in
    // the world.
    float speed() const;
    // Whether the hand brake is held this step (own flag or a pressed control).
    bool handBrakeHeld() const;
    int wheelsOnGround() const;
    // Speed along the car's forward axis in km/h: negative while rolling backward.
    float forwardSpeed() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    void prestep(float dt);  // builds the vehicle when needed, applies inputs
    void release();
    void readDriver(float dt);

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    btRigidBody* chassis_ = nullptr;
};

}  // namespace tri
