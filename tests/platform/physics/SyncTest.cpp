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
    GameObject& other = object("Other", {0, 0, 0});
    box(leaf, {1, 1, 1});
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
    check({"other destroyed", 0, 0, 0});
}

TEST_F(PhysicsTest, CollidersFollowAMovedAncestorThroughReparentingAndActivation) {
    // A collider two levels below a mover, beside drawn-only parts; then moved
    // under another mover, deactivated while its mover moves, and back.
    GameObject& car = object("Car", {0, 0, 0});
    for (int i = 0; i < 3; ++i) object("Wheel", {0, 0, 0}, &car);
    GameObject& hull = object("Hull", {0, 0, 0}, &car);
    GameObject& lamp = object("Lamp", {0, 0, 10}, &hull);
    box(lamp, {1, 1, 1});
    GameObject& truck = object("Truck", {5, 0, 0});
    object("Bed", {0, 0, 0}, &truck);
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 9.5f, 1e-3f);

    car.transform().setPosition({0, 0, 20});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 0), 29.5f, 1e-3f);

    lamp.setParent(&truck, false);  // now at truck + (0, 0, 10)
    steps(1);
    EXPECT_NEAR(hitZ(engine, 5), 9.5f, 1e-3f);
    car.transform().setPosition({0, 0, 40});
    truck.transform().setPosition({5, 0, 30});
    steps(1);
    EXPECT_LT(hitZ(engine, 0), 0);  // nothing left with the car
    EXPECT_NEAR(hitZ(engine, 5), 39.5f, 1e-3f);

    hull.setParent(&truck, false);  // a branch without colliders joins the truck
    lamp.setParent(&hull, false);   // and the lamp goes under it
    truck.transform().setPosition({5, 0, 0});
    steps(1);
    EXPECT_NEAR(hitZ(engine, 5), 9.5f, 1e-3f);

    hull.setActive(false);
    steps(1);
    EXPECT_LT(hitZ(engine, 5), 0);
    truck.transform().setPosition({5, 0, 50});
    steps(1);
    hull.setActive(true);
    steps(1);
    EXPECT_NEAR(hitZ(engine, 5), 59.5f, 1e-3f);
}

}  // namespace
}  // namespace tri::test
