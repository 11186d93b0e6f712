// Transform conventions: Euler order z-x-y in degrees, own-frame rotation on the right, look rotations.
#include <cmath>
#include <string>
#include <vector>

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

// The watch epoch steps for every change to a watched transform or its chain,
// and for nothing else: movers that are not watched leave caches valid.
TEST(Transform, TheWatchEpochStepsOnlyForWatchedTransforms) {
    struct Case {
        const char* change;
        void (*apply)(Engine&, GameObject& node, GameObject& parent, GameObject& mover);
        bool steps;
    };
    const Case cases[] = {
        {"an unwatched object moves", [](Engine&, GameObject&, GameObject&, GameObject& m) { m.transform().setPosition({1, 2, 3}); }, false},
        {"an unwatched object is destroyed", [](Engine& e, GameObject&, GameObject&, GameObject& m) { e.destroy(m); }, false},
        {"the node turns", [](Engine&, GameObject& n, GameObject&, GameObject&) { n.transform().setEulerAngles({0, 30, 0}); }, true},
        {"the node is scaled", [](Engine&, GameObject& n, GameObject&, GameObject&) { n.transform().setLocalScale({2, 2, 2}); }, true},
        {"its parent moves", [](Engine&, GameObject&, GameObject& p, GameObject&) { p.transform().translate({0, 1, 0}); }, true},
        {"the node leaves its parent", [](Engine&, GameObject& n, GameObject&, GameObject&) { n.setParent(nullptr, false); }, true},
        {"the node is destroyed", [](Engine& e, GameObject& n, GameObject&, GameObject&) { e.destroy(n); }, true},
    };
    for (const Case& c : cases) {
        Engine e;
        GameObject& parent = e.createObject("Parent");
        GameObject& node = e.createObject("Node", &parent);
        GameObject& mover = e.createObject("Mover");
        node.transform().watch();
        EXPECT_TRUE(parent.transform().watched()) << "a watch covers the parents";
        const uint64_t before = Transform::watchEpoch();
        c.apply(e, node, parent, mover);
        e.runFrame(1.0 / 60);  // destruction happens at the frame's end
        EXPECT_EQ(Transform::watchEpoch() != before, c.steps) << c.change;
    }
}

// World poses are built level by level without recursion for ordinary
// hierarchies and go on by recursion past a long chain: every depth, on either
// side of that bound, must give what the composed matrices give.
TEST(Transform, ChainsOfAnyDepthGiveTheWorldPoseTheirLevelsCompose) {
    for (const int depth : {1, 2, 15, 16, 17, 40}) {
        Engine e;
        GameObject* o = &e.createObject("L0");
        for (int i = 1; i < depth; ++i) o = &e.createObject("L" + std::to_string(i), o);
        // Each level: a step, a turn and a slight growth (uniform, so the
        // matrix's columns stay the rotation's axes).
        for (GameObject* p = o; p; p = p->parent()) {
            p->transform().setLocalPosition({0.5f, 0.1f, 1});
            p->transform().setLocalEulerAngles({3, 10, 1});
            p->transform().setLocalScale(glm::vec3(1.01f));
        }
        const Transform& t = o->transform();
        const glm::mat4 m = t.localToWorld();
        const std::string at = "depth " + std::to_string(depth);
        expectNear(t.position(), glm::vec3(m[3]), 1e-3f);
        expectNear(t.forward(), glm::normalize(glm::vec3(m[2])), 1e-4f);
        expectNear(t.up(), glm::normalize(glm::vec3(m[1])), 1e-4f);
        expectNear(t.lossyScale(), glm::vec3(std::pow(1.01f, static_cast<float>(depth))), 1e-4f);
        const glm::vec3 point{2, -1, 4};
        expectNear(t.inverseTransformPoint(t.transformPoint(point)), point, 1e-3f);
        o->transform().setPosition({7, 8, 9});
        expectNear(o->transform().position(), {7, 8, 9}, 1e-3f);
        o->transform().setRotation(quatFromEuler({0, 45, 0}));
        expectNear(o->transform().forward(), quatFromEuler({0, 45, 0}) * glm::vec3(0, 0, 1), 1e-4f);
        if (HasFailure()) FAIL() << at;
    }
}

// World rotation and scale are the locals multiplied from the root down, to
// the bit, whatever shortcut a depth takes: the physics and the scripts must
// read the same pose from any of them.
TEST(Transform, WorldRotationAndScaleAreTheLocalsFoldedFromTheRootDown) {
    for (const int depth : {1, 2, 3, 4, 17}) {
        Engine e;
        GameObject* o = &e.createObject("L0");
        for (int i = 1; i < depth; ++i) o = &e.createObject("L" + std::to_string(i), o);
        int level = 0;
        for (GameObject* p = o; p; p = p->parent(), ++level) {
            p->transform().setLocalEulerAngles({7.0f + level, 33.0f * level, 11});
            p->transform().setLocalScale({1.3f + 0.01f * level, 0.9f, 1.05f});
        }
        std::vector<const Transform*> chain;  // root first
        for (const GameObject* p = o; p; p = p->parent()) chain.insert(chain.begin(), &p->transform());
        glm::quat r = chain[0]->localRotation();
        glm::vec3 s = chain[0]->localScale();
        for (size_t i = 1; i < chain.size(); ++i) {
            r = r * chain[i]->localRotation();
            s = s * chain[i]->localScale();
        }
        const glm::quat got = o->transform().rotation();
        const glm::vec3 scale = o->transform().lossyScale();
        EXPECT_TRUE(got.w == r.w && got.x == r.x && got.y == r.y && got.z == r.z) << "depth " << depth;
        EXPECT_TRUE(scale == s) << "depth " << depth;
    }
}

// A pedestrian's or a car's step must land exactly where reading its world
// pose and writing it back would put it, to the bit, whatever its depth and
// in either space: the physics sees the same poses either way.
TEST(Transform, TranslateLandsExactlyWhereReadingAndWritingTheWorldPoseWould) {
    for (const int depth : {1, 2, 3, 20}) {
        for (const Space space : {Space::Self, Space::World}) {
            Engine e;
            GameObject* chain[2] = {nullptr, nullptr};
            for (GameObject*& end : chain) {  // two alike chains: one translated, one moved by hand
                end = &e.createObject("L0");
                for (int i = 1; i < depth; ++i) end = &e.createObject("L" + std::to_string(i), end);
                for (GameObject* p = end; p; p = p->parent()) {
                    p->transform().setLocalPosition({0.3f, -0.7f, 1.1f});
                    p->transform().setLocalEulerAngles({7, 33, 11});
                    p->transform().setLocalScale({1.3f, 0.9f, 1.05f});
                }
            }
            const glm::vec3 step{0.17f, 0.01f, 0.023f};
            Transform& a = chain[0]->transform();
            Transform& b = chain[1]->transform();
            for (int frame = 0; frame < 5; ++frame) {
                a.translate(step, space);
                b.setPosition(b.position() + (space == Space::Self ? b.rotation() * step : step));
            }
            const glm::vec3 pa = a.localPosition(), pb = b.localPosition();
            EXPECT_EQ(pa.x, pb.x) << "depth " << depth;
            EXPECT_EQ(pa.y, pb.y) << "depth " << depth;
            EXPECT_EQ(pa.z, pb.z) << "depth " << depth;
        }
    }
}
