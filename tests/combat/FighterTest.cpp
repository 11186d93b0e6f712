// Enemy fighters: the hit rule as shells and punches fly into their volumes,
// death and the kill counters, and the two-gun fighter's range volume.
#include "combat/BasicAI2.h"
#include "combat/EnemyPuch.h"
#include "combat/EnemyShoot1.h"
#include "combat/NRange.h"
#include "control/LookAtt.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Rigidbody.h"
#include "tests/combat/CombatFixture.h"
#include "world/AgentTraffic.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Builds small scenes around an enemy fighter and checks what its components do when shells fly
// in, when its health bar empties and when the player enters a range volume. loadFighter must come
// first: it builds the scene and runs the frame in which the scripts start. launch then sends a
// tagged shell at the fighter, and flyUntilStopped steps until a hit deactivates it. RangeScene
// instead moves the hero in and out of the volume and counts the bullets under their holder. The
// kill counters live outside the components, so they can still be read once the fighter is gone.
class FighterScene : public CombatScene {
protected:
    // A fighter at z = 10 with a 1 m trigger box; `kind` is "BasicAI2" or
    // "EnemyPuch", the latter with its two guns, cube and range object.
    void loadFighter(const std::string& kind, float enemyhealth) {
        json fighter = {{"type", kind}, {"Enemyhealth", enemyhealth}, {"EnemyHealth", "Bar"}};
        // The two kinds name the same scene objects under different fields, so one object list
        // serves both; the guns and the range object are wired only to EnemyPuch.
        if (kind == "BasicAI2") {
            fighter["cubee"] = "Cubee";
            fighter["R2"] = "R2";
        } else {
            fighter["Cube"] = "Cubee";
            fighter["Nrange"] = "Range";
            fighter["fire"] = {"Gun0", "Gun1"};
        }
        // R2 starts inactive so that a test can see it being switched on. The guns stand at z =
        // 30, on the far side of the fighter from where the shells start.
        json objects = json::array({
            emptyObject("BulletsPrefabs"),
            emptyObject("EnemyBullet"),
            bar("Bar"),
            emptyObject("Cubee"),
            emptyObject("R2", false),
            pathStop("Stop", {0, 1, 10}),
            emptyObject("Ahead", true, {0, 1, 20}),
            {{"name", "Fighter"},
             {"position", {0, 1, 10}},
             {"components", json::array({{{"type", "BoxCollider"}, {"size", {1, 2, 1}}, {"isTrigger", true}},
                                         clipPlayer({"death", "idle", "run"}),
                                         pathFollower("Stop"),
                                         lookAtScript("Ahead"),
                                         fighter})}},
            emptyObject("Range"),
            gun("Gun0"),
            gun("Gun1"),
        });
        // launch takes the template name, not the tag. The two are equal for Fire, Cool and
        // playerpunch, but Other is untagged and Bullet carries the tag EnemyBullet.
        load(objects, json::array({shellTemplate("Fire", "Fire"), shellTemplate("Cool", "Cool"),
                                   shellTemplate("playerpunch", "playerpunch"), shellTemplate("Other", "Untagged"),
                                   shellTemplate("Bullet", "EnemyBullet")}));
        frames(1);  // start
    }
    static json gun(const std::string& name) {
        return {{"name", name},
                {"position", {0, 1, 30}},
                {"components", json::array({{{"type", "EnemyShoot1"},
                                             {"prefabBullet", "Bullet"},
                                             {"shootPosition", name},
                                             {"ExplotionPostion", name + "/Flash"}}})},
                {"children", json::array({emptyObject("Flash", false)})}};
    }
    // A copy of a template flying from z = 0 towards the fighter at 15 m/s.
    GameObject& launch(const std::string& templ) {
        // The box's near face is at z = 9.5 and the shell's radius is 0.1 m, so they meet after
        // 9.4 m: about 0.63 s, or 32 frames.
        GameObject& s = engine.spawn(engine.sceneContext().resolveTemplate(templ), {0, 1, 0}, glm::quat(1, 0, 0, 0),
                                     &object("BulletsPrefabs"));
        s.require<Rigidbody>().setVelocity({0, 0, 15});
        return s;
    }
    // Frames until the object has been deactivated or has flown past; true if deactivated.
    bool flyUntilStopped(GameObject& s) {
        // 100 frames are 2 s, or 30 m of flight, so a shell still active by then has gone right
        // through the fighter at 10 m.
        for (int i = 0; i < 100; ++i) {
            frames(1);
            if (!s.activeSelf()) return true;
        }
        return false;
    }
};

