// The four-mode menu and the ten-level menu with its car carousel.
#include <gtest/gtest.h>

#include "core/Names.h"
#include "frontend/MainMenu.h"
#include "frontend/Mainh.h"
#include "platform/ui/Widgets.h"
#include "tests/frontend/FrontendFixture.h"

using namespace tri;
using namespace tri::game;
using tri::test::FrontWorld;
namespace state = tri::game::state;

namespace {

// Every scene switch of a run, in order.
struct SceneTrail {
    // Holds the build index after each change and grows over several `watch` calls, so one trail
    // can cover a run with several choices.
    std::vector<int> loaded;
    // Compares the index after each frame with the last one seen, beginning with the scene that is
    // current at the call. A reload of the same index is therefore not recorded, nor is a scene
    // loaded between two calls.
    void watch(FrontWorld& w, double realSeconds) {
        int last = w.engine.sceneIndex();
        // The cast drops a part frame, so 0.2 s is about 12 frames and the time watched is never
        // longer than asked for.
        for (int i = 0; i < static_cast<int>(realSeconds / FrontWorld::kFrame); ++i) {
            w.frames(1);
            if (w.engine.sceneIndex() != last) loaded.push_back(last = w.engine.sceneIndex());
        }
    }
};

}  // namespace

// All four mode panels are opened and left in one world, so each Back must restore the level
// choice fully for the next round to find its button.
TEST(Mainh, LeadsFromTheStartPanelToAModesLevelsAndBack) {
    FrontWorld w;
    w.loadFile("mainh.json");
    w.click("Canvas/Startpanel/Play");
    EXPECT_TRUE(w.active("Canvas/SelectLevel"));
    EXPECT_FALSE(w.active("Canvas/Startpanel"));
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        const std::string panel = "Canvas/Mode" + std::to_string(mode);
        w.click("Canvas/SelectLevel/Mode" + std::to_string(mode));
        EXPECT_TRUE(w.active(panel));
        EXPECT_FALSE(w.active("Canvas/SelectLevel"));
        w.click(panel + "/Back");
        EXPECT_FALSE(w.active(panel));
        EXPECT_TRUE(w.active("Canvas/SelectLevel"));
    }
    w.click("Canvas/SelectLevel/Back");
    EXPECT_TRUE(w.active("Canvas/Startpanel"));
    EXPECT_FALSE(w.active("Canvas/SelectLevel"));
}

