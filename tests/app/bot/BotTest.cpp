// The player bot: its navigation mesh finds a way around a building, it plays
// level 1 from a fresh install to the complete panel and back to the menu
// through the screen alone, and the demo command refuses what it cannot play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/app/RunProgram.h"
#include "app/bot/Demo.h"
#include "app/bot/NavMesh.h"
#include "app/bot/PlayerBot.h"
#include "app/bot/Timeline.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace fs = std::filesystem;
using tri::bot::NavMesh;

namespace {

const fs::path kSource = TRIFORM_SOURCE_DIR;

using tri::test::Ran;
using tri::test::runTriform;

// Whether a point lies inside the building of box.json (8 m square turned 45°
// about y, at the origin), grown by `margin`.
bool insideBuilding(const glm::vec3& p, float margin) {
    const float c = std::cos(glm::radians(45.0f)), s = std::sin(glm::radians(45.0f));
    const float lx = c * p.x - s * p.z, lz = s * p.x + c * p.z;
    return std::abs(lx) < 4 + margin && std::abs(lz) < 4 + margin;
}

class BotNavMesh : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.loadSceneFile(kSource / "tests/fixtures/bot/box.json"));
        engine.runFrame(1.0 / 60);
    }
    tri::Engine engine{tri::EngineConfig{}};
};

TEST_F(BotNavMesh, FindsAPathAroundABuildingAndNotThroughIt) {
    const tri::bot::NavGeometry g = NavMesh::geometryOf(engine, 0);
    // The ground is floor, the building an obstacle; the trigger and the crate
    // on a body are not part of the map.
    ASSERT_EQ(g.obstacles.size(), 1u);
    EXPECT_NEAR(g.floorMin.x, -20, 0.01);
    EXPECT_NEAR(g.floorMax.y, 20, 0.01);
    NavMesh mesh;
    ASSERT_TRUE(mesh.build(g)) << mesh.error();

    const glm::vec3 from(0, 0, -12), to(0, 0, 12);
    EXPECT_FALSE(mesh.clearLine(from, to));
    EXPECT_TRUE(mesh.clearLine({-12, 0, -12}, {-12, 0, 12}));
    const auto path = mesh.findPath(from, to);
    ASSERT_GE(path.size(), 3u) << "a straight line would cross the building";
    EXPECT_NEAR(glm::distance(path.front(), from), 0, 0.5);
    EXPECT_NEAR(glm::distance(path.back(), to), 0, 0.5);
    for (size_t i = 1; i < path.size(); ++i)
        for (int k = 0; k <= 20; ++k) {
            const glm::vec3 p = glm::mix(path[i - 1], path[i], k / 20.0f);
            EXPECT_FALSE(insideBuilding(p, 0.3f)) << "path point " << p.x << ", " << p.z << " is in the building";
        }
}

TEST_F(BotNavMesh, AGoalInsideTheBuildingEndsAtItsWall) {
    NavMesh mesh;
    ASSERT_TRUE(mesh.build(NavMesh::geometryOf(engine, 0)));
    const auto path = mesh.findPath({0, 0, -12}, {0, 0, 0});
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(insideBuilding(path.back(), 0.3f));
}

TEST(BotNavMeshBuild, RefusesALevelWithNoFloor) {
    NavMesh mesh;
    tri::bot::NavGeometry g;
    g.floorMin = g.floorMax = {0, 0};
    EXPECT_FALSE(mesh.build(g));
    EXPECT_NE(mesh.error().find("no floor"), std::string::npos);
    EXPECT_TRUE(mesh.findPath({0, 0, 0}, {1, 0, 1}).empty());
    EXPECT_FALSE(mesh.clearLine({0, 0, 0}, {1, 0, 1}));
}

