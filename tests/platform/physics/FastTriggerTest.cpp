// Shells that move farther in one step than a volume is thick still enter and
// leave it once, in the step they cross it; what they do not cross stays silent.
#include "PhysicsFixture.h"

namespace tri::test {
namespace {

struct FastCase {
    const char* name;
    float speed;          // m/s along +z; one step is speed × 0.02 m
    glm::vec3 volumeAt;   // the volume's centre
    float thickness;      // along z
    bool trigger;         // a trigger volume, or a solid wall
    int expectedEnters;   // == expected leaves
    int idle = 0;         // resting shells far off: enough of them, and sweepers are marked as Bullet predicts them
};
void PrintTo(const FastCase& c, std::ostream* os) { *os << c.name; }

class FastShell : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastShell, EntersAndLeavesWhatItCrossesOnceInTheStepItCrosses) {
    const FastCase& c = GetParam();
    GameObject& target = staticBox("Target", c.volumeAt, {2, 2, c.thickness}, c.trigger);
    Listener& volume = listen(target);
    GameObject& s = shell("Shell", {0, 1, -3}, {0, 0, c.speed});
    Listener& own = listen(s);
    for (int i = 0; i < c.idle; ++i) shell("Idle", {100.0f + 2.0f * static_cast<float>(i), 1, 0}, {0, 0, 0});

