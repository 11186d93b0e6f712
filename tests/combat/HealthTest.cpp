// Health and damage: the hero's two game overs, the armed robot's burn and
// death, the army targets' shared bar; hits arrive through the physics step.
#include "combat/BotNormalShooting.h"
#include "combat/EnmyLife.h"
#include "combat/PlayerHealth.h"
#include "combat/PlayerHealth1.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "tests/combat/CombatFixture.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Runs the health components in small scenes and checks the damage, the death and the delay before
// the fail panel or the removal. HeroScene builds one hero and HUD for either of two health
// components, and fire sends bullets at it; RobotLife builds an armed robot with a chosen health,
// and burn sets it alight with a shell. Loading comes first, as it also runs the frame that starts
// the scripts. The tests then step until the bar or the burning flag changes, and look just before
// and just after each delay.
json camera(const std::string& name) {
    return {{"name", name}, {"components", json::array({{{"type", "Camera"}}, {{"type", "GrayscaleEffect"}}})}};
}

class HeroScene : public CombatScene {
protected:
    // The hero volume at z = 10; bullets fly in from z = 0 at 15 m/s.
    void loadHero(const std::string& type, float damage) {
        json health = {{"type", type}, {"PlayrHealth", "HUD/Health"}, {"Failpanel", "HUD/Fail"},
                       {"minimap", "HUD/Minimap"}, {"cameras", {"Cam0", "Cam1"}}, {"playerhealth", damage}};
        // The two components reach the same objects under different field names: HUD/Controls is
        // Controls on foot and Vehcanvas for the car. Hero/Wreck is built active, so finding it
        // inactive after the first frame shows that it was switched off at start.
        if (type == "PlayerHealth") {
            health.update({{"robot", "Hero/Model"}, {"Controls", "HUD/Controls"}, {"sparkparticle", "Hero/Spark"},
                           {"Joystick", "HUD/Joystick"}});
        } else {
            health.update({{"Vehcanvas", "HUD/Controls"}, {"cardestroy", "Hero/Wreck"}, {"CAr", "Hero"}});
        }
        load(json::array({
                 {{"name", "HUD"},
                  {"children", json::array({bar("Health"), emptyObject("Fail", false), emptyObject("Minimap"),
                                            emptyObject("Controls"), emptyObject("Joystick")})}},
                 camera("Cam0"),
                 camera("Cam1"),
                 {{"name", "Hero"},
                  {"tag", "Player"},
                  {"position", {0, 1, 10}},
                  {"components", json::array({{{"type", "BoxCollider"}, {"size", {1, 2, 1}}, {"isTrigger", true}},
                                              {{"type", "Rigidbody"}, {"useGravity", false}, {"isKinematic", true}},
                                              health})},
                  {"children", json::array({{{"name", "Model"},
                                             {"components", json::array({clipPlayer({"death", "idle", "eat", "walk"})})}},
                                            emptyObject("Spark", false), emptyObject("Wreck")})}},
             }),
             json::array({shellTemplate("Bullet", "EnemyBullet"), shellTemplate("Pebble", "Untagged")}));
        frames(1);
    }
    // x shifts the bullet sideways; the hero's box is 1 m wide, so a bullet within 0.5 m of the
    // middle hits. It arrives after 9.4 m, about 0.63 s or 32 frames.
    GameObject& fire(const std::string& templ = "Bullet", float x = 0) {
        GameObject& b = engine.spawn(engine.sceneContext().resolveTemplate(templ), {x, 1, 0}, glm::quat(1, 0, 0, 0));
        b.require<Rigidbody>().setVelocity({0, 0, 15});
        return b;
    }
    bool grey(const std::string& cam) { return component<GrayscaleEffect>(cam).enabled(); }
};