// The whole game from a fresh install, with several seeds: the bot must get
// through the intro, the consent dialog, the menu, the loading bar and level 1
// to its complete panel and back to the menu, in bounded game time.
TEST(BotDemo, CompletesLevelOneFromAFreshInstallWithSeedsOneToFive) {
    for (long long seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        tri::app::DemoOptions o;
        o.game.seed = seed;
        o.progress = false;
        std::ostringstream out;
        ASSERT_EQ(tri::app::runDemo(o, out), 0) << out.str();
        const std::string t = out.str();
        for (const char* line : {"scene 0 \"Intro\" loaded", "scene 1 \"Menu\" loaded", "panel Canvas/ConsentDialog shown",
                                 "bot taps Canvas/ConsentDialog/Yes", "time scale 0 -> 1", "panel Canvas/Loadingpanel shown",
                                 "scene 2 \"1\" loaded", "panel Panels/Instructions shown", "tip Panels/LionTip shown",
                                 "bot taps Hero/Lion/Canvas/ToRobot", "navigation mesh built", "bot holds Hero/Robot/Canvas/ShootingControls/Fire",
                                 "kill 1", "kill 2", "panel Panels/Complete shown", "progress written: \"Level\"",
                                 "level 1 complete", "back at the menu", "failure-model stops: 0", "completed 1 of 1 level"})
            EXPECT_NE(t.find(line), std::string::npos) << "no line \"" << line << "\" in\n" << t;
        // The report row: level 1, its game time (bounded), two kills.
        const size_t row = t.find("\n    1 ");
        ASSERT_NE(row, std::string::npos) << t;
        std::istringstream r(t.substr(row));
        int level = 0, kills = 0;
        double seconds = 0;
        std::string unit;
        r >> level >> seconds >> unit >> kills;
        EXPECT_EQ(level, 1);
        EXPECT_GT(seconds, 5);
        EXPECT_LT(seconds, 120);
        EXPECT_EQ(kills, 2);
        // The scene order of the timeline: the menu comes back after the level.
        EXPECT_LT(t.find("scene 2 \"1\" loaded"), t.rfind("scene 1 \"Menu\" loaded"));
    }
}

// Every shipped level from a fresh install, seed 1: the bot must get through
// its panels (the laser briefings, the chase and fight briefings), wait out a
// chase until its squad comes out, fight a shoot-down's gang before the car
// reaches the hideout, and win inside a countdown; its kills are exactly the
// level's completion row (a getaway car shot down instead would show the
// complete panel with fewer), with no restart and no failure-model stop.
// The ten take about 36 s in the dev build, so ctest plays four that between
// them hold every kind of level; TRIFORM_BOT_EVERY_LEVEL=1 plays the ten.
struct LevelCase {
    int level;
    int rowKills;     // the fighters and punchers of its completion row
    bool inCtest;
};

class BotEveryLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BotEveryLevel, CompletesTheLevelWithItsRowsKillsAndNoStop) {
    const LevelCase& c = GetParam();
    if (!c.inCtest && !std::getenv("TRIFORM_BOT_EVERY_LEVEL")) GTEST_SKIP() << "level " << c.level << ": set TRIFORM_BOT_EVERY_LEVEL=1";
    tri::app::DemoOptions o;
    o.level = c.level;
    o.progress = false;
    std::ostringstream out;
    ASSERT_EQ(tri::app::runDemo(o, out), 0) << out.str();
    const std::string t = out.str();
    const std::string row = "\n" + std::string(c.level < 10 ? "    " : "   ") + std::to_string(c.level) + " ";
    const size_t at = t.find(row);
    ASSERT_NE(at, std::string::npos) << t;
    std::istringstream r(t.substr(at));
    int level = 0, kills = 0, restarts = -1;
    double seconds = 0;
    std::string unit;
    r >> level >> seconds >> unit >> kills >> restarts;
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(kills, c.rowKills) << t;
    EXPECT_EQ(restarts, 0) << t;
    EXPECT_GT(seconds, 5);
    EXPECT_LT(seconds, 150) << t;
    EXPECT_NE(t.find("level " + std::to_string(c.level) + " complete"), std::string::npos) << t;
    EXPECT_EQ(t.find("panel Panels/Fail shown"), std::string::npos) << t;
    EXPECT_NE(t.find("failure-model stops: 0"), std::string::npos) << t;
}

