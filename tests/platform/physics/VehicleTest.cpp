// The player's car: speed in km/h, throttle, steering and the hand brake.
#include "PhysicsFixture.h"
#include "platform/input/Input.h"
#include "platform/physics/DrivingControl.h"

namespace tri::test {
namespace {

// Drives a simulated car for a fixed number of physics steps, then checks its speed, position and
// wheel contact against loose bounds. The fixture builds a road and a car and lets the car settle
// before a test body runs; a derived fixture adds four press-and-hold controls to the same scene.
// Tests give input on the controller itself, through controls or through keys, step the world, and
// read the result back from the controller or the car's transform. A step is 0.02 s, so 50 steps
// are one second.
class VehicleTest : public PhysicsTest {
protected:
    // Both pointers are borrowed and set in SetUp. googletest makes a new fixture object for each
    // test, so no car state carries over.
    GameObject* car = nullptr;
    VehicleController* vc = nullptr;
    void SetUp() override {
        staticBox("Road", {0, -0.5f, 0}, {200, 1, 400});
        car = &object("Car", {0, 0.8f, 0});
        box(*car, {1.8f, 0.6f, 4.2f});
        body(*car, 1200);
        vc = &car->addComponent<VehicleController>();
        steps(100);  // settle on the suspension
    }
};

TEST_F(VehicleTest, ReadsZeroAtRestAndRisesUnderThrottle) {
    EXPECT_EQ(vc->wheelsOnGround(), 4);
    EXPECT_LT(vc->speed(), 0.5f);  // the speed text shows 0
    vc->throttle = 1;
    steps(50);
    const float after1s = vc->speed();
    steps(50);
    const float after2s = vc->speed();
    EXPECT_GT(after1s, 5);
    // Two samples a second apart show that the car is still gaining speed, not just that it moved
    // once.
    EXPECT_GT(after2s, after1s);
    EXPECT_GT(car->transform().position().z, 3);  // drives forward (+z)
}

TEST_F(VehicleTest, ACarPutAwayLeavesTheWorldAndDrivesAgainWhenBack) {
    // The hero's car while another form is out: its object is inactive, and
    // neither its wheels nor its chassis cost a step.
    const size_t hostsWithCar = world().hostCount();
    car->setActive(false);
    steps(2);
    EXPECT_EQ(vc->wheelsOnGround(), 0);
    EXPECT_EQ(world().hostCount(), hostsWithCar - 1);
    car->setActive(true);
    // One second to come to rest on the wheels again before the throttle is applied.
    steps(50);
    EXPECT_EQ(vc->wheelsOnGround(), 4);
    vc->throttle = 1;
    steps(50);
    EXPECT_GT(vc->speed(), 5);
}

TEST_F(VehicleTest, SpeedIsNeverNegativeInReverse) {
    vc->throttle = -1;
    steps(100);
    // speed() has no sign: it reads above 5 while z falls. forwardSpeed() is the one that goes
    // negative in reverse.
    EXPECT_GT(vc->speed(), 5);
    EXPECT_LT(car->transform().position().z, -1);
}

TEST_F(VehicleTest, PositiveSteeringTurnsRight) {
    vc->throttle = 1;
    vc->steering = 1;
    steps(150);
    EXPECT_GT(car->transform().position().x, 1);
}

struct BrakeCase {
    const char* name;
    bool viaControl;
};

// WithParamInterface adds only the parameter; the test base class already comes in through
// VehicleTest.
class HandBrake : public VehicleTest, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(HandBrake, HeldStopsTheCar) {
    HandBrakeControl* control = nullptr;
    // The button is given no vehicle, yet pressing it must make the car's handBrakeHeld() true
    // before another step runs. A null control selects the plain flag below.
    if (GetParam().viaControl) control = &object("HandBrakeButton", {0, 0, 0}).addComponent<HandBrakeControl>();
    vc->throttle = 1;
    steps(100);
    // Without this, a car that never moved would pass the check for a speed below 1.
    ASSERT_GT(vc->speed(), 10);
    const float driving = vc->speed();
    // The driver keeps the throttle down: the hand brake still wins.
    if (control)
        control->setPressed(true);
    else
        vc->handBrake = true;
    EXPECT_TRUE(vc->handBrakeHeld());
    steps(200);
    EXPECT_LT(vc->speed(), 1);
    if (control)
        control->setPressed(false);
    else
        vc->handBrake = false;
    steps(50);
    // The bound is a quarter of the earlier speed: from 12 it asks for more than 3 after one
    // second.
    EXPECT_GT(vc->speed(), 0.5f * driving / 2);  // released: it drives off again
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Inputs, HandBrake,
                         ::testing::Values(BrakeCase{"Flag", false}, BrakeCase{"OnScreenControl", true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(VehicleTest, KinematicCarStandsStillAndReadsZero) {
    car->getComponent<Rigidbody>()->setKinematic(true);
    vc->throttle = 1;
    steps(50);
    EXPECT_LT(vc->speed(), 0.01f);
}

// The on-screen driving controls: press-and-hold pedals and steer buttons.
class DriverTest : public VehicleTest {
protected:
    DrivingControl& control(DrivingInput input) {
        auto& c = object(std::string(drivingInputName(input)), {0, 0, 0}).addComponent<DrivingControl>();
        c.input = input;
        return c;
    }
    DrivingControl *accelerator = nullptr, *pedal = nullptr, *left = nullptr, *right = nullptr;
    void SetUp() override {
        // The base goes first: it creates the car and settles it before any control exists.
        VehicleTest::SetUp();
        accelerator = &control(DrivingInput::Accelerator);
        pedal = &control(DrivingInput::Brake);
        left = &control(DrivingInput::SteerLeft);
        right = &control(DrivingInput::SteerRight);
    }
};

// The limits are inclusive, and a limit of 100 or -100 just leaves that side open.
struct PedalCase {
    const char* name;
    bool accelerate, brake, steerLeft, steerRight;
    float minZ, maxZ;  // where the car is after 2 s
    float minX, maxX;
};

class Pedals : public DriverTest, public ::testing::WithParamInterface<PedalCase> {};

TEST_P(Pedals, DriveSteerAndStopTheCar) {
    const PedalCase& c = GetParam();
    // All four controls are set in every case, so a case states its whole input.
    accelerator->setPressed(c.accelerate);
    pedal->setPressed(c.brake);
    left->setPressed(c.steerLeft);
    right->setPressed(c.steerRight);
    steps(100);
    const glm::vec3 p = car->transform().position();
    EXPECT_GE(p.z, c.minZ);
    EXPECT_LE(p.z, c.maxZ);
    EXPECT_GE(p.x, c.minX);
    EXPECT_LE(p.x, c.maxX);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, Pedals,
    ::testing::Values(PedalCase{"AcceleratorStraightAhead", true, false, false, false, 3, 100, -0.5f, 0.5f},
                      PedalCase{"AcceleratorAndSteerRightCurveRight", true, false, false, true, 1, 100, 1, 100},
                      PedalCase{"AcceleratorAndSteerLeftCurveLeft", true, false, true, false, 1, 100, -100, -1},
                      PedalCase{"BrakeFromRestReverses", false, true, false, false, -100, -1, -0.5f, 0.5f},
                      PedalCase{"SteeringAloneStands", false, false, false, true, -0.2f, 0.2f, -0.2f, 0.2f}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(DriverTest, TheBrakePedalStopsARollingCarBeforeItReverses) {
    accelerator->setPressed(true);
    steps(100);
    ASSERT_GT(vc->forwardSpeed(), 10);
    accelerator->setPressed(false);
    pedal->setPressed(true);
    steps(1);
    // One step after the press the brake is already at full.
    EXPECT_EQ(vc->driverBrake, 1);
    int stepsToStop = 0;
    // The cap of 500 steps ends the loop if the car never slows; the check below then fails.
    while (vc->forwardSpeed() > vc->reverseBelow && stepsToStop < 500) {
        steps(1);
        ++stepsToStop;
    }
    EXPECT_LT(stepsToStop, 250);  // stopped within 5 s
    steps(100);                   // held on: backs away
    // The same pedal now drives the car backwards, so the brake itself must be off.
    EXPECT_EQ(vc->driverBrake, 0);
    EXPECT_LT(vc->forwardSpeed(), -3);
}

TEST_F(DriverTest, ThrottleAndSteeringEaseInAndOutOverTheEaseTime) {
    vc->inputEaseTime = 0.2f;  // 10 steps of 0.02 s from rest to full
    accelerator->setPressed(true);
    right->setPressed(true);
    steps(5);
    // Each step moves the input by 0.02 / 0.2 = 0.1, so five steps give 0.5. The tolerance covers
    // float rounding in the sums.
    EXPECT_NEAR(vc->driverThrottle, 0.5f, 1e-4f);
    EXPECT_NEAR(vc->driverSteering, 0.5f, 1e-4f);
    steps(5);
    EXPECT_NEAR(vc->driverThrottle, 1, 1e-4f);
    right->setPressed(false);
    left->setPressed(true);  // across: from 1 to -1 takes twice as long
    steps(10);
    // Ten steps of 0.1 take the steering from 1 only to the centre; ten more reach -1.
    EXPECT_NEAR(vc->driverSteering, 0, 1e-4f);
    steps(10);
    EXPECT_NEAR(vc->driverSteering, -1, 1e-4f);
    accelerator->setPressed(false);
    steps(3);
    // Letting go eases at the same rate: 1 - 3 * 0.1 = 0.7.
    EXPECT_NEAR(vc->driverThrottle, 0.7f, 1e-4f);
}

TEST_F(DriverTest, DesktopKeysFeedTheSameInputsPhonesIgnoreThem) {
    struct Case {
        PlatformKind platform;
        Key key;
        float throttle, steering;
    };
    const Case cases[] = {
        {PlatformKind::Desktop, Key::Up, 1, 0},     {PlatformKind::Desktop, Key::W, 1, 0},
        {PlatformKind::Desktop, Key::Down, -1, 0},  {PlatformKind::Desktop, Key::S, -1, 0},
        {PlatformKind::Desktop, Key::Left, 0, -1},  {PlatformKind::Desktop, Key::A, 0, -1},
        {PlatformKind::Desktop, Key::Right, 0, 1},  {PlatformKind::Desktop, Key::D, 0, 1},
        {PlatformKind::Phone, Key::Up, 0, 0},
    };
    // With no easing a single step reaches the full value, so exact comparison works.
    vc->inputEaseTime = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(keyName(c.key)));
        // Set for each case because the engine, and its platform setting, is shared by the whole
        // loop.
        Input::of(engine).setPlatform(c.platform);
        Input::of(engine).source().key(c.key, true);
        steps(1);
        EXPECT_EQ(vc->driverThrottle, c.throttle);
        EXPECT_EQ(vc->driverSteering, c.steering);
        // The release is checked too, and it keeps a held key from leaking into the next case.
        Input::of(engine).source().key(c.key, false);
        steps(1);
        EXPECT_EQ(vc->driverThrottle, 0);
    }
}

TEST_F(DriverTest, ADisabledControlLetsGoAndACarWithoutDriverInputTakesOnlyItsOwnControls) {
    vc->inputEaseTime = 0;
    accelerator->setPressed(true);
    // Disabling must drop the press by itself; setPressed(false) is not called.
    accelerator->setEnabled(false);
    steps(1);
    EXPECT_FALSE(accelerator->pressed());
    EXPECT_EQ(vc->driverThrottle, 0);

    vc->driverInput = false;
    right->setPressed(true);
    steps(1);
    EXPECT_EQ(vc->driverSteering, 0);
    // The button is still held from before. Naming the car on the control is enough to steer it,
    // although driverInput stays false.
    right->vehicle = vc;
    steps(1);
    EXPECT_EQ(vc->driverSteering, 1);
}

}  // namespace
}  // namespace tri::test
