// Colliders following what moved above them. Moving an object walks down to
// the colliders below it, and only as far as an object's count of physics
// objects below says there are any: the counts must follow every reparenting,
// activation and destruction, or a collider is left behind.
#include "tests/platform/physics/PhysicsFixture.h"

namespace tri::test {
namespace {

// Where a ray down the z axis from the origin, shifted by `x`, first hits.
float hitZ(Engine& engine, float x) {
    auto hit = Physics::raycast(engine, {x, 0, 0}, {0, 0, 1});
    return hit ? hit->point.z : -1;
}

TEST_F(PhysicsTest, CountOfPhysicsObjectsBelowFollowsTheTree) {
    // Root / Mid / Leaf (a collider), Other, and a drawn-only Part under Mid.
    GameObject& root = object("Root", {0, 0, 0});
    GameObject& mid = object("Mid", {0, 0, 0}, &root);
    GameObject& leaf = object("Leaf", {0, 0, 10}, &mid);
    object("Part", {0, 0, 0}, &mid);
    GameObject& other = object("Other", {0, 0, 20});
    box(leaf, {1, 1, 1});
    box(other, {1, 1, 1});
    steps(1);
    struct Expect {
        const char* after;
        uint32_t root, mid, other;
    };
    auto check = [&](const Expect& e) {
        EXPECT_EQ(root.physicsBelow(), e.root) << e.after;
        EXPECT_EQ(mid.physicsBelow(), e.mid) << e.after;
        EXPECT_EQ(other.physicsBelow(), e.other) << e.after;
    };
    check({"built", 1, 1, 0});
    leaf.setParent(&other);
    check({"leaf under other", 0, 0, 1});
    other.setParent(&mid);  // carries its leaf
    check({"other under mid", 2, 2, 1});
    mid.setActive(false);  // inactive objects keep their counts
    check({"mid inactive", 2, 2, 1});
    mid.setActive(true);
    engine.destroy(leaf);
    steps(1);
    check({"leaf destroyed", 1, 1, 0});
    engine.destroy(other);
    steps(1);
    EXPECT_EQ(root.physicsBelow(), 0u);  // other is gone, with what it carried
    EXPECT_EQ(mid.physicsBelow(), 0u);
}

TEST_F(PhysicsTest, CollidersFollowAMovedAncestorThroughReparentingAndActivation) {
    // A collider two levels below a mover, beside drawn-only parts; then moved
    // under another mover, deactivated while its mover moves, and back.
    constexpr float kNear = 0.05f;
    GameObject& car = object("Car", {0, 0, 0});
    for (int i = 0; i < 3; ++i) object("Wheel", {0, 0, 0}, &car);
    GameObject& hull = object("Hull", {0, 0, 0}, &car);
    GameObject& lamp = object("Lamp", {0, 0, 10}, &hull);
    box(lamp, {1, 1, 1});
    GameObject& truck = object("Truck", {5, 0, 0});
    object("Bed", {0, 0, 0}, &truck);
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 9.5f, kNear);

    car.transform().setPosition({0, 0, 20});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 29.5f, kNear);

    lamp.setParent(&truck);  // stays where it is, now with the truck
    truck.transform().setPosition({5, 0, 10});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 39.5f, kNear);
    car.transform().setPosition({0, 0, 60});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 39.5f, kNear);  // nothing of it left with the car

    hull.setParent(&truck);  // a branch without colliders joins the truck
    lamp.setParent(&hull);   // and the lamp goes under it
    truck.transform().setPosition({5, 0, 20});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 49.5f, kNear);

    hull.setActive(false);
    steps(1);
    EXPECT_LT(hitZ(engine, 0), 0);
    truck.transform().setPosition({5, 0, 30});
    steps(1);
    hull.setActive(true);
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 59.5f, kNear);
}

