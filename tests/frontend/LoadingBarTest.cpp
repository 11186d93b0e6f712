// The loading screen on the engine's asynchronous load.
#include <algorithm>
#include <climits>
#include <fstream>

#include <gtest/gtest.h>

#include "core/Names.h"
#include "frontend/LoadingBarScript.h"
#include "platform/engine/Log.h"
#include "platform/ui/Widgets.h"
#include "tests/frontend/FrontendFixture.h"

using namespace tri;
using namespace tri::game;
using tri::test::FrontWorld;
namespace state = tri::game::state;

namespace {

// The loading panel alone: the script, its bar and its text.
json loadingScene(bool loadScene) {
    // Both references are full paths from the root object, and the script sits on the parent of
    // the bar and the text. With `loadScene` true the script takes its load as already started;
    // with false its first frame starts one.
    return json::parse(R"({"objects": [
        {"name": "Loadingpanel", "components": [{"type": "LoadingBarScript", "sliderBar": "Loadingpanel/Bar",
                                                 "loadingText": "Loadingpanel/Text", "loadScene": )" +
                       std::string(loadScene ? "true" : "false") + R"(}],
         "children": [{"name": "Bar", "components": [{"type": "Slider"}]},
                      {"name": "Text", "components": [{"type": "Text"}]}]}]})");
}

// Throws through `at()` once the panel is gone, so callers look the path up first when a scene
// switch may have happened.
float bar(FrontWorld& w) { return w.at("Loadingpanel/Bar").getComponent<Slider>()->value(); }

}  // namespace

TEST(LoadingBarScript, TheBarIsFullFromNineTenthsOfTheReportedProgress) {
    struct Case {
        float reported, shown;
    };
    const Case cases[] = {{0, 0}, {0.3f, 1.0f / 3}, {0.45f, 0.5f}, {0.85f, 0.85f / 0.9f},
                          {0.9f, 1}, {0.95f, 1}, {1, 1}, {-0.1f, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LoadingBarScript::barValue(c.reported), c.shown) << c.reported;
}

// The bar is active in the scene data in both cases. If a load counts as started, it is hidden and
// stays so with no `LoadNewScene` running; otherwise the same first frame hides it, shows it again
// and leaves one sequence running.
TEST(LoadingBarScript, HidesTheBarAtStartAndShowsItFromItsFirstFrame) {
    struct Case {
        bool alreadyStarted;
        bool barShown;
        bool loading;
    };
    for (const Case c : {Case{false, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(c.alreadyStarted);
        FrontWorld w;
        state::MainmenuScript::count = 5;
        ASSERT_TRUE(w.engine.loadSceneJson(loadingScene(c.alreadyStarted), "loading"));
        ASSERT_TRUE(w.active("Loadingpanel/Bar"));  // as the designer left it
        w.frames(1);
        EXPECT_EQ(w.active("Loadingpanel/Bar"), c.barShown);
        EXPECT_EQ(w.script<LoadingBarScript>("Loadingpanel").runningSequences(&LoadingBarScript::LoadNewScene),
                  c.loading ? 1 : 0);
    }
}

// The screen takes its target from the static `count`, so each pass sets it before the scene's
// first frame and overwrites it right after.
TEST(LoadingBarScript, LoadsTheIndexReadInItsFirstFrameAndFillsTheBarUntilTheSwitch) {
    for (int target : {5, 2, 12}) {
        SCOPED_TRACE(target);
        FrontWorld w;
        state::MainmenuScript::count = target;
        ASSERT_TRUE(w.engine.loadSceneJson(loadingScene(false), "loading"));
        w.frames(1);
        state::MainmenuScript::count = 3;  // read once: a later write changes nothing
        std::vector<float> shown{bar(w)};
        int frames = 1;
        // The file is read on a worker thread, so each frame is followed by a short sleep; the
        // limit turns a load that never ends into a failed check instead of a hang.
        while (w.engine.sceneIndex() != target && frames < 2000) {
            w.frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++frames;
            // The frame that switches scenes removes the panel, and `bar()` would throw there.
            if (w.engine.findPath("Loadingpanel/Bar")) shown.push_back(bar(w));
        }
        EXPECT_EQ(w.engine.sceneIndex(), target);
        // Equal neighbours count as sorted, so the bar may rest between frames but may not fall
        // back.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(w.engine.findPath("Loadingpanel"), nullptr);  // gone with the menu scene
        EXPECT_NE(w.engine.findPath("LevelMarker"), nullptr);
    }
}

TEST(LoadingBarScript, ALargeLevelFillsTheBarOverFramesWhileItIsBuilt) {
    // A level of many objects: its build is spread over frames (a slice of a
    // quarter millisecond each), and the bar follows it while the menu plays on.
    tri::test::PrefsDir dir;
    // The objects are named Prop0 to Prop11999; the last name is looked up at the end to show that
    // the build ran to completion.
    json level = {{"objects", json::array()}};
    for (int i = 0; i < 12000; ++i) level["objects"].push_back({{"name", "Prop" + std::to_string(i)}});
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the engine opens them.
    std::ofstream(dir.path / "big.json") << level.dump();
    std::ofstream(dir.path / "loading.json") << loadingScene(false).dump();
    FrontWorld w;
    // Replaces the fixture's build list: index 0 is now the loading screen and index 1 the large
    // level, with file names relative to the temporary directory.
    w.engine.setBuildList({{"Loading", "loading.json"}, {"Big", "big.json"}}, dir.path);
    state::MainmenuScript::count = 1;
    ASSERT_TRUE(w.engine.loadSceneNow(0));
    std::vector<float> shown;
    for (int i = 0; i < 40000 && w.engine.sceneIndex() != 1; ++i) {
        w.frames(1);
        if (w.engine.sceneIndex() == 0) shown.push_back(bar(w));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(w.engine.sceneIndex(), 1);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // Shown values between 0.45 and 1 match reported progress between 0.405 and 0.9. At least two
    // such frames mean the bar moved through this range and did not jump from the read to full.
    const auto building = std::count_if(shown.begin(), shown.end(), [](float v) { return v > 0.45f && v < 1; });
    EXPECT_GE(building, 2) << "frames that showed the build under way";
    EXPECT_NE(w.engine.findPath("Prop11999"), nullptr);
}

// The build list ends at 12, so 13 is the first index past it; the two extreme integers check that
// the range test holds at the limits of the type.
TEST(LoadingBarScript, AnIndexWithNoSceneIsRefusedAndTheScreenStepsAsideWithoutHanging) {
    for (int target : {13, 99, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(target);
        FrontWorld w;
        LogCapture log;
        state::MainmenuScript::count = target;
        ASSERT_TRUE(w.engine.loadSceneJson(loadingScene(false), "loading"));
        w.frames(3);
        EXPECT_TRUE(log.hasDiagnosticContaining("no scene with build index " + std::to_string(target)));
        auto& screen = w.script<LoadingBarScript>("Loadingpanel");
        // The refusal ends the sequence and hides the whole panel, and it clears `loadScene`,
        // without which the next activation would take a load as already running.
        EXPECT_EQ(screen.runningSequences(&LoadingBarScript::LoadNewScene), 0);
        EXPECT_FALSE(w.active("Loadingpanel"));
        EXPECT_FALSE(screen.loadScene);
        EXPECT_EQ(w.engine.stopCount(), 0);

        // The next activation, with a valid index, loads.
        state::MainmenuScript::count = 4;
        // Activating the panel makes the script read `count` again, now 4, so the refused index
        // leaves nothing behind.
        w.at("Loadingpanel").setActive(true);
        EXPECT_TRUE(w.framesUntilScene(4));
    }
}