    float zBefore = s.transform().position().z, zAtEnter = 0, zBeforeEnter = 0;
    for (int i = 0; i < 50; ++i) {
        const int before = volume.enters;
        steps(1);
        if (volume.enters > before) {
            zBeforeEnter = zBefore;
            zAtEnter = s.transform().position().z;
        }
        zBefore = s.transform().position().z;
    }
    EXPECT_EQ(volume.enters, c.expectedEnters);
    EXPECT_EQ(volume.exits, c.expectedEnters);
    EXPECT_EQ(own.enters, c.expectedEnters);
    EXPECT_EQ(own.exits, c.expectedEnters);
    if (c.expectedEnters > 0) {
        // A shell that could jump the volume is heard in the step whose path
        // reached the near face; a slower one when a step starts in contact.
        const float nearFace = c.volumeAt.z - c.thickness / 2 - 0.1f;
        const float step = c.speed * 0.02f;
        const float late = step > c.thickness + 0.2f ? 0.0f : step;
        EXPECT_LT(zBeforeEnter, nearFace + late + 0.03f);
        EXPECT_GE(zAtEnter, nearFace - 0.03f);
    }
}

// At 60 m/s a step is 1.2 m and the shell is sampled at z = -0.6 and 0.6: a
// volume within |z| < 0.5 lies between two samples.
std::vector<FastCase> fastCases() {
    return {FastCase{"ThinTriggerBetweenTwoSamples", 60, {0, 1, 0}, 0.05f, true, 1},
            FastCase{"ThickerTriggerStillBetweenSamples", 60, {0, 1, 0}, 0.8f, true, 1},
            FastCase{"ThinSolidWall", 60, {0, 1, 0}, 0.05f, false, 1},
            FastCase{"VolumeTheShellAlsoStopsInOnce", 60, {0, 1, 0}, 1.6f, true, 1},
            FastCase{"SlowShellThroughThinVolume", 5, {0, 1, -2}, 0.05f, true, 1},
            FastCase{"VolumeBesideThePath", 60, {2.5f, 1, 0}, 0.05f, true, 0},
            FastCase{"VolumeBehindTheStart", 60, {0, 1, -5}, 0.05f, true, 0}};
}
std::vector<FastCase> inACrowd(std::vector<FastCase> cases) {
    for (FastCase& c : cases) c.idle = 300;
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Shells, FastShell, ::testing::ValuesIn(fastCases()),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(ShellsInACrowd, FastShell, ::testing::ValuesIn(inACrowd(fastCases())),
                         [](const auto& i) { return std::string(i.param.name); });

// A shell whose enter handler removes it (as exploding shells do) is heard once
// by the volume, which then hears it leave.
class Vanishing : public Script {
    TRI_TYPE(Vanishing)
public:
    void onTriggerEnter(Collider&) override { gameObject().setActive(false); }
};
TRI_REGISTER(Vanishing)

TEST_F(PhysicsTest, AFastShellDeactivatedOnItsSweptEnterLeavesTheVolumeAtOnce) {
    Listener& volume = listen(staticBox("Target", {0, 1, 0}, {2, 2, 0.05f}, true));
    GameObject& s = shell("Shell", {0, 1, -3}, {0, 0, 60});
    s.addComponent<Vanishing>();
    steps(10);
    EXPECT_EQ(volume.log, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
    EXPECT_FALSE(s.activeSelf());
    EXPECT_EQ(world().contactPairCount(), 0u);
}

// A round fired by a force (as the guns fire) is at rest when its first step
// starts, and crosses a thin wall within that step.
TEST_F(PhysicsTest, AShellStartedByAForceHitsAThinWallInItsFirstStep) {
    Listener& wall = listen(staticBox("Wall", {0, 1, 0}, {2, 2, 0.05f}, false));
    GameObject& s = shell("Shell", {0, 1, -0.5f}, {0, 0, 0});
    s.getComponent<Rigidbody>()->addForce({0, 0, 3000}, ForceMode::Force);  // 60 m/s after one step
    steps(1);
    EXPECT_GT(s.transform().position().z, 0.3f);  // past the wall, never sampled in it
    EXPECT_EQ(wall.log, (std::vector<std::string>{"enter:Shell"}));
    steps(1);
    EXPECT_EQ(wall.log, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
}

// The same round fired from inside a volume: the step's narrow phase met it
// there while it was still at rest (too slow then to note what it may cross),
// and it still finds the wall beyond.
TEST_F(PhysicsTest, AShellStartedByAForceInsideAVolumeHitsAThinWallBeyondIt) {
    Listener& room = listen(staticBox("Room", {0, 1, -1}, {4, 4, 1}, true));  // z -1.5 .. -0.5
    Listener& wall = listen(staticBox("Wall", {0, 1, 0}, {2, 2, 0.05f}, false));
    GameObject& s = shell("Shell", {0, 1, -0.8f}, {0, 0, 0});
    s.getComponent<Rigidbody>()->addForce({0, 0, 3000}, ForceMode::Force);  // 60 m/s after one step
    steps(1);
    EXPECT_GT(s.transform().position().z, 0.3f);
    EXPECT_EQ(room.log, (std::vector<std::string>{"enter:Shell"}));
    EXPECT_EQ(wall.log, (std::vector<std::string>{"enter:Shell"}));
    steps(1);
    EXPECT_EQ(room.log, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
    EXPECT_EQ(wall.log, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
}

// A walker moved by its script steps into the path between two of the round's
// samples: the round still hits it, in the step it passes.
TEST_F(PhysicsTest, AFastShellHitsAWalkerSteppingIntoItsPath) {
    GameObject& walker = object("Walker", {-3, 1, 0});
    box(walker, {0.4f, 2, 0.4f}, true);
    body(walker, 1, false).setKinematic(true);
    Listener& heard = listen(walker);
    GameObject& s = shell("Shell", {0, 1, -6.6f}, {0, 0, 60});  // samples at z = -0.6 and 0.6 in step 6
    int enteredIn = 0;
    for (int step = 1; step <= 12; ++step) {
        walker.transform().setPosition({-3 + 0.5f * static_cast<float>(step), 1, 0});  // x = 0 in step 6
        const int before = heard.enters;
        steps(1);
        if (heard.enters > before) enteredIn = step;
    }
    EXPECT_EQ(enteredIn, 6);
    EXPECT_EQ(heard.log, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
    EXPECT_GT(s.transform().position().z, 6.0f);
}

// Two thin volumes crossed in one step are entered nearest first, whatever
// order they were built in.
TEST_F(PhysicsTest, AFastShellEntersWhatItCrossesInOneStepNearestFirst) {
    staticBox("Far", {0, 1, 0.3f}, {2, 2, 0.05f}, true);
    staticBox("Near", {0, 1, -0.3f}, {2, 2, 0.05f}, true);
    Listener& own = listen(shell("Shell", {0, 1, -0.6f}, {0, 0, 60}));  // one step: z -0.6 to 0.6
    steps(1);
    EXPECT_EQ(own.log, (std::vector<std::string>{"enter:Near", "enter:Far"}));
}

}  // namespace
}  // namespace tri::test
