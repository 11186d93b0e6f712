// The intro, the main menu and the start-of-scene reset, in the front-end fixture.
#include <climits>

#include <gtest/gtest.h>

#include "core/Names.h"
#include "frontend/ConsentScript.h"
#include "frontend/MainmenuScript.h"
#include "platform/engine/Log.h"
#include "tests/frontend/FrontendFixture.h"

using namespace tri;
using namespace tri::game;
using tri::test::FrontWorld;
namespace state = tri::game::state;

namespace {

// The consent question already dealt with, so the menu runs at time scale 1.
void consentDealtWith(FrontWorld& w) { w.prefs().setInt(prefKeys::showConsent, 1); }

}  // namespace

// The services must be up after the first frame, while the menu waits for 13 seconds of scaled
// time: at half speed that takes 26 real seconds, and at time scale 0 it never comes.
TEST(Trailer, StartsTheServicesAndOpensTheMenuAfterThirteenSecondsOfGameTime) {
    struct Case {
        const char* what;
        float timeScale;
        double realSeconds;
        bool menuLoaded;
    };
    // `load()` already runs one frame before `run()`, so 13 s less two frames ends one frame
    // short. The cases that must switch get a few frames extra, so rounding in the summed frame
    // times can't decide them.
    const Case cases[] = {
        {"one frame short of 13 s", 1, 13.0 - 2 * FrontWorld::kFrame, false},
        {"13 s", 1, 13.0 + FrontWorld::kFrame, true},
        {"a minute at time scale 0", 0, 60, false},
        {"26 real seconds at half speed", 0.5f, 26.0 + 3 * FrontWorld::kFrame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontWorld w;
        // Set before the scene loads, so the wait runs at this scale from its first frame.
        w.engine.setTimeScale(c.timeScale);
        w.load(scenes::Intro);
        Services& s = services(w.engine);
        EXPECT_TRUE(s.ads().initialized());
        EXPECT_TRUE(s.localAds().consent());
        EXPECT_TRUE(s.analytics().initialized());
        EXPECT_TRUE(input(w.engine).keepAwake());
        // The order matters too: the ads are initialised, with the consent value, before the
        // analytics.
        EXPECT_EQ(s.log().lines().at(0), "ads: initialise consent=1");
        EXPECT_EQ(s.log().lines().at(1), "analytics: initialise");
        w.run(c.realSeconds);
        EXPECT_EQ(w.engine.sceneIndex(), c.menuLoaded ? scenes::MainMenu : scenes::Intro);
    }
}

// Walks the panels in a player's order. `click()` fails on a hidden button, so each step also
// proves that the one before it opened the right panel.
TEST(MainmenuScript, LeadsFromTheStartPanelThroughTheFormChoiceToTheLoadingPanel) {
    FrontWorld w;
    consentDealtWith(w);
    // Starts at 2, so the 0 written by the Lion button shows as a change.
    state::MainmenuScript::DoziDoRurizINT = 2;
    w.load(scenes::MainMenu);
    EXPECT_TRUE(w.active("Canvas/Startpanel"));
    EXPECT_FALSE(w.active("Canvas/fazoolLoading"));  // hidden by the start reset
    EXPECT_FALSE(w.active("Canvas/Loadingpanel"));

    w.click("Canvas/Startpanel/Play");
    EXPECT_FALSE(w.active("Canvas/Startpanel"));
    EXPECT_TRUE(w.active("Canvas/fazoolLoading"));
    EXPECT_FALSE(w.active("Canvas/ButtonSoundd"));  // the click sound, then sound off
    // The cover stays for one second of game time: after 0.9 s the form choice is still hidden,
    // and after 1.1 s it has replaced the cover.
    w.run(0.9);
    EXPECT_FALSE(w.active("Canvas/SelectAnimal"));
    w.run(0.2);
    EXPECT_TRUE(w.active("Canvas/SelectAnimal"));
    EXPECT_FALSE(w.active("Canvas/fazoolLoading"));

    w.click("Canvas/SelectAnimal/Lion");
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 0);
    EXPECT_TRUE(w.active("Canvas/SelectLevel"));
    EXPECT_FALSE(w.active("Canvas/SelectAnimal"));

    w.click("Canvas/SelectLevel/Back");
    EXPECT_TRUE(w.active("Canvas/SelectAnimal"));
    EXPECT_FALSE(w.active("Canvas/SelectLevel"));
    w.click("Canvas/SelectAnimal/Back");
    EXPECT_TRUE(w.active("Canvas/Startpanel"));
    EXPECT_FALSE(w.active("Canvas/SelectAnimal"));
}

// The cover's one-second wait counts game time. Five real seconds at time scale 0 add nothing to
// it, so the whole second is still to run when the dialog is answered.
TEST(MainmenuScript, PlayBehindTheConsentDialogShowsTheCoverAndNoFormUntilTimeRuns) {
    FrontWorld w;
    w.load(scenes::MainMenu);  // a fresh store: the dialog stops time
    ASSERT_EQ(w.engine.timeScale(), 0.0f);
    w.click("Canvas/Startpanel/Play");
    w.run(5);
    EXPECT_TRUE(w.active("Canvas/fazoolLoading"));
    EXPECT_FALSE(w.active("Canvas/SelectAnimal"));

    // Answering sets time going, and the wait then takes its full second: not over at 0.9 s, over
    // at 1.1 s.
    w.click("Canvas/ConsentDialog/Yes");
    w.run(0.9);
    EXPECT_FALSE(w.active("Canvas/SelectAnimal"));
    w.run(0.2);
    EXPECT_TRUE(w.active("Canvas/SelectAnimal"));
    EXPECT_FALSE(w.active("Canvas/fazoolLoading"));
}