// Two bullets at 0.1 each take the bar from 1 to 0.8, and the pebble takes nothing. The bullets
// are no longer found by tag once they have hit.
TEST_F(HeroScene, EnemyBulletsHurtTheHeroOnFootOtherTagsDoNot) {
    loadHero("PlayerHealth", 0.1f);
    EXPECT_FALSE(grey("Cam0"));
    EXPECT_FALSE(grey("Cam1"));
    fire("Pebble");
    fire("Bullet", 0.3f);
    fire("Bullet", -0.3f);  // two in the same step: each hits
    frames(40);
    EXPECT_NEAR(fill("HUD/Health"), 0.8f, 1e-5f);
    EXPECT_EQ(engine.findWithTag("EnemyBullet").size(), 0u);
    EXPECT_TRUE(active("Hero/Spark"));
    // The hits were about 0.16 s ago, so the spark is checked to be out some 0.6 s after them.
    seconds(0.45);
    EXPECT_FALSE(active("Hero/Spark"));
}

TEST_F(HeroScene, TheHeroOnFootDiesAtExactlyZeroAndFailsAfterSevenTenthsOfGameTimeAtAThirdOfTheSpeed) {
    loadHero("PlayerHealth", 0.1f);
    // Less than one hit's 0.1, so the bar must stop at exactly 0 and not at -0.05.
    setFill("HUD/Health", 0.05f);
    fire();
    for (int i = 0; i < 100 && fill("HUD/Health") > 0; ++i) frames(1);
    EXPECT_EQ(fill("HUD/Health"), 0.0f);
    EXPECT_TRUE(state::TankShooting::whengameover);
    EXPECT_FLOAT_EQ(engine.timeScale(), 0.3f);
    EXPECT_TRUE(component<Animation>("Hero/Model").isPlaying("death"));
    EXPECT_FALSE(active("HUD/Controls"));
    EXPECT_FALSE(active("HUD/Joystick"));
    EXPECT_FALSE(active("HUD/Minimap"));
    EXPECT_TRUE(grey("Cam0"));
    EXPECT_TRUE(grey("Cam1"));
    // 0.7 s of game time at 0.3 is 2.33 s of real time.
    int overRuns = 0;
    // 2.28 s at a time scale of 0.3 are 0.684 s of game time, just short of 0.7; the 0.1 s after
    // the loop brings it to 0.714. The highest number of running Over sequences is kept, so a
    // second one started in any of these frames would show.
    for (int i = 0; i < 114; ++i) {  // 2.28 s
        frames(1);
        overRuns = std::max(overRuns, component<PlayerHealth>("Hero").runningSequences(&PlayerHealth::Over));
    }
    EXPECT_EQ(overRuns, 1);
    EXPECT_FALSE(active("HUD/Fail"));
    seconds(0.1);
    EXPECT_TRUE(active("HUD/Fail"));
    EXPECT_EQ(engine.timeScale(), 0.0f);
    EXPECT_TRUE(Audio::paused());
    EXPECT_EQ(fill("HUD/Health"), 1.0f);
    // On foot the flag stays up after the fail panel appears, whereas the car's fail lowers it.
    EXPECT_TRUE(state::TankShooting::whengameover);
    EXPECT_EQ(component<PlayerHealth>("Hero").runningSequences(&PlayerHealth::Over), 0);
}

// The wreck leaves the time scale at 1, so its four seconds of game time are four real seconds:
// the checks fall at 3.9 s and 4.05 s. Only with the fail panel is the body released, the flag
// lowered, the bar filled and time stopped.
TEST_F(HeroScene, TheCarIsWreckedAtZeroAndFailsFourSecondsLaterReleasedWithTheGunsAllowedAgain) {
    loadHero("PlayerHealth1", 0.5f);
    EXPECT_FALSE(active("Hero/Wreck"));
    setFill("HUD/Health", 0.5f);  // the car's bar is not refilled at start
    fire();
    for (int i = 0; i < 100 && fill("HUD/Health") > 0; ++i) frames(1);
    EXPECT_EQ(fill("HUD/Health"), 0.0f);
    EXPECT_TRUE(component<Rigidbody>("Hero").isKinematic());
    EXPECT_TRUE(active("Hero/Wreck"));
    EXPECT_FALSE(active("HUD/Controls"));
    EXPECT_TRUE(state::TankShooting::whengameover);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    // The scene builds the body kinematic, so it has to be released here: finding it kinematic
    // again 3.9 s later shows that the freeze is repeated during the wait, not done just once at
    // the hit.
    component<Rigidbody>("Hero").setKinematic(false);  // a designer's car is dynamic: the wreck freezes it again
    seconds(3.9);
    EXPECT_TRUE(component<Rigidbody>("Hero").isKinematic());
    EXPECT_FALSE(active("HUD/Fail"));
    seconds(0.15);
    EXPECT_TRUE(active("HUD/Fail"));
    EXPECT_FALSE(component<Rigidbody>("Hero").isKinematic());
    EXPECT_FALSE(state::TankShooting::whengameover);
    EXPECT_EQ(engine.timeScale(), 0.0f);
    EXPECT_TRUE(Audio::paused());
    EXPECT_EQ(fill("HUD/Health"), 1.0f);
}

