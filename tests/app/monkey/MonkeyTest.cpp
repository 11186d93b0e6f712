// The monkey: a seeded random player plays the shipped game from a fresh
// install with no fault (no stop, no time scale the game never sets, every
// preference file readable), visits the front end and the levels, and a
// fault it finds is printed with a scenario that replays it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/app/RunProgram.h"
#include "app/monkey/Monkey.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRIFORM_SOURCE_DIR;

using tri::test::Ran;
using tri::test::runTriform;

class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "triform-monkey-test-XXXXXX").string();
        if (mkdtemp(t.data())) path_ = t;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Seed {
    long long seed;
    const char* platform;
    const char* video;
};

class MonkeyOnTheGame : public ::testing::TestWithParam<Seed> {};

// 25,000 frames a seed (about seven minutes of play each), four seeds: 100,000
// frames of random play over the front end and the levels.
TEST_P(MonkeyOnTheGame, PlaysWithNoFault) {
    const Seed& s = GetParam();
    TempDir keep;
    tri::app::MonkeyOptions o;
    o.game.build = (kSource / "content/build.json").string();
    o.game.seed = s.seed;
    o.game.platform = s.platform;
    o.game.video = s.video;
    o.frames = 25000;
    o.keep = keep.path().string();
    std::ostringstream out;
    const tri::app::MonkeyResult r = tri::app::playMonkey(o, out);
    EXPECT_EQ(r.fault, "") << out.str();
    EXPECT_EQ(r.frames, o.frames);
    EXPECT_TRUE(r.scenario.empty()) << "a run with no fault keeps no scenario";
    // It got past the intro and the menu into the levels, and the game wrote
    // its preferences (consent, progress), each read back.
    EXPECT_TRUE(r.scenes.count(0) && r.scenes.count(1)) << out.str();
    EXPECT_GE(r.scenes.size(), 4u) << out.str();
    EXPECT_GT(r.prefWrites, 0) << out.str();
    EXPECT_NE(out.str().find("seed " + std::to_string(s.seed)), std::string::npos) << out.str();
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyOnTheGame,
                         ::testing::Values(Seed{1, "phone", "watched"}, Seed{2, "phone", "watched"}, Seed{3, "desktop", "watched"},
                                           Seed{4, "phone", "skipped"}),
                         [](const auto& info) { return "seed" + std::to_string(info.param.seed) + "_" + info.param.platform; });

// A recorded run replays to the same end: the scenario's closing checks (no
// stop, the scene it ended in) hold when `triform run` plays it.
TEST(MonkeyRecord, TheRecordedInputReplaysToTheSameScene) {
    TempDir dir;
    const fs::path scn = dir.path() / "run.scn";
    const Ran made = runTriform({"monkey", "--build", (kSource / "content/build.json").string(), "--seed", "9", "--frames", "4000",
                                 "--record", scn.string()});
    ASSERT_EQ(made.code, 0) << made.out;
    ASSERT_TRUE(fs::exists(scn)) << made.out;
    const Ran replay = runTriform({"run", scn.string()});
    EXPECT_EQ(replay.code, 0) << replay.out;
    EXPECT_NE(replay.out.find("1 passed, 0 failed"), std::string::npos) << replay.out;
}

// A scene whose one big button calls a handler with a missing reference: the
// monkey presses it, stops at the failure-model stop, names it, and leaves a
// scenario that fails on replay while the fault is there.
TEST(MonkeyFault, AStopIsReportedWithAScenarioThatReplaysIt) {
    TempDir keep;
    tri::app::MonkeyOptions o;
    o.game.build = (kSource / "tests/fixtures/monkey/build.json").string();
    o.game.seed = 5;
    o.frames = 2000;
    o.keep = keep.path().string();
    std::ostringstream out;
    const tri::app::MonkeyResult r = tri::app::playMonkey(o, out);
    EXPECT_NE(r.fault.find("failure-model stop"), std::string::npos) << out.str();
    EXPECT_NE(r.fault.find("FixtureButtonTarget"), std::string::npos) << out.str();
    EXPECT_LT(r.frames, o.frames);
    ASSERT_EQ(r.scenario, keep.path() / "monkey-seed-5.scn") << out.str();
    EXPECT_NE(out.str().find("replay it with: triform run " + r.scenario.string()), std::string::npos) << out.str();
    const Ran replay = runTriform({"run", r.scenario.string()});
    EXPECT_EQ(replay.code, 1) << replay.out;
    EXPECT_NE(replay.out.find("expect stops == 0"), std::string::npos) << replay.out;
}

TEST(MonkeyTimeScale, OnlyTheScalesTheGameSetsPass) {
    struct Case {
        float scale;
        bool usual;
    };
    const Case cases[] = {{0, true}, {0.2f, true}, {0.3f, true}, {1, true}, {0.5f, false}, {0.25f, false}, {2, false}, {-1, false}, {0.0001f, false}};
    for (const Case& c : cases) EXPECT_EQ(tri::app::isGameTimeScale(c.scale), c.usual) << c.scale;
}

TEST(MonkeyCommand, RefusesBadCountsWithAClearLine) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"monkey", "--frames", "0"},
                                                 std::vector<std::string>{"monkey", "--frames", "1000001"},
                                                 std::vector<std::string>{"monkey", "--seed", "-1"},
                                                 std::vector<std::string>{"monkey", "--hang-seconds", "-2"}}) {
        const Ran r = runTriform(args);
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("triform: "), std::string::npos) << r.out;
    }
}

}  // namespace
