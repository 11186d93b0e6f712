// The spin the form change switches on and off.
#include <gtest/gtest.h>

#include <cmath>

#include "control/Rotation.h"
#include "platform/engine/Engine.h"

using namespace tri;
using namespace tri::game;

TEST(Rotation, SpinsForwardSpeedTimesRotateAmountPerSecondOfGameTime) {
    struct Case {
        glm::vec3 amount;
        float forwardSpeed;
        float timeScale;
        bool enabled;
        float degrees;  // about the object's own vertical axis after one real second
    };
    const Case cases[] = {
        {{0, 1, 0}, 25, 1, true, 25},   // the default multiplier: 25 degrees per second
        {{0, 2, 0}, 10, 1, true, 20},
        {{0, 1, 0}, 25, 0.2f, true, 5},  // slow motion
        {{0, 1, 0}, 25, 0, true, 0},     // paused
        {{0, 1, 0}, 25, 1, false, 0},    // switched off
    };
    for (const Case& c : cases) {
        Engine e;
        GameObject& body = e.createObject("Body");
        body.transform().setEulerAngles({0, 0, 0});
        auto& spin = body.addComponent<Rotation>();
        EXPECT_EQ(spin.forwardSpeed, 25.0f);
        spin.RotateAmount = c.amount;
        spin.forwardSpeed = c.forwardSpeed;
        spin.setEnabled(c.enabled);
        e.runFrame(0);  // start
        e.setTimeScale(c.timeScale);
        e.runSeconds(1.0, 1.0 / 50.0);
        const glm::vec3 fwd = body.transform().forward();
        const float yaw = glm::degrees(std::atan2(fwd.x, fwd.z));
        EXPECT_NEAR(yaw, c.degrees, 0.01f) << "amount y " << c.amount.y << " scale " << c.timeScale;
    }
}