// One shell against a freshly loaded fighter. enemyhealth is what a Fire hit takes from the bar,
// not how much the fighter has; the fills are fractions of a full bar, and tag is the template
// name given to launch.
struct HitCase {
    const char* name;
    const char* fighter;
    const char* tag;
    float enemyhealth;
    float startFill;
    float endFill;
    bool hitDeactivated;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class FighterHitRule : public FighterScene, public ::testing::WithParamInterface<HitCase> {};

TEST_P(FighterHitRule, TakesTheDamageOfTheTagThatFliesIn) {
    const HitCase& c = GetParam();
    loadFighter(c.fighter, c.enemyhealth);
    // Set after the load, which builds the bar at 1.
    setFill("Bar", c.startFill);
    GameObject& s = launch(c.tag);
    EXPECT_EQ(flyUntilStopped(s), c.hitDeactivated);
    EXPECT_FLOAT_EQ(fill("Bar"), c.endFill);
    EXPECT_FALSE(s.isDestroyed());  // deactivated, never destroyed
}

const HitCase kHits[] = {
    {"FireTakesEnemyhealth", "BasicAI2", "Fire", 0.1f, 1, 0.9f, true},
    {"PunchTakesEnemyhealthAndAHalf", "BasicAI2", "playerpunch", 0.1f, 1, 0.4f, true},
    {"CoolKillsOutright", "BasicAI2", "Cool", 0.01f, 1, 0, true},
    {"OtherTagsDoNothing", "BasicAI2", "Other", 0.1f, 1, 1, false},
    {"AKillingHitClampsAtZero", "BasicAI2", "Fire", 0.3f, 0.2f, 0, true},
    {"BrawlerFire", "EnemyPuch", "Fire", 0.25f, 1, 0.75f, true},
    {"BrawlerPunch", "EnemyPuch", "playerpunch", 0.1f, 1, 0.4f, true},
    {"BrawlerCool", "EnemyPuch", "Cool", 0, 0.9f, 0, true},
};
// The case name becomes part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Hits, FighterHitRule, ::testing::ValuesIn(kHits),
                         [](const auto& i) { return std::string(i.param.name); });

// Each punch takes 0.1 + 0.5 = 0.6: the first leaves 0.4, and the second would leave -0.2, which
// is clamped to 0.
TEST_F(FighterScene, TwoPunchesKillAFighterWithATenthEnemyhealth) {
    loadFighter("BasicAI2", 0.1f);
    flyUntilStopped(launch("playerpunch"));
    EXPECT_FLOAT_EQ(fill("Bar"), 0.4f);
    flyUntilStopped(launch("playerpunch"));
    EXPECT_EQ(fill("Bar"), 0.0f);
}

// The hit only empties the bar; the fighter's next update finds it empty, starts the death and
// raises deathbool. The counters wait for the Complete sequence, which lowers deathbool again when
// it counts.
TEST_F(FighterScene, ABasicAI2KillCountsThreeSecondsLaterOnceAndSilencesTheGunnersMeanwhile) {
    loadFighter("BasicAI2", 0.5f);
    flyUntilStopped(launch("Cool"));
    frames(1);  // the bar is found empty in this frame's update
    EXPECT_TRUE(component<Animation>("Fighter").isPlaying("death"));
    EXPECT_TRUE(state::BasicAI2::deathbool);
    EXPECT_EQ(component<BasicAI2>("Fighter").state, BasicAI2::State::NONE);
    EXPECT_EQ(state::BasicAI2::counter, 0);
    EXPECT_EQ(component<BasicAI2>("Fighter").runningSequences(&BasicAI2::Complete), 1);
    frames(2);
    EXPECT_FALSE(exists("Cubee"));

    // Three frames have passed since the hit, so this stops at 2.96 s, just short of the three
    // seconds; the 0.2 s below crosses them.
    seconds(2.9);
    EXPECT_EQ(state::BasicAI2::counter, 0);
    EXPECT_TRUE(state::BasicAI2::deathbool);
    seconds(0.2);
    EXPECT_EQ(state::BasicAI2::counter, 1);
    EXPECT_EQ(state::Genral::Enemycounter, 1);
    EXPECT_FALSE(state::BasicAI2::deathbool);
    EXPECT_TRUE(active("R2"));
    EXPECT_FALSE(exists("Fighter"));
    // Longer than the delay itself, so a second Complete would have had time to count again.
    seconds(4);
    EXPECT_EQ(state::BasicAI2::counter, 1);
    EXPECT_EQ(engine.stopCount(), 0);
}

