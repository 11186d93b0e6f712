// The robbers'-car chase in the fixture scene: the opening, the car's health
// under bullets and blows through physics, the hideout and the fight trigger.
#include <gtest/gtest.h>

#include <string>

#include "control/Rotation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"
#include "tests/world/WorldFixture.h"
#include "world/AgentTraffic.h"
#include "world/ChaseTOFight.h"
#include "world/Robber.h"

using namespace tri;
using namespace tri::game;
using tri::test::World;

namespace {

std::string textOf(World& w, const char* path) { return w.at(path).getComponent<Text>()->text(); }
// The tests read the car's health off the bar itself, where a fill of 1 is full and 0 is empty.
float carHealth(World& w) { return w.at("HUD/CarHealth/Bar").getComponent<Image>()->fillAmount(); }

// A robber walks into the trigger at the car; returns once it has boarded.
void board(World& w, const char* robber = "Robbers/Robber1") {
    w.at(robber).getComponent<Rigidbody>()->setVelocity({8, 0, 0});
    // The loop ends on the frame that takes the robber off the scene, so the caller's clock starts
    // at the boarding. The cap of 120 frames keeps a robber who misses the trigger from hanging
    // the test.
    for (int i = 0; i < 120 && w.active(robber); ++i) w.frames(1);
    // A fatal assertion leaves just this helper, so the calling test still runs on after a failure
    // here.
    ASSERT_FALSE(w.active(robber));
}

// One body tagged "Fire" ("Shell") or "enemypunch" ("Blow") flies through the
// standing car along z.
void hitCar(World& w, const char* body) {
    GameObject& o = w.at(body);
    // The same body serves for each hit. Putting it back at z = 6, clear of the car, makes the
    // next pass a new contact; at 60 m/s it covers 18 m in the 0.3 s, far enough to come out on
    // the other side.
    o.transform().setPosition({0, 0.75f, 6});
    o.getComponent<Rigidbody>()->setVelocity({0, 0, -60});
    w.run(0.3);
}

}  // namespace

TEST(RobberOpening, BoardingSmokeDriveAndBriefingFollowTheTimeline) {
    World w;
    w.loadChase(5);
    EXPECT_FALSE(w.active("HUD/Minimap"));
    EXPECT_FALSE(w.active("HUD/RobotCanvas"));
    board(w);
    // Robber2 was not moved, yet one robber boarding takes both off the scene.
    EXPECT_FALSE(w.active("Robbers/Robber2"));

    struct Step {
        double at;  // seconds after boarding
        bool smoke, tyreSmoke, driving, briefing;
    };
    // The rows sit 0.05 s before and after each change, which pins the changes to 1.5 s, 4 s and
    // 7.5 s after boarding.
    const Step steps[] = {
        {1.45, false, false, false, false}, {1.55, true, true, false, false},  {3.95, true, true, false, false},
        {4.05, false, true, true, false},   {7.45, false, true, true, false},  {7.55, false, true, true, true},
    };
    double now = 0;
    for (const Step& s : steps) {
        // run takes a duration, not a point in time, so the step from 1.45 to 1.55 runs 0.1 s.
        w.run(s.at - now);
        now = s.at;
        SCOPED_TRACE(s.at);
        EXPECT_EQ(w.active("GetawayCar/Smoke"), s.smoke);
        EXPECT_EQ(w.active("GetawayCar/TyreSmoke"), s.tyreSmoke);
        EXPECT_EQ(w.at("GetawayCar").getComponent<AgentTraffic>()->enabled(), s.driving);
        EXPECT_EQ(w.at("GetawayCar/Tyre").getComponent<Rotation>()->enabled(), s.driving);
        EXPECT_EQ(w.at("GetawayCar/Tyre1").getComponent<Rotation>()->enabled(), s.driving);
        EXPECT_EQ(w.active("HUD/CarHealth"), s.driving);
        EXPECT_EQ(w.active("HUD/InstructionPanel"), s.briefing);
        EXPECT_EQ(w.active("Player/RobotController"), s.briefing);
        // The film camera and the player's controller change places when the briefing opens, which
        // is also when the time scale drops to 0.
        EXPECT_EQ(w.active("MovieCam"), !s.briefing);
        EXPECT_EQ(w.engine.timeScale(), s.briefing ? 0.0f : 1.0f);
    }
    // The car left on its path at 4 s and stands still behind the panel.
    const float z = w.at("GetawayCar").transform().position().z;
    // It drives from 4 s until the briefing stops time at 7.5 s, so 3.5 s at 5 m/s, or 17.5 m.
    EXPECT_NEAR(z, 3.5f * 5, 0.3f);
    w.run(1);
    // Exact equality is right here: with the time scale at 0 the car must not creep at all during
    // the extra second.
    EXPECT_EQ(w.at("GetawayCar").transform().position().z, z);

    // The button's handler is called directly. It has to restore the time scale, or the chase
    // would stay frozen behind a closed panel.
    w.at("Mission").getComponent<Robber>()->OkBtn();
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    EXPECT_FALSE(w.active("HUD/InstructionPanel"));
    EXPECT_TRUE(w.active("HUD/Minimap"));
    EXPECT_TRUE(w.active("HUD/RobotCanvas"));
    EXPECT_EQ(w.engine.stopCount(), 0);
}