INSTANTIATE_TEST_SUITE_P(Levels, BotEveryLevel,
                         ::testing::Values(LevelCase{1, 2, false}, LevelCase{2, 3, true}, LevelCase{3, 4, false}, LevelCase{4, 4, false},
                                           LevelCase{5, 5, true}, LevelCase{6, 5, false}, LevelCase{7, 6, false}, LevelCase{8, 6, true},
                                           LevelCase{9, 6, false}, LevelCase{10, 6, true}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return "Level" + std::to_string(i.param.level); });

TEST(BotDemo, RefusesBadOptionsWithAClearLine) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"demo", "--level", "11"}, "--level"},
        {{"demo", "--level", "0"}, "--level"},
        {{"demo", "--level", "two"}, "--level"},
        {{"demo", "--level", "2", "--all"}, "excludes"},
        {{"demo", "--platform", "tablet"}, "--platform"},
        {{"play", "--platform", "tablet"}, "--platform"},
        {{"demo", "--video", "maybe"}, "--video"},
        {{"demo", "--seed", "-3"}, "--seed"},
    };
    for (const Case& c : cases) {
        const Ran r = runTriform(c.args);
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("triform: "), std::string::npos) << r.out;
    }
}

TEST(BotDemo, ALevelMissingFromTheBuildListIsRefused) {
    const std::string fixture = (kSource / "tests/app/window/fixture/build.json").string();
    const Ran r = runTriform({"demo", "--build", fixture, "--level", "3"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.out.find("not in the build list") != std::string::npos || r.out.find("needs the game's build list") != std::string::npos) << r.out;
}

TEST(BotScenes, PrintsTheBuildList) {
    const Ran r = runTriform({"scenes", "--build", (kSource / "content/build.json").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("  0  Intro"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  2  1         levels/1.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 11  10        levels/10.json"), std::string::npos) << r.out;
}

}  // namespace

namespace {

struct Arrangement {
    const char* what;
    glm::vec3 fighterAt;
    const char* tag;        // the fighter's body tag
    const char* mustSee;    // a timeline line the bot's way there shows
    bool failPanel = false;  // the fail panel is up at the start: the bot restarts the level
    bool longGround = false;  // the level's ground stretched far north
};

// Level 1 with its fighter moved (the test arranges the scene; the bot only
// plays): behind a building, the bot must walk round it on its mesh, with the
// knob, before it has a clear shot; far up the road it fires from where it
// stands; far beyond the guns' reach, on a ground stretched for it, it drives
// there in the car. With the fail panel up it restarts the level (the same
// build index again) and wins the new run.
class BotLevel : public ::testing::TestWithParam<Arrangement> {};

TEST_P(BotLevel, ReachesTheFighterAndCompletesTheLevel) {
    const Arrangement& a = GetParam();
    const fs::path prefs = fs::temp_directory_path() / ("triform-bot-test-" + std::to_string(::getpid()));
    fs::remove_all(prefs);
    fs::create_directories(prefs);
    tri::EngineConfig cfg;
    cfg.prefsDirectory = prefs;
    cfg.reproducibleLoads = true;
    {
        tri::Engine engine(cfg);
        ASSERT_TRUE(engine.loadBuildList(kSource / "content/build.json"));
        ASSERT_TRUE(engine.loadSceneNow(2));
        tri::GameObject* fighter = engine.findPath("Fighter");
        ASSERT_NE(fighter, nullptr);
        fighter->transform().setPosition(a.fighterAt);
        tri::GameObject* body = engine.findPath("Fighter/Body");
        ASSERT_NE(body, nullptr);
        body->setTag(a.tag);
        if (a.longGround) {
            // A road long enough that walking would take long: the ground reaches 250 m north.
            tri::GameObject* ground = engine.findPath("Town/Ground");
            ASSERT_NE(ground, nullptr);
            ground->transform().setPosition({0, -0.5f, 100});
            ground->transform().setLocalScale({80, 1, 300});
        }
        if (a.failPanel) engine.findPath("Panels/Fail")->setActive(true);

        std::ostringstream out;
        tri::bot::Timeline timeline(out, false);
        tri::bot::NavMeshCache meshes;
        tri::bot::PlayerBot bot(engine, {1}, timeline, meshes);
        tri::bot::attachBot(engine, &bot);
        for (int f = 0; f < 60 * 200 && bot.results().empty() && bot.failure().empty(); ++f) engine.runFrame(1.0 / 60);
        tri::bot::attachBot(engine, nullptr);
        ASSERT_EQ(bot.results().size(), 1u) << bot.failure() << "\n" << out.str();
        EXPECT_EQ(bot.results()[0].restarts, a.failPanel ? 1 : 0) << out.str();
        EXPECT_EQ(bot.results()[0].kills, 2);
        EXPECT_NE(out.str().find(a.mustSee), std::string::npos) << out.str();
        // A restart loads the same build index again; the timeline shows both loads.
        size_t loads = 0;
        for (size_t at = out.str().find("scene 2 \"1\" loaded"); at != std::string::npos; at = out.str().find("scene 2 \"1\" loaded", at + 1)) ++loads;
        EXPECT_EQ(loads, a.failPanel ? 2u : 1u) << out.str();
        EXPECT_EQ(engine.stopCount(), 0);
        EXPECT_EQ(meshes.builds(), 1);
    }
    fs::remove_all(prefs);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, BotLevel,
                         ::testing::Values(Arrangement{"behind a building", {-16, 0, 18}, "enemy", "kill 2"},
                                           Arrangement{"far up the road", {0, 0, 58}, "enemy", "kill 2"},
                                           Arrangement{"far beyond the guns' reach", {0, 0, 140}, "enemy", "bot taps Hero/Robot/Canvas/ToCar", false, true},
                                           Arrangement{"the fail panel up", {0, 0, 22}, "enemy", "bot taps Panels/Fail/Restart", true}));

}  // namespace

namespace {

// Level 10 with its first armed robot moved beside the road, 10 m from the
// hero's start and within its own range: it fires at the robot form, so the
// bot must turn on it and burn it down (it is no part of the completion row),
// then win the level without a restart.
TEST(BotArmedRobot, ANearArmedRobotIsFoughtAndTheLevelStillWon) {
    const fs::path prefs = fs::temp_directory_path() / ("triform-bot-armed-" + std::to_string(::getpid()));
    fs::remove_all(prefs);
    fs::create_directories(prefs);
    tri::EngineConfig cfg;
    cfg.prefsDirectory = prefs;
    cfg.reproducibleLoads = true;
    {
        tri::Engine engine(cfg);
        ASSERT_TRUE(engine.loadBuildList(kSource / "content/build.json"));
        ASSERT_TRUE(engine.loadSceneNow(11));
        tri::GameObject* armed = engine.findPath("ArmedRobot");
        ASSERT_NE(armed, nullptr);
        armed->transform().setPosition({8, 1.5f, 6});
        std::ostringstream out;
        tri::bot::Timeline timeline(out, false);
        tri::bot::NavMeshCache meshes;
        tri::bot::PlayerBot bot(engine, {10}, timeline, meshes);
        tri::bot::attachBot(engine, &bot);
        bool armedFell = false;
        for (int f = 0; f < 60 * 200 && bot.results().empty() && bot.failure().empty(); ++f) {
            engine.runFrame(1.0 / 60);
            // Gone (destroyed by its own life) once burnt down.
            armedFell = armedFell || !engine.findPath("ArmedRobot");
        }
        tri::bot::attachBot(engine, nullptr);
        ASSERT_EQ(bot.results().size(), 1u) << bot.failure() << "\n" << out.str();
        EXPECT_TRUE(armedFell) << out.str();
        EXPECT_EQ(bot.results()[0].restarts, 0) << out.str();
        EXPECT_GE(bot.results()[0].kills, 6) << out.str();
        EXPECT_EQ(engine.stopCount(), 0);
    }
    fs::remove_all(prefs);
}

}  // namespace