// A nearly empty bar is still alive: nothing is counted, abc stays false and the range object
// remains. The cube is built at the origin and stands at the fighter's place after the first
// frame; moving the fighter 3 m aside afterwards must not draw it along.
TEST_F(FighterScene, ABarLoweredToFiveHundredthsIsNotDeadAndItsCubeStaysPut) {
    for (float damage : {0.95f, 0.99f}) {  // leaves 0.05, then 0.01
        SCOPED_TRACE(damage);
        loadFighter("EnemyPuch", damage);
        EXPECT_EQ(object("Cubee").transform().position(), glm::vec3(0, 1, 10));
        flyUntilStopped(launch("Fire"));
        EXPECT_NEAR(fill("Bar"), 1 - damage, 1e-6f);
        object("Fighter").transform().setPosition({3, 1, 10});
        frames(5);
        EXPECT_EQ(object("Cubee").transform().position(), glm::vec3(0, 1, 10));
        EXPECT_EQ(state::EnemyPuch::counter, 0);
        EXPECT_FALSE(component<EnemyPuch>("Fighter").abc);
        EXPECT_TRUE(exists("Range"));
    }
}

// Unlike BasicAI2, this fighter is counted in the frame of the hit itself, with no wait. Its cube,
// range object and finally the fighter are checked to be gone later.
TEST_F(FighterScene, ATwoGunFighterKilledMidFireStopsFiringAndIsCountedInTheFrameOfDeath) {
    loadFighter("EnemyPuch", 0.1f);
    seconds(1.0);  // both guns fire on their own schedules
    const int firing = childCount("EnemyBullet");
    ASSERT_GT(firing, 0);
    GameObject& s = launch("Cool");
    // Ends with the frame that deactivates the shell, so the checks below see the state before any
    // later update.
    for (int i = 0; i < 100 && s.activeSelf(); ++i) frames(1);
    // The frame of the hit: dead, counted, the guns' calls cancelled.
    EXPECT_EQ(state::EnemyPuch::counter, 1);
    EXPECT_EQ(state::Genral::Enemycounter, 1);
    EXPECT_FALSE(component<EnemyShoot1>("Gun0").isInvoking(&EnemyShoot1::Fire));
    EXPECT_FALSE(component<EnemyShoot1>("Gun1").isInvoking(&EnemyShoot1::Fire));
    EXPECT_FALSE(component<AgentTraffic>("Fighter").enabled());
    const int atDeath = childCount("EnemyBullet");
    // More hits after death count nothing more.
    flyUntilStopped(launch("Fire"));
    // One second was enough for shots at the start of this test, so an unchanged bullet count
    // shows that both guns have stopped.
    seconds(1.0);
    EXPECT_EQ(childCount("EnemyBullet"), atDeath);
    EXPECT_EQ(state::EnemyPuch::counter, 1);
    EXPECT_FALSE(exists("Cubee"));
    EXPECT_FALSE(exists("Range"));
    seconds(2.1);
    EXPECT_FALSE(exists("Fighter"));
    EXPECT_EQ(state::Genral::Enemycounter, 1);
}

// The counter is shared by the whole type: the 4 left in it ahead of the load reads 0 after the
// fighter's first frame.
TEST_F(FighterScene, EveryBrawlerResetsItsCounterWhenItStarts) {
    state::EnemyPuch::counter = 4;
    loadFighter("EnemyPuch", 0.1f);
    EXPECT_EQ(state::EnemyPuch::counter, 0);
}

// ---- the two-gun fighter's range volume ---------------------------------------------