// ---- the armed robot ---------------------------------------------------------------

class RobotLife : public CombatScene {
protected:
    // EnmyLife is given its own object as both Enemy and EnemyRobot, with the animator and the
    // shooting script beside it, so a death can be read from all of them on one object. The label
    // is a child whose text shows the health.
    void loadRobot(float health) {
        load(json::array({
                 emptyObject("Player", true, {100, 0, 0}),
                 {{"name", "Robot"},
                  {"position", {0, 1, 10}},
                  {"components", json::array({{{"type", "BoxCollider"}, {"size", {1, 2, 1}}, {"isTrigger", true}},
                                              {{"type", "Animator"}, {"parameters", {"death", "idle"}}, {"initiallyTrue", {"idle"}}},
                                              {{"type", "BotNormalShooting"}, {"player", "Player"}, {"Targetplayer", "Player"},
                                               {"myTransform", "Robot"}, {"projectile", "Bullet"}},
                                              {{"type", "EnmyLife"}, {"Enemy", "Robot"}, {"EnemyRobot", "Robot"},
                                               {"Enmyhelth", "Robot/Label"}, {"healthh", health}}})},
                  {"children", json::array({{{"name", "Label"}, {"components", json::array({{{"type", "Text3D"}}})}}})}},
             }),
             json::array({shellTemplate("Fire", "Fire"), shellTemplate("Bullet", "EnemyBullet")}));
        frames(1);
    }
    // Steps until healtyh, the burning flag, is up, for at most 60 frames or 18 m of flight. If
    // the robot is already burning the loop ends at once and the shell is still on its way on
    // return; the caller's next wait carries it in.
    void burn() {
        GameObject& s = engine.spawn(engine.sceneContext().resolveTemplate("Fire"), {0, 1, 0}, glm::quat(1, 0, 0, 0));
        s.require<Rigidbody>().setVelocity({0, 0, 15});
        for (int i = 0; i < 60 && !life().healtyh; ++i) frames(1);
        EXPECT_TRUE(life().healtyh);
        EXPECT_TRUE(s.activeSelf());  // the shell is left alone
    }
    EnmyLife& life() { return component<EnmyLife>("Robot"); }
    std::string label() { return component<Text3D>("Robot/Label").text(); }
};

// The second shell leaves at 1.5 s and arrives about 2.13 s into the burn. The burn still ends at
// 3 s; had the hit restarted it, the flag would be up at 3.1 s. That makes 100 - 3 x 15 = 55, and
// the tolerance of 0.6 is two physics steps of 0.3 points.
TEST_F(RobotLife, OneBurnTakesFifteenPointsASecondForThreeSecondsAndAHitDuringItDoesNotLengthenIt) {
    loadRobot(100);
    burn();
    seconds(1.5);
    burn();  // a second shell while burning
    seconds(1.6);
    EXPECT_FALSE(life().healtyh);
    EXPECT_NEAR(life().healthh, 100 - 45, 0.6f);
    const float after = life().healthh;
    seconds(1);
    EXPECT_EQ(life().healthh, after);
    EXPECT_EQ(label(), "55");
}

TEST_F(RobotLife, FortyPointsDieFromOneBurnFiftyNeedASecond) {
    struct Case {
        float health;
        int burnsToDie;
    };
    // One burn takes 45 points: 40 falls below zero, while 50 keeps 5 and needs another. The 3.1 s
    // waited outlast a burn, yet end before the five seconds after which a dead robot is removed,
    // so it can still be examined.
    for (const Case& c : {Case{40, 1}, Case{50, 2}}) {
        SCOPED_TRACE(c.health);
        loadRobot(c.health);
        for (int b = 1; b <= c.burnsToDie; ++b) {
            EXPECT_TRUE(component<BotNormalShooting>("Robot").enabled());
            burn();
            seconds(3.1);
        }
        EXPECT_LE(life().healthh, 0);
        EXPECT_FALSE(life().healtyh);
        EXPECT_TRUE(component<Animator>("Robot").getBool("death"));
        EXPECT_FALSE(component<Animator>("Robot").getBool("idle"));
        EXPECT_FALSE(component<BotNormalShooting>("Robot").enabled());
    }
}

