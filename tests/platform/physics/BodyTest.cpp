// Rigid bodies: the four force modes, kinematic bodies, explosions and bad input.
#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"
#include "platform/engine/Log.h"

namespace tri::test {
namespace {

constexpr float kDt = 0.02f;

struct ForceCase {
    const char* name;
    ForceMode mode;
    float amount;  // along +x
    float mass;
    float expectedDv;
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAsDocumented) {
    const ForceCase& c = GetParam();
    GameObject& o = object("Body", {0, 5, 0});
    box(o, {1, 1, 1});
    Rigidbody& rb = body(o, c.mass, false);
    steps(1);
    rb.addForce({c.amount, 0, 0}, c.mode);
    steps(1);
    EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f);
    steps(1);  // a force acts for one step only
    EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModes,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, 10, 2, 10 * kDt / 2},
                      ForceCase{"Acceleration", ForceMode::Acceleration, 10, 2, 10 * kDt},
                      ForceCase{"Impulse", ForceMode::Impulse, 10, 2, 5},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, 3, 7, 3}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, ForcesBeforeTheBodyEntersTheWorldAreKept) {
    GameObject& o = object("Bullet", {0, 5, 0});
    box(o, {0.2f, 0.2f, 0.2f});
    Rigidbody& rb = body(o, 2, false);
    rb.addForce({0, 0, 8}, ForceMode::Impulse);  // same frame as spawned
    rb.addForce({0, 0, 100}, ForceMode::Force);
    steps(1);
    EXPECT_NEAR(rb.velocity().z, 4 + 100 * kDt / 2, 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresForcesAndFollowsItsTransform) {
    GameObject& car = object("Car", {0, 1, 0});
    box(car, {2, 1, 4});
    Rigidbody& rb = body(car, 1200);
    rb.setKinematic(true);
    steps(1);
    rb.addForce({0, 0, 5000}, ForceMode::Impulse);
    rb.addExplosionForce(1000, {0, 0, -2}, 5);
    steps(20);
    EXPECT_EQ(car.transform().position(), glm::vec3(0, 1, 0));  // no gravity, no push
    EXPECT_EQ(rb.velocity(), glm::vec3(0));
    car.transform().setPosition({3, 1, 0});
    steps(1);
    EXPECT_NEAR(rb.position().x, 3, 1e-5f);
    EXPECT_NEAR(rb.velocity().x, 3 / 0.02f, 1e-2f);  // its scripted motion
    // Back to dynamic: from rest, and gravity takes it again.
    rb.setKinematic(false);
    steps(10);
    EXPECT_LT(car.transform().position().y, 0.9f);
    EXPECT_NEAR(car.transform().position().x, 3, 1e-4f);
}

// A standing blast: every body within the radius on the mask, pushed away,
// harder the closer it is; the collider wholly 6 m away is left alone.
struct BlastTarget {
    const char* name;
    float surfaceDistance;  // from the blast centre to the near face of a 1 m box
};

TEST_F(PhysicsTest, ExplosionPushesWithinRadiusAndFallsOffLinearly) {
    const std::vector<BlastTarget> targets = {{"Near", 1}, {"Mid", 3}, {"Edge", 4}, {"Far", 6}};
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < targets.size(); ++i) {
        // Spread round the centre so no box shields another.
        const float angle = static_cast<float>(i) * 1.5707964f;
        const glm::vec3 dir(std::cos(angle), 0, std::sin(angle));
        GameObject& o = object(targets[i].name, dir * (targets[i].surfaceDistance + 0.5f) + glm::vec3(0, 10, 0));
        o.setLayer(layers::Shootable);
        box(o, {1, 1, 1});
        bodies.push_back(&body(o, 1, false));
    }
    steps(1);
    const glm::vec3 centre(0, 10, 0);
    for (Collider* c : Physics::overlapSphere(engine, centre, 5, LayerMask::of({"Shootable"})))
        if (Rigidbody* rb = c->attachedRigidbody()) rb->addExplosionForce(10, centre, 5, 0, ForceMode::Impulse);
    steps(1);
    const float near = glm::length(bodies[0]->velocity()), mid = glm::length(bodies[1]->velocity());
    EXPECT_NEAR(near, 10 * (1 - 1 / 5.0f), 1e-3f);
    EXPECT_NEAR(near / mid, 0.8f / 0.4f, 1e-3f);
    EXPECT_GT(glm::length(bodies[2]->velocity()), 0.1f);  // 4 m: pushed
    EXPECT_EQ(bodies[3]->velocity(), glm::vec3(0));        // wholly 6 m away: untouched
    // Pushed away from the centre.
    EXPECT_GT(glm::dot(bodies[2]->velocity(), bodies[2]->position() - centre), 0);
}

TEST_F(PhysicsTest, ExplosionWithEmptyMaskPushesNothing) {
    GameObject& o = object("Tank", {2, 0, 0});
    o.setLayer(layers::Shootable);
    box(o, {1, 1, 1});
    Rigidbody& rb = body(o, 1, false);
    steps(1);
    EXPECT_TRUE(Physics::overlapSphere(engine, {0, 0, 0}, 5, LayerMask::none()).empty());
    EXPECT_EQ(rb.velocity(), glm::vec3(0));
}

