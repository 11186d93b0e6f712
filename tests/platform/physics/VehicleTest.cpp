// The player's car: speed in km/h, throttle, steering and the hand brake.
#include "PhysicsFixture.h"

namespace tri::test {
namespace {

class VehicleTest : public PhysicsTest {
protected:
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
    EXPECT_GT(after2s, after1s);
    EXPECT_GT(car->transform().position().z, 3);  // drives forward (+z)
}

TEST_F(VehicleTest, SpeedIsNeverNegativeInReverse) {
    vc->throttle = -1;
    steps(100);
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

class HandBrake : public VehicleTest, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(HandBrake, HeldStopsTheCar) {
    HandBrakeControl* control = nullptr;
    if (GetParam().viaControl) control = &object("HandBrakeButton", {0, 0, 0}).addComponent<HandBrakeControl>();
    vc->throttle = 1;
    steps(100);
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
    EXPECT_GT(vc->speed(), 0.5f * driving / 2);  // released: it drives off again
}

INSTANTIATE_TEST_SUITE_P(Inputs, HandBrake,
                         ::testing::Values(BrakeCase{"Flag", false}, BrakeCase{"OnScreenControl", true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(VehicleTest, KinematicCarStandsStillAndReadsZero) {
    car->getComponent<Rigidbody>()->setKinematic(true);
    vc->throttle = 1;
    steps(50);
    EXPECT_LT(vc->speed(), 0.01f);
}

}  // namespace
}  // namespace tri::test