// Three levels belong to each mode, so the scene is (mode - 1) * 3 + level: mode 3 level 2 gives 2
// * 3 + 2 = 8. The choice is kept in statics that outlive the scene, so the cases with two choices
// check that the earlier one doesn't win, in both directions.
TEST(Mainh, ALevelButtonLoadsItsSceneAfterTheCoverAndOnlyTheLastChoice) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> choices;  // mode, level in mode
        int scene;
    };
    const Case cases[] = {
        {"mode 1 level 1 is scene 1", {{1, 1}}, 1},
        {"mode 3 level 2 is scene 8", {{3, 2}}, 8},
        {"mode 4 level 3 is scene 12", {{4, 3}}, 12},
        {"mode 2 level 3 after mode 1 level 1", {{1, 1}, {2, 3}}, 6},
        {"mode 1 level 1 after mode 2 level 3", {{2, 3}, {1, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontWorld w;
        w.prefs().setInt(prefKeys::showConsent, 1);  // scene 1 runs without the consent pause
        SceneTrail trail;
        for (auto [mode, level] : c.choices) {
            // Loaded afresh for each choice, as on a return to the menu; the statics keep what the
            // previous choice wrote.
            w.loadFile("mainh.json");
            w.click("Canvas/Startpanel/Play");
            w.click("Canvas/SelectLevel/Mode" + std::to_string(mode));
            w.click("Canvas/Mode" + std::to_string(mode) + "/Level" + std::to_string(level));
            EXPECT_TRUE(w.active("Canvas/Loadingpanel"));
            // Here the mode panel goes only in the frame after the click, while the loading panel
            // is already up.
            w.frames(1);
            EXPECT_FALSE(w.active("Canvas/Mode" + std::to_string(mode)));
            // The cover lasts two seconds: 1.9 s must bring no switch and the next 0.2 s must
            // bring it.
            const size_t before = trail.loaded.size();
            trail.watch(w, 1.9);
            EXPECT_EQ(trail.loaded.size(), before);
            trail.watch(w, 0.2);
        }
        EXPECT_EQ(trail.loaded.back(), c.scene);
        // One flag stands for each of the twelve scenes. Adding them as 0 or 1 shows that a new
        // choice clears the old flag; with two set, the scene loaded would depend on the order in
        // which they are tested.
        int set = 0;
        for (bool f : {state::Mainh::one, state::Mainh::two, state::Mainh::three, state::Mainh::four, state::Mainh::five,
                       state::Mainh::six, state::Mainh::seven, state::Mainh::eight, state::Mainh::nine, state::Mainh::ten,
                       state::Mainh::eleven, state::Mainh::twelve})
            set += f;
        EXPECT_EQ(set, 1);
        // One switch for each choice, so no earlier load fires late.
        EXPECT_EQ(trail.loaded.size(), c.choices.size());
    }
}

// The dialog lies over the open panel and doesn't replace it, so No returns the player to the same
// place.
TEST(Mainh, TheBackKeyOpensTheExitDialogOverAnyPanel) {
    FrontWorld w;
    w.loadFile("mainh.json");
    w.click("Canvas/Startpanel/Play");
    w.click("Canvas/SelectLevel/Mode2");
    EXPECT_FALSE(w.active("Canvas/ExitPanel"));
    // `key()` holds the key for one frame and releases it for another, which makes one complete
    // press.
    w.key(kBackKey);
    EXPECT_TRUE(w.active("Canvas/ExitPanel"));
    EXPECT_TRUE(w.active("Canvas/Mode2"));
    w.click("Canvas/ExitPanel/No");
    EXPECT_FALSE(w.active("Canvas/ExitPanel"));
    w.frames(5);
    EXPECT_FALSE(w.active("Canvas/ExitPanel"));  // only a fresh press opens it
    EXPECT_FALSE(services(w.engine).quitRequested());
    // The click on Yes that follows needs a visible button, so it also proves that Escape opened
    // the dialog a second time.
    w.key(Key::Escape);
    w.click("Canvas/ExitPanel/Yes");
    EXPECT_TRUE(services(w.engine).quitRequested());
}

// Level n of this menu is scene n, with no offset. The pair 9 and 4 runs in both orders, so
// neither a fixed priority among the levels nor a leftover from the first choice could pass.
TEST(MainMenu, ALevelButtonLoadsItsSceneAfterTheCoverAndOnlyTheLastChoice) {
    struct Case {
        std::vector<int> choices;
        int scene;
    };
    for (const Case& c : {Case{{4}, 4}, Case{{10}, 10}, Case{{9, 4}, 4}, Case{{4, 9}, 9}}) {
        SCOPED_TRACE(c.scene);
        FrontWorld w;
        w.prefs().setInt(prefKeys::showConsent, 1);  // scene 1 runs without the consent pause
        SceneTrail trail;
        for (int level : c.choices) {
            w.loadFile("mainmenu.json");
            w.click("Canvas/Carousel/Play");
            w.click("Canvas/SelectLevel/Level" + std::to_string(level));
            EXPECT_TRUE(w.active("Canvas/Loadingpanel"));
            // Unlike the mode panels of the other menu, this panel is hidden by the click itself,
            // with no frame in between.
            EXPECT_FALSE(w.active("Canvas/SelectLevel"));
            const size_t before = trail.loaded.size();
            trail.watch(w, 1.9);
            EXPECT_EQ(trail.loaded.size(), before);
            // Together with the 1.9 s before, this passes the two-second cover.
            trail.watch(w, 0.2);
        }
        EXPECT_EQ(trail.loaded.back(), c.scene);
        EXPECT_EQ(trail.loaded.size(), c.choices.size());
    }
}

TEST(MainMenu, ShowsTheScoreTruncatedAndSellsTheSecondCarForFiveHundred) {
    struct Case {
        const char* what;
        float score;
        int car;  // the carousel's car when Unlock is pressed
        const char* shown;
        float scoreAfter;
        int car2After;
    };
    const Case cases[] = {
        {"499.9 shows 499 and buys nothing", 499.9f, 2, "499", 499.9f, 0},
        {"650 buys car 2 and leaves 150", 650, 2, "650", 150, 2},
        {"exactly 500 buys it", 500, 2, "500", 0, 2},
        {"650 on car 1 does nothing", 650, 1, "650", 650, 0},
        {"a fresh store shows 0", 0, 2, "0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontWorld w;
        // A score of 0 is not written, so that case reads a store without the key.
        if (c.score != 0) w.prefs().setFloat(prefKeys::score, c.score);
        w.loadFile("mainmenu.json");
        EXPECT_EQ(w.at("Canvas/Score").getComponent<Text>()->text(), c.shown);
        EXPECT_EQ(state::MainMenu::counter, 1);
        if (c.car == 2) w.click("Canvas/Carousel/Next");
        w.frames(1);
        w.script<MainMenu>("Menu").Unlock();  // on car 1 its button is hidden
        // The buttons follow the purchase in the next update, so they are checked only after a
        // frame.
        w.frames(1);
        EXPECT_FLOAT_EQ(w.prefs().getFloat(prefKeys::score), c.scoreAfter);
        EXPECT_EQ(w.prefs().getInt(prefKeys::car2), c.car2After);
        if (c.car == 2) {
            // Play and Unlock share the place for car 2, and exactly one of them may show,
            // depending on the stored purchase.
            EXPECT_EQ(w.active("Canvas/Carousel/Play"), c.car2After == 2);
            EXPECT_EQ(w.active("Canvas/Carousel/Unlock"), c.car2After != 2);
        }
    }
}

TEST(MainMenu, TheCarouselWrapsAtBothEnds) {
    struct Step {
        const char* button;  // pressed before the frame
        int counterAfter;
        bool playShown;      // car 2 not bought: its buy button instead
    };
    // The steps share one world and each goes on from the last. Moving to car 2 changes the
    // buttons in the same frame, but wrapping back to car 1 changes the counter first and the
    // buttons one frame later, hence the row without a press.
    const Step steps[] = {
        {nullptr, 1, true},
        {"Canvas/Carousel/Previous", 2, false},  // before the first car: the last, at once
        {"Canvas/Carousel/Next", 1, false},      // after the last: car 1 ...
        {nullptr, 1, true},                      // ... whose buttons come a frame later
        {"Canvas/Carousel/Next", 2, false},
    };
    FrontWorld w;
    w.loadFile("mainmenu.json");
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        // A row without a button only lets a frame pass.
        if (s.button) w.click(s.button);
        w.frames(1);
        EXPECT_EQ(state::MainMenu::counter, s.counterAfter);
        EXPECT_EQ(w.active("Canvas/Carousel/Play"), s.playShown);
        EXPECT_EQ(w.active("Canvas/Carousel/Unlock"), !s.playShown);
    }
}

// The carousel is not a child of the start panel: its Play button can still be clicked after
// `BackTostartPanel` has shown that panel again.
TEST(MainMenu, StartAndBackMoveBetweenItsPanels) {
    FrontWorld w;
    w.loadFile("mainmenu.json");
    EXPECT_TRUE(w.active("Canvas/Startpanel"));
    w.click("Canvas/Startpanel/Play");
    EXPECT_FALSE(w.active("Canvas/Startpanel"));
    w.script<MainMenu>("Menu").BackTostartPanel();
    EXPECT_TRUE(w.active("Canvas/Startpanel"));
    w.click("Canvas/Carousel/Play");
    EXPECT_TRUE(w.active("Canvas/SelectLevel"));
    EXPECT_FALSE(w.active("Canvas/ButtonSoundd"));
}

TEST(OtherMenus, PagesOpenTheirBuildSetting) {
    struct Case {
        const char* scene;
        const char* handler;
        const char* address;
    };
    const Case cases[] = {
        {"mainh.json", "RAte", "https://store.example.com/other-game"},
        {"mainh.json", "More", "https://store.example.com/maker"},
        {"mainmenu.json", "RAte", "https://store.example.com/other-game"},
        {"mainmenu.json", "More", "https://store.example.com/maker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.handler);
        FrontWorld w;
        w.loadFile(c.scene);
        // Both scenes keep their script on an object of this name, but of a different type, so one
        // table can serve both menus.
        GameObject& menu = w.at("Menu");
        // The two branches have unrelated pointer types, and the casts to the base give the
        // conditional one common type.
        Component* script = menu.getComponent<Mainh>() ? static_cast<Component*>(menu.getComponent<Mainh>())
                                                       : static_cast<Component*>(menu.getComponent<MainMenu>());
        // Calls the handler by its name through the script's type, with an empty argument, so the
        // page is tested without a button that leads to it.
        script->type().handler(c.handler)->call(*script, json(), w.engine.sceneContext());
        EXPECT_EQ(services(w.engine).web().opened(), std::vector<std::string>{c.address});
    }
}