TEST_F(PhysicsTest, UpwardsModifierLiftsTheBody) {
    GameObject& o = object("Prop", {3, 0, 0});
    box(o, {1, 1, 1});
    Rigidbody& rb = body(o, 1, false);
    steps(1);
    rb.addExplosionForce(10, {0, 0, 0}, 5, 3.0f, ForceMode::Impulse);
    EXPECT_GT(rb.velocity().y, 0.5f);
    EXPECT_GT(rb.velocity().x, 0.5f);
}

// Bad input never reaches Bullet; each is reported naming the object.
TEST_F(PhysicsTest, BadInputIsRefusedWithTheObjectNamed) {
    LogCapture capture;
    GameObject& heavy = object("Heavy", {0, 5, 0});
    box(heavy, {1, 1, 1});
    Rigidbody& rb = heavy.addComponent<Rigidbody>();
    rb.setMass(-1);
    EXPECT_TRUE(capture.hasDiagnosticContaining("'Heavy': mass must be positive"));
    EXPECT_EQ(rb.mass(), 1);
    rb.setUseGravity(false);
    steps(1);
    rb.addForce({NAN, 0, 0}, ForceMode::Impulse);
    rb.setVelocity({INFINITY, 0, 0});
    EXPECT_TRUE(capture.hasDiagnosticContaining("'Heavy': force must be finite"));
    EXPECT_TRUE(capture.hasDiagnosticContaining("'Heavy': velocity must be finite"));
    steps(1);
    EXPECT_EQ(rb.velocity(), glm::vec3(0));

    GameObject& flat = staticBox("Flat", {0, 0, 0}, {1, 0, 1});
    (void)flat;
    steps(1);
    EXPECT_TRUE(capture.hasDiagnosticContaining("BoxCollider on 'Flat': size must be positive"));
    EXPECT_FALSE(flat.getComponent<BoxCollider>()->inWorld());

    heavy.transform().setPosition({NAN, 0, 0});
    steps(1);
    EXPECT_TRUE(capture.hasDiagnosticContaining("object 'Heavy' has a non-finite position"));
    EXPECT_TRUE(std::isfinite(rb.position().x));
}

TEST_F(PhysicsTest, MassInTheSceneFileThatIsNotPositiveIsReplaced) {
    LogCapture capture;
    const json doc = {{"objects",
                       {{{"name", "Crate"},
                         {"components",
                          {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}}, {{"type", "Rigidbody"}, {"mass", 0}}}}}}}};
    ASSERT_TRUE(engine.loadSceneJson(doc, "fixture"));
    steps(1);
    EXPECT_TRUE(capture.hasDiagnosticContaining("Rigidbody on 'Crate': mass must be positive and finite; using 1 kg"));
    EXPECT_EQ(engine.find("Crate")->getComponent<Rigidbody>()->mass(), 1);
}

}  // namespace
}  // namespace tri::test

namespace tri::test {
namespace {

// A crate asleep on a shelf falls when the shelf's collider goes.
TEST_F(PhysicsTest, RestingBodyFallsWhenItsSupportGoes) {
    GameObject& shelf = staticBox("Shelf", {0, -0.5f, 0}, {4, 1, 4});
    GameObject& crate = staticBox("Crate", {0, 0.6f, 0}, {1, 1, 1});
    Rigidbody& rb = body(crate, 2);
    steps(300);  // lands and falls asleep
    ASSERT_TRUE(rb.isSleeping());
    shelf.getComponent<BoxCollider>()->setEnabled(false);
    steps(25);
    EXPECT_LT(crate.transform().position().y, 0);
}

}  // namespace
}  // namespace tri::test

namespace tri::test {

// The world's own pose write-back is not a script's move: it moves the transform
// (its version changes) without handing the body back to the next step's sync.
TEST_F(PhysicsTest, WriteBackMovesTheTransformWithoutMarkingItChanged) {
    GameObject& s = shell("Shell", {0, 1, 0}, {0, 0, 15});
    steps(1);
    std::vector<GameObject*> changed;
    engine.takeChangedTransforms(changed);
    const uint32_t before = s.transform().version();
    const float zBefore = s.transform().position().z;
    steps(1);
    engine.takeChangedTransforms(changed);
    EXPECT_GT(s.transform().position().z, zBefore + 0.2f);
    EXPECT_NE(s.transform().version(), before);
    EXPECT_TRUE(std::find(changed.begin(), changed.end(), &s) == changed.end());
}

// Colliders of one size share a shape inside the world; resizing one must not
// resize the other.
TEST_F(PhysicsTest, ResizingOneOfTwoSameSizeCollidersLeavesTheOtherAlone) {
    GameObject& a = staticBox("A", {-5, 0, 0}, {1, 1, 1});
    GameObject& b = staticBox("B", {5, 0, 0}, {1, 1, 1});
    steps(1);
    a.getComponent<BoxCollider>()->setSize({6, 1, 1});
    steps(1);
    EXPECT_EQ(Physics::overlapSphere(engine, {-2.2f, 0, 0}, 0.1f).size(), 1u);  // A now reaches -2
    EXPECT_TRUE(Physics::overlapSphere(engine, {2.2f, 0, 0}, 0.1f).empty());    // B still ends at 4.5
    (void)b;
}

}  // namespace tri::test
