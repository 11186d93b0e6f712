// The world's per-object table across a level's life: rounds spawned and
// destroyed all the time, on whatever tracking slots the engine has free.
#include "tests/platform/physics/PhysicsFixture.h"

namespace tri::test {
namespace {

TEST_F(PhysicsTest, TableOfSpawnedRoundsStaysBoundedAsTheyComeAndGo) {
    staticBox("Ground", {0, -1, 0}, {100, 1, 100});
    steps(1);
    // Waves of shells, each wave on tracking slots shifted by objects without
    // physics made and kept in between (as a level's scripts and effects do),
    // so a dead shell's slot is mostly taken by something else.
    std::vector<GameObject*> plain;
    size_t afterFirstWaves = 0;
    for (int wave = 0; wave < 60; ++wave) {
        std::vector<GameObject*> shells;
        for (int i = 0; i < 20; ++i) {
            shells.push_back(&shell("Shell", {static_cast<float>(i), 2, 0}, {0, 0, 1}));
            if (i % 3 == 0) plain.push_back(&engine.createObject("Plain"));
        }
        steps(2);
        for (GameObject* s : shells) engine.destroy(*s);
        steps(1);
        if (wave == 10) afterFirstWaves = world().slotTableSize();
    }
    EXPECT_GT(plain.size(), 300u);
    EXPECT_LE(world().slotTableSize(), afterFirstWaves + afterFirstWaves / 4);
    EXPECT_LT(world().slotTableSize(), 200u);
}

TEST_F(PhysicsTest, EntryTakenOverByAnotherObjectNeverReachesTheFirst) {
    // A's collider leaves (its entry goes back), B takes an entry, A gets a
    // collider again: each object's collider follows its own object.
    GameObject& a = object("A", {0, 0, 5});
    BoxCollider& boxA = box(a, {1, 1, 1});
    steps(1);
    engine.destroy(boxA);
    steps(1);
    GameObject& b = staticBox("B", {0, 0, 10}, {1, 1, 1});
    steps(1);
    box(a, {1, 1, 1});
    steps(1);
    a.transform().setPosition({0, 0, 20});
    b.transform().setPosition({0, 0, 30});
    steps(1);
    auto hit = Physics::raycast(engine, {0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), &a);
    EXPECT_NEAR(hit->point.z, 19.5f, 1e-3f);
    hit = Physics::raycast(engine, {0, 0, 25}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), &b);
    EXPECT_NEAR(hit->point.z, 29.5f, 1e-3f);
}

}  // namespace
}  // namespace tri::test
