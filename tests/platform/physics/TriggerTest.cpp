// Trigger enter/leave and collision enter: once per pair, to both sides, and
// the leave when a collider goes away while it overlaps.
#include "PhysicsFixture.h"
#include "platform/engine/Log.h"

namespace tri::test {
TRI_REGISTER(Listener)

namespace {

struct ShellCase {
    const char* name;
    bool parented;
};

class ShellThroughVolume : public PhysicsTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellThroughVolume, EntersOnceAndLeavesOnce) {
    GameObject& fighter = staticBox("Fighter", {0, 1, 0}, {2, 2, 2}, true);
    Listener& volume = listen(fighter);
    GameObject* holder = nullptr;
    if (GetParam().parented) {
        holder = &object("BulletsPrefabs", {5, 0, -2});
        holder->transform().setEulerAngles({0, 90, 0});
    }
    GameObject& s = shell("Shell", {0, 1, -3}, {0, 0, 15}, holder);
    Listener& own = listen(s);

    steps(50);  // 1 s: 15 m, well past the volume

    EXPECT_EQ(volume.log, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
    EXPECT_EQ(own.log, (std::vector<std::string>{"enter:Fighter", "exit:Fighter"}));
    // The body's flight reaches the transform, through the holder's rotation.
    EXPECT_NEAR(s.transform().position().z, -3 + 15.0f, 0.05f);
    EXPECT_NEAR(s.transform().position().x, 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellThroughVolume,
                         ::testing::Values(ShellCase{"Root", false}, ShellCase{"UnderHolder", true}),
                         [](const auto& i) { return std::string(i.param.name); });

// A trigger moved by a script (no body) reports against a static collider,
// and a static collider moved by a script reports against a static trigger.
TEST_F(PhysicsTest, ScriptMovedTriggerReportsAgainstStaticCollider) {
    GameObject& hideout = staticBox("Hideout", {0, 1, 10}, {4, 2, 1});
    Listener& hideoutListener = listen(hideout);
    GameObject& car = staticBox("ChaseCar", {0, 1, 0}, {1, 1, 2}, true);
    Listener& carListener = listen(car);
    steps(1);
    for (int i = 0; i < 100; ++i) {  // 20 m at 10 m/s
        car.transform().translate({0, 0, 0.2f}, Space::World);
        steps(1);
    }
    EXPECT_EQ(carListener.log, (std::vector<std::string>{"enter:Hideout", "exit:Hideout"}));
    EXPECT_EQ(hideoutListener.log, (std::vector<std::string>{"enter:ChaseCar", "exit:ChaseCar"}));
}

// A car without a body driven by a script and then parked: its bounds follow
// it however long it stands (the step leaves them to the flush that moved it),
// so a pedestrian's kinematic trigger walking into it where it stopped enters
// it, and a ray finds it there and no longer where it came from.
TEST_F(PhysicsTest, AParkedBodilessCarIsFoundWhereItStopped) {
    GameObject& car = staticBox("Car", {0, 1, 0}, {2, 1.5f, 4});
    GameObject& walker = object("Walker", {12, 1, 20});
    box(walker, {0.6f, 1.8f, 0.6f}, true);
    body(walker, 1, false).setKinematic(true);
    Listener& walkerListener = listen(walker);
    steps(2);
    for (int i = 0; i < 50; ++i) {  // 10 m along x, then parked for a second
        car.transform().translate({0.2f, 0, 0}, Space::World);
        steps(1);
    }
    car.transform().translate({0, 0, 20}, Space::World);  // one jump, then it stands
    steps(50);
    EXPECT_FALSE(Physics::raycast(engine, {0, 1, -10}, {0, 0, 1}, 20).has_value());
    for (int i = 0; i < 40 && walkerListener.enters == 0; ++i) {  // the walker comes over to it
        walker.transform().translate({-0.05f, 0, 0}, Space::World);
        steps(1);
    }
    EXPECT_EQ(walkerListener.log, (std::vector<std::string>{"enter:Car"}));
    const auto hit = Physics::raycast(engine, {10, 1, 10}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(&hit->collider->gameObject(), &car);
    EXPECT_NEAR(hit->point.z, 18, 0.05f);
}

// A static collider carried into a static trigger and left there enters it
// however it got there: walked in, moved once before, or put there by one jump
// the first time a script moves it.
enum class Arrival { Walks, JumpsFirstTime, JumpsAfterAMove };
struct ArrivalCase {
    const char* name;
    Arrival how;
};

class ArrivalInStaticTrigger : public PhysicsTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalInStaticTrigger, EntersOnceAndStays) {
    GameObject& zone = staticBox("Zone", {0, 1, 10}, {4, 2, 4}, true);
    Listener& zoneListener = listen(zone);
    GameObject& crate = staticBox("Crate", {0, 1, 0}, {1, 1, 1});
    Listener& crateListener = listen(crate);
    steps(3);
    switch (GetParam().how) {
        case Arrival::Walks:
            for (int i = 0; i < 50; ++i) {
                crate.transform().translate({0, 0, 0.2f}, Space::World);
                steps(1);
            }
            break;
        case Arrival::JumpsAfterAMove:
            crate.transform().translate({0, 0, -1}, Space::World);
            steps(3);
            [[fallthrough]];
        case Arrival::JumpsFirstTime:
            crate.transform().setPosition({0, 1, 10});
            break;
    }
    steps(5);
    EXPECT_EQ(zoneListener.log, (std::vector<std::string>{"enter:Crate"}));
    EXPECT_EQ(crateListener.log, (std::vector<std::string>{"enter:Zone"}));
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ArrivalInStaticTrigger,
                         ::testing::Values(ArrivalCase{"Walks", Arrival::Walks},
                                           ArrivalCase{"JumpsFirstTime", Arrival::JumpsFirstTime},
                                           ArrivalCase{"JumpsAfterAMove", Arrival::JumpsAfterAMove}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, StaticCollidersNeverReportAgainstEachOther) {
    Listener& a = listen(staticBox("A", {0, 0, 0}, {2, 2, 2}, true));
    Listener& b = listen(staticBox("B", {0.5f, 0, 0}, {2, 2, 2}));
    steps(10);
    EXPECT_EQ(a.enters + a.collisions + b.enters + b.collisions, 0);
}

enum class Removal { DisableCollider, DeactivateObject, DestroyObject };
struct RemovalCase {
    const char* name;
    Removal how;
};

class RemovalInsideTrigger : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

// The range volume goes away while the player stands in it: the player hears
// one leave; the volume's own scripts hear nothing more.
TEST_P(RemovalInsideTrigger, DeliversOneLeaveToTheOtherSideOnly) {
    GameObject& range = staticBox("Range", {0, 1, 0}, {4, 2, 4}, true);
    Listener& rangeListener = listen(range);
    int rangeExitsAfterRemoval = 0;
    GameObject& player = object("Player", {0, 1, 0});
    auto& cc = player.addComponent<CharacterController>();
    cc.setRadius(0.4f);
    cc.setHeight(1.8f);
    Listener& playerListener = listen(player);
    steps(3);
    ASSERT_EQ(playerListener.log, (std::vector<std::string>{"enter:Range"}));
    ASSERT_EQ(rangeListener.enters, 1);
    const int rangeExitsBefore = rangeListener.exits;

    switch (GetParam().how) {
        case Removal::DisableCollider: range.getComponent<BoxCollider>()->setEnabled(false); break;
        case Removal::DeactivateObject: range.setActive(false); break;
        case Removal::DestroyObject: engine.destroy(range); break;
    }
    if (GetParam().how != Removal::DestroyObject) rangeExitsAfterRemoval = rangeListener.exits - rangeExitsBefore;
    steps(5);
    EXPECT_EQ(playerListener.log, (std::vector<std::string>{"enter:Range", "exit:Range"}));
    EXPECT_EQ(rangeExitsAfterRemoval, 0);
    EXPECT_EQ(world().contactPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovalInsideTrigger,
                         ::testing::Values(RemovalCase{"DisableCollider", Removal::DisableCollider},
                                           RemovalCase{"DeactivateObject", Removal::DeactivateObject},
                                           RemovalCase{"DestroyObject", Removal::DestroyObject}),
                         [](const auto& i) { return std::string(i.param.name); });

// Re-enabling the collider inside the volume is a new overlap.
TEST_F(PhysicsTest, ReenabledColliderEntersAgain) {
    Listener& range = listen(staticBox("Range", {0, 1, 0}, {4, 2, 4}, true));
    GameObject& player = object("Player", {0, 1, 0});
    auto& cc = player.addComponent<CharacterController>();
    steps(2);
    cc.setEnabled(false);
    steps(2);
    cc.setEnabled(true);
    steps(2);
    EXPECT_EQ(range.log, (std::vector<std::string>{"enter:Player", "exit:Player", "enter:Player"}));
}

TEST_F(PhysicsTest, FallingBoxCollidesOnceWithBothSides) {
    GameObject& ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Listener& groundListener = listen(ground);
    GameObject& crate = staticBox("Crate", {0, 2, 0}, {1, 1, 1});
    body(crate, 5);
    Listener& crateListener = listen(crate);
    steps(150);  // falls, lands, rests for a couple of seconds
    EXPECT_EQ(crateListener.log, (std::vector<std::string>{"collide:Ground"}));
    EXPECT_EQ(groundListener.log, (std::vector<std::string>{"collide:Crate"}));
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
    // The crate hit the ground from above: the normal points up at the crate.
    EXPECT_GT(crateListener.lastCollision.normal.y, 0.9f);
    EXPECT_EQ(crateListener.lastCollision.rigidbody, nullptr);
    EXPECT_EQ(groundListener.lastCollision.rigidbody, crate.getComponent<Rigidbody>());
}

// A script that fails in its notification is stopped and counted; the other
// side still hears.
class Throws : public Script {
    TRI_TYPE(Throws)
public:
    void onTriggerEnter(Collider&) override { throw MissingReference("missing reference 'EnemyHealth'"); }
};
TRI_REGISTER(Throws)

TEST_F(PhysicsTest, FailingNotificationIsCountedAndContained) {
    GameObject& fighter = staticBox("Fighter", {0, 1, 0}, {2, 2, 2}, true);
    fighter.addComponent<Throws>();
    Listener& l = listen(shell("Shell", {0, 1, -2}, {0, 0, 15}));
    LogCapture capture;
    steps(20);
    EXPECT_EQ(l.enters, 1);
    EXPECT_EQ(engine.stopCount(), 1);
    EXPECT_TRUE(capture.hasDiagnosticContaining("Throws.onTriggerEnter"));
}

// The fighter's hit rule deactivates the shell on enter: the shell's scripts
// hear nothing, the fighter hears exactly one enter and one leave.
class DeactivatesOther : public Script {
    TRI_TYPE(DeactivatesOther)
public:
    int enters = 0, exits = 0;
    void onTriggerEnter(Collider& o) override {
        ++enters;
        o.gameObject().setActive(false);
    }
    void onTriggerExit(Collider&) override { ++exits; }
};
TRI_REGISTER(DeactivatesOther)

TEST_F(PhysicsTest, ShellDeactivatedOnEnterLeavesOnce) {
    GameObject& fighter = staticBox("Fighter", {0, 1, 0}, {2, 2, 2}, true);
    auto& rule = fighter.addComponent<DeactivatesOther>();
    Listener& shellListener = listen(shell("Shell", {0, 1, -2}, {0, 0, 15}));
    steps(30);
    EXPECT_EQ(rule.enters, 1);
    EXPECT_EQ(rule.exits, 1);
    EXPECT_EQ(shellListener.enters + shellListener.exits, 0);
}

}  // namespace
}  // namespace tri::test
