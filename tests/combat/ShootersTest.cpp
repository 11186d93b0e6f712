// Enemy guns: the flag-driven family, their shared flags and ranges, the
// ShootON volumes, and the armed robot's aim, approach and seeded fire.
#include <glm/gtc/quaternion.hpp>

#include "combat/BotNormalShooting.h"
#include "combat/EnemyShoot.h"
#include "combat/NewShoot.h"
#include "combat/NewShoot1.h"
#include "platform/anim/Animation.h"
#include "tests/combat/CombatFixture.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {

// Stands for a fighter lying dead and uncounted: sets the shared flag every
// frame, as the dead fighter does, from before the guns in scene order.
class DeadFighter : public Script {
    TRI_TYPE(DeadFighter)
public:
    // One write before loading would not be enough, because a NewShoot clears this flag when it
    // starts.
    void update() override { state::BasicAI2::deathbool = true; }
};
// Lets loadGun name this script as a component type in its scene data.
TRI_REGISTER(DeadFighter)

namespace {

json gunObject(const std::string& type, json extra = json::object(), json position = {0, 0, 0}) {
    json gun = {{"type", type}, {"prefabBullet", "Bullet"}, {"shootPosition", "Gun"}, {"ExplotionPostion", "Gun/Flash"}};
    // Keys in extra replace the defaults of the same name and new ones are added. A caller that
    // renames the object must also override both paths, since they begin with "Gun".
    gun.update(extra);
    return {{"name", "Gun"},
            {"position", position},
            {"components", json::array({gun, clipPlayer({"shoott", "idle"})})},
            {"children", json::array({emptyObject("Flash", false)})}};
}

class ShooterScene : public CombatScene {
protected:
    // The order of the objects matters. The dead fighter goes in ahead of the gun so that its flag
    // is already set when the gun updates in the same frame; the objects in more follow the gun.
    void loadGun(const std::string& type, json extra = json::object(), json more = json::array(),
                 bool deadFighter = false) {
        json objects = json::array({emptyObject("EnemyBullet")});
        if (deadFighter) objects.push_back({{"name", "Dead"}, {"components", json::array({{{"type", "DeadFighter"}}})}});
        objects.push_back(gunObject(type, extra));
        for (auto& o : more) objects.push_back(o);
        load(objects, json::array({shellTemplate("Bullet", "EnemyBullet")}));
        frames(1);
    }
    int bullets() { return childCount("EnemyBullet"); }
};

TEST_F(ShooterScene, AnEnemyShootWhoseFlagIsSetForTwoAndAHalfSecondsFiresThreeTimes) {
    loadGun("EnemyShoot", {{"shootForce", 10}});
    state::EnemyShoot::chalao = true;
    std::vector<double> shotTimes;
    const double t0 = engine.time().time;
    for (int i = 0; i < 250; ++i) {  // 5 s; the flag is cleared after 2.5 s
        // Frame 125 is 2.5 s in, halfway between the second and third shots. The third still comes
        // at about 3 s, so clearing the flag prevents further shots but does not withdraw the one
        // under way.
        if (i == 125) state::EnemyShoot::chalao = false;
        const int before = bullets();
        frames(1);
        if (bullets() > before) shotTimes.push_back(engine.time().time - t0);
    }
    // Must be an assert, because the loop below reads three entries and would run past the end of
    // a shorter list.
    ASSERT_EQ(shotTimes.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(shotTimes[k], 1.0 * static_cast<double>(k + 1), 0.1);
    EXPECT_FALSE(active("Gun/Flash"));
}

TEST_F(ShooterScene, ShootONVolumesShareOneFlagSoLeavingEitherSilencesEveryGun) {
    loadGun("EnemyShoot", json::object(), json::array({
        {{"name", "VolumeA"}, {"components", json::array({{{"type", "BoxCollider"}, {"size", {4, 4, 4}}, {"isTrigger", true}}, {{"type", "ShootON"}}})}},
        {{"name", "VolumeB"}, {"position", {2, 0, 0}}, {"components", json::array({{{"type", "BoxCollider"}, {"size", {4, 4, 4}}, {"isTrigger", true}}, {{"type", "ShootON"}}})}},
        {{"name", "Hero"}, {"tag", "Player"}, {"position", {0, 0, 20}}, {"components", json::array({{{"type", "BoxCollider"}}})}},
        {{"name", "Crate"}, {"position", {0, 0, 20}}, {"components", json::array({{{"type", "BoxCollider"}}})}},
    }));
    struct Step {
        const char* who;
        glm::vec3 at;
        bool flag;
    };
    // The steps build on each other, so their order matters. Along x, A covers -2 to 2 and B
    // covers 0 to 4: the hero is in A alone at -1, in both at 1 and in B alone at 3. Leaving A
    // clears the shared flag, and B does not set it again because the hero entered B earlier.
    const Step steps[] = {
        {"Crate", {0, 0, 0}, false},  // only the player counts
        {"Hero", {-1, 0, 0}, true},   // into A
        {"Hero", {1, 0, 0}, true},    // into B as well
        {"Hero", {3, 0, 0}, false},   // out of A, still in B: silent
        {"Hero", {1, 0, 0}, true},    // into A again
        {"Hero", {1, 0, 20}, false},
    };
    for (const Step& s : steps) {
        object(s.who).transform().setPosition(s.at);
        // The move only sets the position; a frame has to run before the volumes notice who
        // entered or left.
        frames(1);
        EXPECT_EQ(state::EnemyShoot::chalao, s.flag) << s.who << " " << s.at.x << " " << s.at.z;
    }
}

struct RangeCase {
    const char* name;
    const char* type;
    float distance;
    bool deadFighter;  // BasicAI2.deathbool held after start
    int form;
    bool fires;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class GunnerRange : public ShooterScene, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(GunnerRange, FiresOnlyWithinItsRange) {
    const RangeCase& c = GetParam();
    // The three targets stand at the same distance on different axes, so one number sets the range
    // whichever form is selected. The form is an index into this list, which makes 3 a form with
    // no target.
    loadGun(c.type, {{"target", {"Cat", "Robot", "Car"}}},
            json::array({emptyObject("Cat", true, {c.distance, 0, 0}), emptyObject("Robot", true, {0, 0, c.distance}),
                         emptyObject("Car", true, {0, c.distance, 0})}),
            c.deadFighter);
    state::MainmenuScript::DoziDoRurizINT = c.form;
    seconds(1.5);
    EXPECT_EQ(bullets() > 0, c.fires);
    if (std::string(c.type) == "NewShoot1" && c.form < 3) {
        EXPECT_TRUE(component<Animation>("Gun").isPlaying(c.fires ? "shoott" : "idle"));
    }
}

// Both limits are inclusive: a gun fires at exactly 30 or 50 and holds fire a hundredth beyond.
// The dead-fighter cases lie inside the range, so only the flag can account for the different
// results of the two classes.
const RangeCase kRanges[] = {
    {"NewShoot1AtExactlyThirty", "NewShoot1", 30, false, 0, true},
    {"NewShoot1JustBeyondThirty", "NewShoot1", 30.01f, false, 0, false},
    {"NewShoot1AimsAtTheSelectedForm", "NewShoot1", 20, false, 2, true},
    {"NewShoot1IgnoresADeadFighter", "NewShoot1", 20, true, 1, true},
    {"NewShootAtExactlyFifty", "NewShoot", 50, false, 0, true},
    {"NewShootAtFiftyAndAHundredth", "NewShoot", 50.01f, false, 0, false},
    {"NewShootHoldsFireWhileAFighterLiesDead", "NewShoot", 49, true, 0, false},
    {"NewShootWithAFormOutsideItsTargets", "NewShoot", 10, false, 3, false},
};
// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Gunners, GunnerRange, ::testing::ValuesIn(kRanges),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ShooterScene, GunnersOfOneClassActOnTheFlagTheGunBeforeThemWrote) {
    // Two NewShoot1: the first in range, the second (later in scene order) out
    // of range. Each tests the flag before writing it, so the first always reads
    // the second's "out of range" and never fires; the second reads "in range".
    json near = gunObject("NewShoot1", {{"target", {"Hero"}}}, {0, 0, 10});
    json far = gunObject("NewShoot1", {{"target", {"Hero"}}, {"shootPosition", "Far"}, {"ExplotionPostion", "Far/Flash"}},
                         {0, 0, 100});
    // The paths given to this gun resolve only once the object carries this name.
    far["name"] = "Far";
    load(json::array({emptyObject("EnemyBullet"), emptyObject("Hero"), near, far}),
         json::array({shellTemplate("Bullet", "EnemyBullet")}));
    frames(1);
    seconds(2);
    // The near gun has no firing sequence running, so the bullets counted next come from the far
    // gun. The flag ends up false because the far gun writes it last in each frame.
    EXPECT_EQ(component<NewShoot1>("Gun").runningSequences(&NewShoot1::Sho), 0);
    EXPECT_GT(childCount("EnemyBullet"), 0);
    EXPECT_FALSE(state::NewShoot1::chalao);
}

TEST_F(ShooterScene, EveryNewShootClearsTheDeadFighterFlagWhenItStarts) {
    state::BasicAI2::deathbool = true;
    loadGun("NewShoot", {{"target", {"Gun"}}});
    EXPECT_FALSE(state::BasicAI2::deathbool);
}

// ---- the armed robot ------------------------------------------------------------

class RobotScene : public CombatScene {
protected:
    // The random source is seeded before the load because the gun draws its shot interval when it
    // starts. The player lies along +x and the target along +z, so the gun's aim and the body's
    // movement can be tested separately. The body starts out facing +x, so turning to the target
    // shows as a change of rotation.
    void loadRobot(float playerDistance, float targetDistance, float range1 = 10, float range2 = 10,
                   uint64_t seed = 0, json gunPosition = {0, 0, 0}) {
        engine.random().seed(seed);
        load(json::array({
                 {{"name", "Player"}, {"position", {playerDistance, 0, 0}}},
                 {{"name", "Target"}, {"position", {0, 0, targetDistance}}},
                 {{"name", "Body"}, {"rotation", {0, 90, 0}}},
                 {{"name", "Gun"},
                  {"position", gunPosition},
                  {"components", json::array({{{"type", "BotNormalShooting"},
                                               {"player", "Player"},
                                               {"Targetplayer", "Target"},
                                               {"myTransform", "Body"},
                                               {"Range1", range1},
                                               {"Range2", range2},
                                               {"projectile", "Bullet"}}})}},
             }),
             json::array({shellTemplate("Bullet", "EnemyBullet")}));
        frames(1);
    }
    BotNormalShooting& bot() { return component<BotNormalShooting>("Gun"); }
    // Counted by tag because this scene has no EnemyBullet holder.
    int bullets() { return static_cast<int>(engine.findWithTag("EnemyBullet").size()); }
};

TEST_F(RobotScene, AtExactlyItsRangeItNeitherAimsNorFires) {
    struct Case {
        float distance;
        bool aims;
    };
    for (const Case& c : {Case{50, false}, Case{49.9f, true}}) {
        SCOPED_TRACE(c.distance);
        // The target is put far outside both ranges so that only the distance to the player
        // matters.
        loadRobot(c.distance, 100);
        int fired = 0;
        for (int i = 0; i < 300; ++i) {  // 6 s: shots due from 2 s every 1-2 s
            const int before = bullets();
            frames(1);
            fired += bullets() > before;
        }
        EXPECT_EQ(bot().onRange, c.aims);
        EXPECT_EQ(fired > 0, c.aims);
        const glm::vec3 facing = object("Gun").transform().forward();
        EXPECT_NEAR(facing.x, c.aims ? 1.0f : 0.0f, 1e-4f);
    }
}

TEST_F(RobotScene, TheBodyTurnsInItsBandWalksBetweenStopAndTheNearEdgeAndOnlyTurnsWhenClose) {
    struct Case {
        float range1, range2, target;
        bool turns, moves;
    };
    const Case cases[] = {
        {10, 10, 10, true, false},  // exactly at the band: turns without moving
        {10, 10, 6, true, true},    // between stop (3) and Range1: walks towards it
        {10, 10, 2, true, false},   // within stop: turns only
        {10, 10, 20, false, false}, // beyond the band: nothing
        {5, 15, 12, true, false},   // inside a wider band: turns only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        loadRobot(100, c.target, c.range1, c.range2);
        const glm::quat before = object("Body").transform().rotation();
        const glm::vec3 start = object("Body").transform().position();
        frames(5);
        const glm::quat after = object("Body").transform().rotation();
        // The absolute value is needed because a quaternion and its negative are the same
        // rotation. A dot product below 0.99999 means a turn of more than about half a degree.
        EXPECT_EQ(std::abs(glm::dot(before, after)) < 0.99999f, c.turns);
        const float moved = glm::length(object("Body").transform().position() - start);
        EXPECT_EQ(moved > 1e-4f, c.moves);
        if (c.moves) {
            // Walking speed 3 over five frames of 0.02 s gives 0.3 units.
            EXPECT_NEAR(moved, 3 * 5 * 0.02f, 0.02f);
        }
    }
}

TEST_F(RobotScene, ItsShotIntervalIsDrawnFromTheSeededSourceSoRunsRepeat) {
    std::vector<float> intervals;
    // The repeated 7 must give the same interval twice, and the 8 shows that the value really
    // depends on the seed.
    for (uint64_t seed : {7u, 7u, 8u}) {
        loadRobot(10, 100, 10, 10, seed);
        intervals.push_back(bot().shotInterval);
        EXPECT_GE(bot().shotInterval, 1.0f);
        EXPECT_LE(bot().shotInterval, 2.0f);
    }
    EXPECT_EQ(intervals[0], intervals[1]);
    EXPECT_NE(intervals[0], intervals[2]);
}

TEST_F(RobotScene, ItsBulletsLeaveFromTheGunWhereverItStands) {
    // The gun far from the template's pose (the origin), the player beside it.
    loadRobot(10, 100, 10, 10, 0, {0, 5, 30});
    // The player is about 32 units away (the root of 100 + 25 + 900), within the range of 50.
    // Stopping at the first bullet matters: it moves about 2 units a frame, so it is still inside
    // the limit of 3, while one launched from the origin would be some 30 units off.
    for (int i = 0; i < 300 && bullets() == 0; ++i) frames(1);  // the first shot is due at 2 s
    const auto shots = engine.findWithTag("EnemyBullet");
    ASSERT_EQ(shots.size(), 1u);
    // One frame of flight at most from the gun (impulse 100 on a light shell).
    EXPECT_LT(glm::distance(shots[0]->transform().position(), glm::vec3(0, 5, 30)), 3.0f);
}

TEST_F(RobotScene, DisabledItAimsMovesAndFiresNoMore) {
    // Both distances would make an enabled robot act: the player is in firing range and the target
    // at 6 is one it walks towards. The 5 s wait also passes the first shot's due time of 2 s.
    loadRobot(10, 6);
    bot().setEnabled(false);
    const glm::vec3 body = object("Body").transform().position();
    seconds(5);
    EXPECT_EQ(bullets(), 0);
    EXPECT_EQ(object("Body").transform().position(), body);
}

}  // namespace
}  // namespace tri::test