TEST_F(PhysicsTest, AColliderReparentedWithItsLocalPoseMovesWithItsNewParent) {
    // Reparented keeping its local pose (not its world pose), the box's world
    // pose is now the new parent's plus its own: physics must find it there.
    constexpr float kNear = 0.05f;
    GameObject& a = object("A", {0, 0, 0});
    GameObject& b = object("B", {0, 0, 20});
    GameObject& boxed = object("Box", {0, 0, 10}, &a);
    box(boxed, {1, 1, 1});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 9.5f, kNear);
    boxed.setParent(&b, /*keepWorld=*/false);
    EXPECT_NEAR(boxed.transform().position().z, 30.0f, 1e-4f);
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 29.5f, kNear);
}

// A kinematic body's velocity comes from the poses a script moved it through.
// For one that only triggers it is worked out when read, not by every step:
// whenever it is read, it must be the very value Bullet's own save gives a
// solid twin on the same path (in a world of its own), to the bit.
TEST_F(PhysicsTest, KinematicTriggerBodyReportsTheVelocityOfItsMovesExactly) {
    auto walker = [](Engine& e, const std::string& name, bool trigger) -> GameObject& {
        GameObject& o = e.createObject(name);
        o.transform().setPosition({3, 0, 1});
        o.addComponent<CapsuleCollider>().setTrigger(trigger);
        auto& rb = o.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setKinematic(true);
        return o;
    };
    Engine twin;
    GameObject& solid = walker(twin, "Solid", false);
    GameObject& everyStep = walker(engine, "EveryStep", true);
    Engine rare;  // read only now and then
    GameObject& now = walker(rare, "Now", true);
    auto same = [](const glm::vec3& a, const glm::vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    int compared = 0, turning = 0;
    for (int frame = 0; frame < 40; ++frame) {
        for (GameObject* o : {&solid, &everyStep, &now}) {  // walk, and turn now and then
            o->transform().translate({0, 0, 0.03f + 0.001f * frame});
            if (frame % 7 == 3) o->transform().rotate({0, 35, 5});
        }
        for (Engine* e : {&twin, &engine, &rare}) e->runFrame(kFrame);
        const Rigidbody& ref = *solid.getComponent<Rigidbody>();
        if (glm::length(ref.angularVelocity()) > 1) ++turning;
        for (GameObject* o : {&everyStep, &now}) {
            if (o == &now && frame % 5 != 4) continue;
            const Rigidbody& rb = *o->getComponent<Rigidbody>();
            EXPECT_TRUE(same(rb.velocity(), ref.velocity())) << o->name() << " frame " << frame;
            EXPECT_TRUE(same(rb.angularVelocity(), ref.angularVelocity())) << o->name() << " frame " << frame;
            ++compared;
        }
    }
    EXPECT_GE(turning, 5);  // the turns show in the velocity
    EXPECT_EQ(compared, 48);
}

TEST_F(PhysicsTest, EveryColliderOfAStreetOfMovedObjectsFollowsThem) {
    // More moved objects than the sync takes without asking ahead, in each
    // lane one: plain colliders a script moves and kinematic bodies in turn.
    constexpr int kMovers = 600;
    std::vector<GameObject*> movers;
    for (int i = 0; i < kMovers; ++i) {
        GameObject& o = object("M" + std::to_string(i), {3.0f * i, 0, 10});
        box(o, {1, 1, 1});
        if (i % 2) body(o, 1, false).setKinematic(true);
        movers.push_back(&o);
    }
    steps(1);
    for (int frame = 1; frame <= 3; ++frame) {
        for (GameObject* o : movers) o->transform().setPosition(o->transform().position() + glm::vec3(0, 0, 5));
        steps(1);
        for (int i = 0; i < kMovers; ++i)
            ASSERT_NEAR(hitZ(engine, 3.0f * i), 9.5f + 5.0f * frame, 1e-4f) << "mover " << i << ", frame " << frame;
    }
}

}  // namespace
}  // namespace tri::test