// With no health the robot is dead from its first frame, and that same frame clears the shared
// Counter of its old 3. The checks fall at 4.92 s and 5.12 s, on either side of the five seconds.
TEST_F(RobotLife, ADeadRobotIsCountedFiveSecondsLaterOnceAndRemoved) {
    state::EnmyLife::Counter = 3;
    loadRobot(0);
    EXPECT_EQ(state::EnmyLife::Counter, 0);
    EXPECT_FALSE(component<BotNormalShooting>("Robot").enabled());
    seconds(4.9);
    EXPECT_EQ(state::EnmyLife::Counter, 0);
    EXPECT_EQ(life().runningSequences(&EnmyLife::Complete), 1);
    seconds(0.2);
    EXPECT_EQ(state::EnmyLife::Counter, 1);
    EXPECT_FALSE(exists("Robot"));
}

TEST_F(RobotLife, TheLabelShowsTheHealthRoundedHalvesAwayFromZero) {
    struct Case {
        float health;
        const char* text;
    };
    // 2.5 tells this rounding from rounding halves to even, which would give 2, and -2.5 shows
    // that negative halves go down to -3. -0.4 must read 0, without a minus sign.
    const Case cases[] = {{12.5f, "13"}, {12.49f, "12"}, {2.5f, "3"}, {-2.5f, "-3"}, {-0.4f, "0"}, {0.5f, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        loadRobot(c.health);
        frames(1);
        EXPECT_EQ(label(), c.text);
    }
}

TEST(EnmyLifeBurn, APhysicsStepBurnsLerpOfZeroToFifteenAtItsLength) {
    struct Case {
        float step, burn;
    };
    // The fraction is clamped to 1, so a 2 s step burns 15 points and not 30. A usual step burns
    // 0.02 x 15 = 0.3, and fifty of them make the 15 points a second seen in the robot tests.
    for (const Case& c : {Case{0.02f, 0.3f}, Case{0.5f, 7.5f}, Case{1.0f, 15}, Case{2.0f, 15}, Case{0, 0}})
        EXPECT_FLOAT_EQ(EnmyLife::burnOf(c.step), c.burn) << c.step;
}

// ---- army targets -----------------------------------------------------------------

TEST_F(CombatScene, AnArmyTargetHitByABulletGoesAndLowersTheSharedBarByATenth) {
    json target = [](const std::string& name, float x) {
        return json{{"name", name},
                    {"position", {x, 1, 10}},
                    {"components", json::array({{{"type", "BoxCollider"}, {"isTrigger", true}},
                                                {{"type", "ArmyEnmylife"}, {"health", "Bar"}}})}};
    }("Target", 0);
    load(json::array({bar("Bar"), target}), json::array({shellTemplate("Bullet", "Bullet"), shellTemplate("Fire", "Fire")}));
    frames(1);
    // Fire goes first, while the target still stands, to show that it passes through without
    // effect. Sixty frames carry each shell 18 m, well past the target at 10 m; the bullet then
    // takes the bar from 1 to 0.9 and the target with it.
    for (const char* t : {"Fire", "Bullet"}) {
        GameObject& s = engine.spawn(engine.sceneContext().resolveTemplate(t), {0, 1, 0}, glm::quat(1, 0, 0, 0));
        s.require<Rigidbody>().setVelocity({0, 0, 15});
        frames(60);
    }
    EXPECT_NEAR(fill("Bar"), 0.9f, 1e-6f);
    EXPECT_FALSE(exists("Target"));
    EXPECT_EQ(engine.findWithTag("Bullet").size(), 0u);  // deactivated
    EXPECT_EQ(engine.findWithTag("Fire").size(), 1u);    // other tags fly on
}

}  // namespace
}  // namespace tri::test
