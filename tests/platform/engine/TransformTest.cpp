// Transform conventions: Euler order z-x-y in degrees, own-frame rotation on the right, look rotations.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

using namespace tri;

namespace {
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Transform, EulerAnglesRoundTripAndFollowTheZThenXThenYOrder) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {80, 300, 170}, {350, 10, 5}};
    for (const glm::vec3& e : cases) {
        const glm::vec3 back = eulerFromQuat(quatFromEuler(e));
        const glm::quat q1 = quatFromEuler(e), q2 = quatFromEuler(back);
        EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
    }
    // Yaw 90 turns forward (+z) to +x; pitch 90 turns it down to -y.
    expectNear(quatFromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    expectNear(quatFromEuler({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
    // z applies first: roll then yaw moves the right axis onto the yawed up-tilted frame.
    const glm::quat zxy = quatFromEuler({0, 90, 90});
    expectNear(zxy * glm::vec3(1, 0, 0), quatFromEuler({0, 90, 0}) * (quatFromEuler({0, 0, 90}) * glm::vec3(1, 0, 0)));
}

TEST(Transform, WorldAndLocalPosesThroughParents) {
    Engine e;
    GameObject& p = e.createObject("P");
    GameObject& c = e.createObject("C", &p);
    p.transform().setPosition({10, 0, 0});
    p.transform().setEulerAngles({0, 90, 0});
    c.transform().setLocalPosition({0, 0, 2});
    expectNear(c.transform().position(), {12, 0, 0});
    c.transform().setPosition({10, 5, 0});
    expectNear(c.transform().localPosition(), {0, 5, 0});
    c.setParent(nullptr);  // keeps the world pose
    expectNear(c.transform().position(), {10, 5, 0});
    expectNear(c.transform().forward(), {1, 0, 0});
}

TEST(Transform, TranslateAndRotateInOwnFrameOrWorld) {
    Engine e;
    Transform& t = e.createObject("T").transform();
    t.setEulerAngles({0, 90, 0});
    t.translate({0, 0, 1});  // own forward is world +x
    expectNear(t.position(), {1, 0, 0});
    t.translate({0, 0, 1}, Space::World);
    expectNear(t.position(), {1, 0, 1});
    t.rotate({90, 0, 0});  // pitch about its own right axis
    expectNear(t.forward(), {0, -1, 0});
    t.lookAt(t.position() + glm::vec3(0, 0, -5));
    expectNear(t.forward(), {0, 0, -1});
    expectNear(t.up(), {0, 1, 0});
}