// The form was chosen one panel earlier, so `StartGame` must leave it alone; the cases use a
// different form each to show that none is overwritten.
TEST(MainmenuScript, StartGameWritesOnlyTheSceneToLoad) {
    struct Case {
        int formBefore;
        int level;
    };
    for (const Case c : {Case{2, 7}, Case{1, 2}, Case{0, 12}}) {
        SCOPED_TRACE(c.level);
        FrontWorld w;
        consentDealtWith(w);
        w.load(scenes::MainMenu);
        state::MainmenuScript::DoziDoRurizINT = c.formBefore;
        // Opened directly, without the start panel and the form choice, so that hiding it can be
        // seen as the work of `StartGame`.
        w.at("Canvas/SelectLevel").setActive(true);
        w.script<MainmenuScript>("Menu").StartGame(c.level);
        EXPECT_EQ(state::MainmenuScript::count, c.level);
        EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, c.formBefore);
        EXPECT_FALSE(w.active("Canvas/SelectLevel"));
        EXPECT_TRUE(w.active("Canvas/Loadingpanel"));
    }
}

// The index is checked before anything changes: on a refusal `count` keeps its 0, the level choice
// stays open and the loading panel stays hidden, so the player is not left on a screen that can't
// finish.
TEST(MainmenuScript, StartGameWithAnIndexThatHasNoSceneLeavesTheLevelChoiceUsable) {
    for (int level : {99, 13, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(level);
        FrontWorld w;
        consentDealtWith(w);
        w.load(scenes::MainMenu);
        w.at("Canvas/SelectLevel").setActive(true);
        LogCapture log;
        w.script<MainmenuScript>("Menu").StartGame(level);
        EXPECT_TRUE(log.hasDiagnosticContaining("no scene with build index " + std::to_string(level)));
        EXPECT_TRUE(w.active("Canvas/SelectLevel"));
        EXPECT_FALSE(w.active("Canvas/Loadingpanel"));
        EXPECT_EQ(state::MainmenuScript::count, 0);
        // A further second shows that no delayed load was left pending by the refused call.
        w.run(1);
        EXPECT_EQ(w.engine.sceneIndex(), scenes::MainMenu);
        EXPECT_EQ(w.engine.stopCount(), 0);

        // The levels start at build index 2, so the button for level 4 leads to scene 5.
        w.click("Canvas/SelectLevel/Level4");  // the menu still works
        EXPECT_TRUE(w.framesUntilScene(5));
    }
}

// Each button is tried in two separate worlds, one with the fixture's address and one with the
// setting overridden, so no opened page or changed setting carries over.
TEST(MainmenuScript, StorePagesOpenTheirBuildSettingAndNothingWithoutOne) {
    struct Case {
        const char* button;
        const char* setting;
        const char* address;
    };
    const Case cases[] = {
        {"Canvas/Startpanel/Rate", WebPages::kStorePage, "https://store.example.com/triform"},
        {"Canvas/Startpanel/More", WebPages::kMakerListing, "https://store.example.com/maker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        {
            FrontWorld w;
            consentDealtWith(w);
            w.load(scenes::MainMenu);
            w.click(c.button);
            // Comparing the whole list also rules out a second page opened by the same click.
            EXPECT_EQ(services(w.engine).web().opened(), std::vector<std::string>{c.address});
            EXPECT_FALSE(w.active("Canvas/ButtonSoundd"));
        }
        {
            FrontWorld w;
            // The override goes in before the menu loads, so it holds however early the menu reads
            // its setting.
            services(w.engine).web().setAddress(c.setting, "");
            consentDealtWith(w);
            w.load(scenes::MainMenu);
            LogCapture log;
            w.click(c.button);
            EXPECT_TRUE(services(w.engine).web().opened().empty());
            // The diagnostic names the setting, which tells whoever builds the game which entry is
            // lacking.
            EXPECT_TRUE(log.hasDiagnosticContaining(c.setting));
        }
    }
}

// The third of the four entries is null. A and B are hidden, the script then stops at the null,
// and C stays visible; time runs again all the same, so that step doesn't depend on the list being
// whole.
TEST(StartScript, RunsTimeAgainAndHidesItsListInOrderUpToAMissingEntry) {
    FrontWorld w;
    w.engine.setTimeScale(0);
    const json scene = json::parse(R"({"objects": [
        {"name": "Reset", "components": [{"type": "StartScript", "multipleitem": ["A", "B", null, "C"]}]},
        {"name": "A"}, {"name": "B"}, {"name": "C"}]})");
    ASSERT_TRUE(w.engine.loadSceneJson(scene, "reset"));
    w.frames(1);
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    EXPECT_FALSE(w.active("A"));
    EXPECT_FALSE(w.active("B"));
    EXPECT_TRUE(w.active("C"));  // after the missing entry
    // The null entry counts as one script stop, and the engine carries on with the frame.
    EXPECT_EQ(w.engine.stopCount(), 1);
}