TEST(RobberOpening, TheBriefingNamesTheMissionOfTheSceneOrKeepsThePanelText) {
    struct Case {
        int buildIndex;
        const char* text;
    };
    // Scenes 5 and 8 put in their own briefing and scene 3 leaves the text alone. The spaces at
    // both ends belong to the texts, which are compared exactly.
    const Case cases[] = {
        {5, " Chase the Robbers Car "},
        {8, " Shoot down the Gangster Car before it reaches the enemy hideout "},
        {3, "Stop the robbers"},  // the scene's own text
    };
    for (const Case& c : cases) {
        World w;
        w.loadChase(c.buildIndex);
        board(w);
        // The panel opens at 7.5 s, so 7.6 s is just past it.
        w.run(7.6);
        EXPECT_EQ(textOf(w, "HUD/InstructionPanel/Text"), c.text) << "scene " << c.buildIndex;
    }
}

// Both robbers reach the trigger in the same physics step: whether one run of
// the opening starts or two, the screen follows the one timeline.
TEST(RobberOpening, TwoRobbersBoardingInOneStepLookLikeOne) {
    World w;
    w.loadChase(5);
    w.at("Robbers/Robber1").getComponent<Rigidbody>()->setVelocity({8, 0, 0});
    w.at("Robbers/Robber2").getComponent<Rigidbody>()->setVelocity({-8, 0, 0});
    // The loop stops as soon as either robber is gone. The two checks after it therefore also
    // require that both went in the same frame.
    for (int i = 0; i < 120 && w.active("Robbers/Robber1") && w.active("Robbers/Robber2"); ++i) w.frames(1);
    EXPECT_FALSE(w.active("Robbers/Robber1"));
    EXPECT_FALSE(w.active("Robbers/Robber2"));
    EXPECT_GE(w.at("Mission").getComponent<Robber>()->runningSequences(&Robber::smokeOn), 1);
    // 7.45 s and then 0.1 s more bracket the opening of the panel at 7.5 s, the same moment as
    // with one robber.
    w.run(7.45);
    EXPECT_FALSE(w.active("HUD/InstructionPanel"));
    w.run(0.1);
    EXPECT_TRUE(w.active("HUD/InstructionPanel"));
    // Every run that was started must have ended by now; one left over could act on the scene
    // after the briefing.
    EXPECT_EQ(w.at("Mission").getComponent<Robber>()->runningSequences(&Robber::smokeOn), 0);
    EXPECT_EQ(w.engine.stopCount(), 0);
}