class RangeScene : public CombatScene {
protected:
    // The range box reaches from -5 to 5 in z and -2 to 2 in y, so the hero is outside at z = 40
    // and inside at z = 0. The guns hang at y = 30, where their bullets appear clear of both. The
    // fighter begins with its path follower on and its look-at off, the state that leaving the
    // range brings back.
    void SetUp() override {
        json objects = json::array({
            emptyObject("EnemyBullet"),
            pathStop("Stop", {0, 0, 0}),
            {{"name", "Fighter"},
             {"components", json::array({clipPlayer({"death", "idle", "run"}), pathFollower("Stop"),
                                         lookAtScript("Hero", false)})}},
            {{"name", "Range"},
             {"components", json::array({{{"type", "BoxCollider"}, {"size", {10, 4, 10}}, {"isTrigger", true}},
                                         {{"type", "NRange"}, {"Enemy", "Fighter"}, {"fire", {"Gun0", "Gun1"}}}})}},
            gunAt("Gun0"),
            gunAt("Gun1"),
            {{"name", "Hero"},
             {"tag", "Player"},
             {"position", {0, 1, 40}},
             {"components", json::array({{{"type", "BoxCollider"}, {"size", {1, 2, 1}}}})}},
        });
        load(objects, json::array({shellTemplate("Bullet", "EnemyBullet")}));
        frames(1);
    }
    static json gunAt(const std::string& name) {
        return {{"name", name},
                {"position", {0, 30, 0}},
                {"components", json::array({{{"type", "EnemyShoot1"},
                                             {"prefabBullet", "Bullet"},
                                             {"shootPosition", name},
                                             {"ExplotionPostion", name + "/Flash"}}})},
                {"children", json::array({emptyObject("Flash", false)})}};
    }
    // The frame is the physics step in which the volume notices the hero coming or going. Its 0.02
    // s count towards the guns' schedules.
    void heroAt(float z) {
        object("Hero").transform().setPosition({0, 1, z});
        frames(1);
    }
    int bullets() { return childCount("EnemyBullet"); }
    template <class T>
    bool scriptOn() {
        return component<T>("Fighter").enabled();
    }
};

// The stay lasts 0.22 s and the first shot is due at 0.3 s, so leaving cancels it. Leaving
// silences the guns but does not deactivate them.
TEST_F(RangeScene, TheGunsStartInactiveAndAPlayerInAndOutWithinAFifthOfASecondGetsNoShot) {
    EXPECT_FALSE(active("Gun0"));
    EXPECT_FALSE(active("Gun1"));
    heroAt(0);
    EXPECT_TRUE(active("Gun0"));
    EXPECT_FALSE(scriptOn<AgentTraffic>());
    EXPECT_TRUE(scriptOn<LookAtt>());
    EXPECT_TRUE(component<Animation>("Fighter").isPlaying("idle"));
    seconds(0.2);
    heroAt(40);
    EXPECT_TRUE(scriptOn<AgentTraffic>());
    EXPECT_FALSE(scriptOn<LookAtt>());
    EXPECT_TRUE(component<Animation>("Fighter").isPlaying("run"));
    seconds(2);
    EXPECT_EQ(bullets(), 0);
    EXPECT_TRUE(active("Gun0"));  // active but silent
}

TEST_F(RangeScene, GunsFirstActivatedRunTwoSchedulesUntilThePlayerFirstLeaves) {
    struct Stay {
        int expectedBullets;  // in 1.05 s: shots at 0.3, 0.6 and 0.9 s
    };
    // Three shot times for two guns make 6 bullets. On their first activation the guns run two
    // schedules each, which makes 12; leaving ends both, and later stays run one.
    const Stay stays[] = {{3 * 2 * 2}, {3 * 2}, {3 * 2}};
    for (const Stay& s : stays) {
        const int before = bullets();
        heroAt(0);
        // With the frames of entering and leaving the stay is 1.09 s, past the shot at 0.9 s and
        // short of one at 1.2 s.
        seconds(1.05);
        heroAt(40);
        // Time for a schedule that survived the leaving to fire, which would raise the count
        // checked next.
        seconds(1);
        EXPECT_EQ(bullets() - before, s.expectedBullets);
    }
}