TEST(ChaseCarLife, BulletsAndBlowsEmptyTheBarInSinglePrecision) {
    struct Case {
        const char* body;
        float startFill;
        int hits;
        bool won;
        float fill;  // after the hits
    };
    // A shell takes 0.05 and a blow 0.02. Nineteen shells leave 1 - 0.95 = 0.05 and the twentieth
    // wins. Fifty blows should come to 0, but rounding in float leaves a tiny rest, so the
    // fifty-first is needed. From 0.03 one shell would give -0.02, which must show as 0.
    const Case cases[] = {
        {"Shell", 1, 19, false, 0.05f}, {"Shell", 1, 20, true, 0},
        {"Blow", 1, 50, false, 1e-6f},  {"Blow", 1, 51, true, 0},
        {"Shell", 0.03f, 1, true, 0},  // below 0 leaves exactly 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hits << " x " << c.body);
        World w;
        w.loadChase(8);
        w.at("HUD/CarHealth/Bar").getComponent<Image>()->setFillAmount(c.startFill);
        for (int i = 0; i < c.hits; ++i) hitCar(w, c.body);
        if (c.won) {
            EXPECT_EQ(carHealth(w), 0.0f);
        } else {
            // The strict check carries the case of 50 blows, because the tolerance of 0.001 below
            // would also accept an empty bar.
            EXPECT_GT(carHealth(w), 0.0f);
            EXPECT_NEAR(carHealth(w), c.fill, 0.001f);
        }
        EXPECT_EQ(w.active("HUD/Completedpanel"), c.won);
        EXPECT_EQ(w.active("Player/VehController"), !c.won);
        EXPECT_EQ(w.engine.timeScale(), c.won ? 0.0f : 1.0f);
    }
}

TEST(ChaseEnd, TheCarAtTheHideoutLosesAndAtTheFightTriggerTurnsIntoTheFight) {
    struct Case {
        const char* trigger;
        bool lost, fight;
    };
    const Case cases[] = {{"Hideout", true, false}, {"FightZone", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        World w;
        w.loadChase(8);
        // The opening is skipped here, so the map is switched on by hand; otherwise the check that
        // losing hides it would prove nothing.
        w.at("HUD/Minimap").setActive(true);  // the chase is on
        // The car drives straight at the trigger.
        GameObject& car = w.at("GetawayCar");
        const glm::vec3 goal = w.at(c.trigger).transform().position();
        // The test for the destroyed car comes before the body, which uses the reference to it.
        // Half a metre a frame for 600 frames allows 300 m of driving.
        for (int i = 0; i < 600 && !w.gone("GetawayCar") && w.engine.timeScale() > 0; ++i) {
            const glm::vec3 p = car.transform().position();
            // The goal takes the car's own height, so the car moves level whatever the height of
            // the trigger.
            car.transform().setPosition(p + glm::normalize(glm::vec3(goal.x, p.y, goal.z) - p) * 0.5f);
            w.frames(1);
        }
        EXPECT_EQ(w.engine.timeScale(), 0.0f);
        EXPECT_EQ(w.active("HUD/FailPanel"), c.lost);
        EXPECT_EQ(w.active("HUD/Minimap"), !c.lost);
        EXPECT_EQ(w.active("Player/VehController"), !c.lost);
        EXPECT_EQ(w.active("EnemyRobots"), c.fight);
        // On the way into the fight the car is destroyed, not hidden, so the reference to it must
        // not be used from here on.
        EXPECT_EQ(w.gone("GetawayCar"), c.fight);
        EXPECT_EQ(w.at("Garage").getComponent<BoxCollider>()->enabled(), c.fight);
        EXPECT_EQ(w.active("HUD/FightPanel"), c.fight);
        if (c.fight) {
            EXPECT_EQ(textOf(w, "HUD/FightPanel/Text"), " Transform into robot form and Eliminate the Enemy Robots  ");
            w.at("FightZone").getComponent<ChaseTOFight>()->OkBtn();
            EXPECT_EQ(w.engine.timeScale(), 1.0f);
            EXPECT_FALSE(w.active("HUD/FightPanel"));
        }
        EXPECT_EQ(w.engine.stopCount(), 0);
    }
}