// With the entering frame the look-at is still on at 0.97 s and off at 1.07 s, on either side of
// the one second.
TEST_F(RangeScene, TheFighterTurnsToThePlayerForOneSecondOnlyWhileTheGunsKeepFiring) {
    heroAt(0);
    seconds(0.95);
    EXPECT_TRUE(scriptOn<LookAtt>());
    seconds(0.1);
    EXPECT_FALSE(scriptOn<LookAtt>());
    const int at1s = bullets();
    seconds(1);
    EXPECT_GT(bullets(), at1s);
}

// Both sequences are started by name here. FSM plays the clip of the current state while alive is
// true and ends once it is false; PETROL plays none of the three clips. Reloading for each case
// keeps the last clip from lingering, and is why ai is fetched anew inside the loop.
TEST_F(FighterScene, TheUnstartedStateLoopAndFailTimelineDoWhatTheDesignerWouldStartThemFor) {
    struct Case {
        BasicAI2::State state;
        const char* clip;
    };
    const Case cases[] = {{BasicAI2::State::CHASE, "run"}, {BasicAI2::State::IDLE, "idle"},
                          {BasicAI2::State::NONE, "death"}, {BasicAI2::State::PETROL, nullptr}};
    for (const Case& c : cases) {
        loadFighter("BasicAI2", 0.1f);
        BasicAI2& ai = component<BasicAI2>("Fighter");
        EXPECT_EQ(ai.runningSequences(&BasicAI2::FSM), 0);  // nothing starts it
        ai.alive = true;
        ai.state = c.state;
        ai.startSequenceNamed("FSM");
        frames(2);
        Animation& model = component<Animation>("Fighter");
        // The null test has to come first: PETROL has no clip, and a std::string must not be built
        // from a null pointer.
        for (const char* clip : {"run", "idle", "death"})
            EXPECT_EQ(model.isPlaying(clip), c.clip && std::string(clip) == c.clip) << clip;
        ai.alive = false;
        frames(2);
        EXPECT_EQ(ai.runningSequences(&BasicAI2::FSM), 0);
    }
    // R2 starts inactive, so its switching on marks the end of the wait of about three seconds.
    // This part comes last because Fail leaves the time scale at 0.
    component<BasicAI2>("Fighter").Gameover = &object("R2");
    component<BasicAI2>("Fighter").startSequenceNamed("Fail");
    seconds(2.9);
    EXPECT_FALSE(active("R2"));
    seconds(0.2);
    EXPECT_TRUE(active("R2"));
    EXPECT_TRUE(Audio::paused());
    EXPECT_EQ(engine.timeScale(), 0.0f);
}

TEST_F(CombatScene, AWalkingFighterRunsWhileThePlayerIsInItsRangeAndIdlesOutside) {
    load(json::array({
        pathStop("Stop", {0, 0, 0}),
        {{"name", "Fighter"}, {"components", json::array({clipPlayer({"idle", "run"}), pathFollower("Stop", false)})}},
        {{"name", "Range"},
         {"components", json::array({{{"type", "BoxCollider"}, {"size", {10, 4, 10}}, {"isTrigger", true}},
                                     {{"type", "EnemyRange"}, {"Enemy", "Fighter"}}})}},
        {{"name", "Hero"}, {"tag", "Player"}, {"position", {0, 0, 40}}, {"components", json::array({{{"type", "BoxCollider"}}})}},
        {{"name", "Crate"}, {"position", {0, 0, 40}}, {"components", json::array({{{"type", "BoxCollider"}}})}},
    }));
    struct Step {
        const char* who;
        float z;
        bool walking;
    };
    // The steps share one scene, so their order matters: the crate goes first, while nothing has
    // started, and stays in the range while the hero comes and goes. Only the tagged hero switches
    // the fighter.
    const Step steps[] = {{"Crate", 0, false}, {"Hero", 0, true}, {"Hero", 40, false}, {"Hero", 2, true}};
    for (const Step& s : steps) {
        object(s.who).transform().setPosition({0, 0, s.z});
        frames(1);
        EXPECT_EQ(component<AgentTraffic>("Fighter").enabled(), s.walking) << s.who << " " << s.z;
        // For the crate the clip must not be playing, not even idle. The std::string makes this
        // compare text, not pointers.
        EXPECT_EQ(component<Animation>("Fighter").isPlaying(s.walking ? "run" : "idle"), s.who != std::string("Crate"));
    }
}

}  // namespace
}  // namespace tri::test
