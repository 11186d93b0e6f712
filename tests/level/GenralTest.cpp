// The level controller on the engine, in the small level fixture.
#include <gtest/gtest.h>

#include "control/Rotation.h"
#include "core/GameState.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Services.h"
#include "platform/ui/Widgets.h"
#include "tests/level/LevelFixture.h"

using namespace tri;
using namespace tri::game;
using tri::test::LevelWorld;
namespace state = tri::game::state;

namespace {

constexpr const char* kCanvases[] = {"HUD/CarCanvas", "HUD/RobotCanvas", "HUD/LionCanvas"};
// Indexed by form number: 0 is the lion, 1 the robot, 2 the car. kCanvases runs the other way,
// with the car first, so one index must not be used for both arrays.
constexpr const char* kMinimaps[] = {"Minimaps/LionMinimap", "Minimaps/RobotMinimap", "Minimaps/CarMinimap"};

// These helpers dereference the result of getComponent directly, so the path must name an object
// that carries the component.
std::string textOf(LevelWorld& w, const char* path) { return w.at(path).getComponent<Text>()->text(); }
bool spinning(LevelWorld& w, const char* body) { return w.at(body).getComponent<Rotation>()->enabled(); }
glm::vec3 positionOf(LevelWorld& w, const char* path) { return w.at(path).transform().position(); }
bool colliderOn(LevelWorld& w, const char* body) { return w.at(body).getComponent<CharacterController>()->enabled(); }
Rigidbody& carBody(LevelWorld& w) { return *w.at("Bodies/CarBody").getComponent<Rigidbody>(); }

}  // namespace

// Parsing starts at the first character and stops at the first non-digit, so "10 Docks" gives 10,
// while a sign or a space in front gives no number at all. The largest accepted value is
// 2147483646: one more still fits a 32-bit int, which matters because progress is stored as the
// level number plus one.
TEST(LevelNumber, IsTheWholeRunOfLeadingDigits) {
    struct Case {
        const char* name;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"1", 1},          {"9", 9},           {"10", 10},          {"10 Docks", 10}, {"007", 7},
        {"Arena", {}},     {"", {}},           {"-3", {}},          {"+3", {}},       {" 3", {}},
        {"2147483646", 2147483646}, {"2147483647", {}}, {"99999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Genral::levelNumber(c.name), c.number) << '"' << c.name << '"';
}

// The form, the kill counters and the audio pause are shared state that a scene load does not
// clear by itself. Each is therefore set to a leftover value before the load, and the level start
// has to reset it. All three form numbers are tried because the lion must come up whichever one
// was left behind.
TEST(GenralStart, EveryLevelStartsAsTheBigCatBehindTheInstructions) {
    for (int leftByFrontEnd : {0, 1, 2}) {
        LevelWorld w;
        state::MainmenuScript::DoziDoRurizINT = leftByFrontEnd;
        state::BasicAI2::counter = 4;
        state::Genral::Enemycounter = 7;
        state::EnmyLife::Counter = 2;
        Audio::setPaused(true);
        w.load(scenes::FirstLevel);
        SCOPED_TRACE(leftByFrontEnd);
        EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 0);
        EXPECT_TRUE(w.active("Forms/LionControler"));
        EXPECT_FALSE(w.active("Forms/CharacterControler"));
        EXPECT_FALSE(w.active("Forms/CarControler"));
        EXPECT_TRUE(w.active("HUD/Instructionpanel"));
        EXPECT_FALSE(w.active(kMinimaps[0]));
        EXPECT_EQ(w.engine.timeScale(), 0.0f);
        EXPECT_FALSE(Audio::paused());
        EXPECT_TRUE(input(w.engine).keepAwake());
        EXPECT_EQ(state::BasicAI2::counter, 0);
        EXPECT_EQ(state::Genral::Enemycounter, 0);
        EXPECT_EQ(state::EnmyLife::Counter, 0);
        EXPECT_EQ(textOf(w, "HUD/KillText"), "0");
    }
}

// Dismissing the instructions has two outcomes. While the tip's key is unset, the tip takes their
// place and time stays at 0; dismissing the tip stores 1 under the key and starts play. After the
// restart the key is already 1, so the same call goes straight to play.
TEST(GenralStart, BigCatTipShowsAtTheFirstLevelStartOnly) {
    LevelWorld w;
    w.load(scenes::FirstLevel);
    w.controller().ContinueOffcontinue();
    EXPECT_TRUE(w.active("HUD/LionControlInstruction"));
    EXPECT_FALSE(w.active("HUD/Instructionpanel"));
    EXPECT_EQ(w.engine.timeScale(), 0.0f);

    w.controller().Continueinstruciton();
    EXPECT_FALSE(w.active("HUD/LionControlInstruction"));
    EXPECT_EQ(w.engine.prefs().getInt(prefKeys::LionControllerTip), 1);
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    EXPECT_TRUE(w.active(kMinimaps[0]));

    w.controller().Restart();
    // The restarted scene is not looked at in the same call; two frames pass first so that the
    // load can take place.
    w.frames(2);
    EXPECT_TRUE(w.active("HUD/Instructionpanel"));
    w.controller().ContinueOffcontinue();
    EXPECT_FALSE(w.active("HUD/LionControlInstruction"));
    EXPECT_FALSE(w.active("HUD/Instructionpanel"));
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
}

// Both kill counts must equal the row of the current scene. Index 3 wants 2 and 1, so 3 and 1
// fails there although it is more, and 2 and 1 fails at index 2 although it would complete index
// 3. A match opens the panel 3 s later, hence the looks at 2.9 s and 3.1 s.
TEST(GenralCompletion, ARowMatchesOnlyInItsSceneWithExactCounts) {
    struct Case {
        int buildIndex, basicAI2, enemyPuch;
        bool completes;
    };
    const Case cases[] = {
        {2, 1, 1, true},   {3, 2, 1, true},  {3, 3, 1, false},  // three fighters before the first brawler
        {4, 2, 2, true},   {11, 3, 3, true}, {2, 2, 1, false},
        {12, 1, 1, false}, {12, 3, 3, false},                   // no row outside 2..11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.buildIndex << " kills " << c.basicAI2 << "/" << c.enemyPuch);
        LevelWorld w;
        w.play(c.buildIndex);
        // The counters are written after play, because the level start sets the BasicAI2 count
        // back to 0.
        state::BasicAI2::counter = c.basicAI2;
        state::EnemyPuch::counter = c.enemyPuch;
        w.run(2.9);
        EXPECT_FALSE(w.active("HUD/completepanel"));
        w.run(0.2);
        EXPECT_EQ(w.active("HUD/completepanel"), c.completes);
        if (!c.completes) {
            // Time still running shows that the failed match had no side effect, not just that the
            // panel stayed away.
            EXPECT_EQ(w.engine.timeScale(), 1.0f);
            continue;
        }
        for (const char* canvas : kCanvases) EXPECT_FALSE(w.active(canvas)) << canvas;
        EXPECT_FALSE(w.active(kMinimaps[0]));
        EXPECT_EQ(w.engine.timeScale(), 0.0f);
        EXPECT_TRUE(Audio::paused());
        EXPECT_EQ(state::BasicAI2::counter, 0);
        EXPECT_EQ(w.controller().runningSequences(&Genral::Complete), 0);
        // Finished once: nothing brings the panel back.
        w.at("HUD/completepanel").setActive(false);
        // Completion left the scale at 0, where no wait could run out. With time running again, 4
        // s is longer than the 3 s wait, so a second completion would show.
        w.engine.setTimeScale(1);
        w.run(4);
        EXPECT_FALSE(w.active("HUD/completepanel"));
    }
}

// The stored value becomes the larger of the old value and the level number plus one. Index 2 is
// level "1": 0 rises to 2, while 5 stays 5. Index 11 is level "10" and must give 11; reading just
// its first digit would give 2.
TEST(GenralCompletion, RaisesLevelProgressToTheNextLevel) {
    struct Case {
        int buildIndex, before, after;
    };
    const Case cases[] = {
        {2, 0, 2}, {2, 1, 2}, {2, 5, 5},  // level "1"
        {11, 0, 11}, {11, 10, 11},        // level "10": the whole number counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.buildIndex << " Level " << c.before);
        LevelWorld w;
        w.engine.prefs().setInt(prefKeys::Level, c.before);
        w.play(c.buildIndex);
        // The table's first row belongs to FirstLevel, so the index is shifted by that much and
        // must lie within the table. Taking the counts from the row keeps this test valid if the
        // required kills change.
        const scenes::CompletionRow& row = scenes::CompletionTable[c.buildIndex - scenes::FirstLevel];
        state::BasicAI2::counter = row.basicAI2Kills;
        state::EnemyPuch::counter = row.enemyPuchKills;
        w.run(3.1);
        ASSERT_TRUE(w.active("HUD/completepanel"));
        EXPECT_EQ(w.level(), c.after);
    }
}

// The wait runs on game time. One second passes before the pause, the 10 s in the pause add
// nothing, and 1.9 s after it make 2.9 s, still too early. The last 0.2 s cross the 3 s mark. The
// kill text is updated per frame instead, so it follows the counter even at scale 0.
TEST(GenralCompletion, PauseDelaysThePanelAndTextsKeepUpdating) {
    LevelWorld w;
    w.play();
    state::BasicAI2::counter = 1;
    state::EnemyPuch::counter = 1;
    state::Genral::Enemycounter = 2;
    w.run(1);
    w.controller().Pausee();
    EXPECT_TRUE(w.active("HUD/pausepanel"));
    for (const char* canvas : kCanvases) EXPECT_FALSE(w.active(canvas)) << canvas;
    EXPECT_FALSE(w.active(kMinimaps[0]));
    EXPECT_TRUE(Audio::paused());
    EXPECT_EQ(w.engine.timeScale(), 0.0f);

    state::Genral::Enemycounter = 3;  // the kill count counts up even while paused
    w.run(10);
    EXPECT_FALSE(w.active("HUD/completepanel"));
    EXPECT_EQ(textOf(w, "HUD/KillText"), "3");

    w.controller().Resum();
    for (const char* canvas : kCanvases) EXPECT_TRUE(w.active(canvas)) << canvas;  // all three
    EXPECT_TRUE(w.active(kMinimaps[0]));
    EXPECT_FALSE(w.active("HUD/pausepanel"));
    EXPECT_FALSE(Audio::paused());
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    w.run(1.9);
    EXPECT_FALSE(w.active("HUD/completepanel"));
    w.run(0.2);
    EXPECT_TRUE(w.active("HUD/completepanel"));
}

// The counts are compared in every frame, also while paused, so a matching row must not start
// another Complete when one is already waiting. Otherwise the 3000 paused frames would pile up
// thousands of sequences, each of them finishing the level again.
TEST(GenralCompletion, OneWaitingCompleteHoweverLongTheRowMatches) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    state::BasicAI2::counter = 1;
    state::EnemyPuch::counter = 1;
    w.frames(1);  // the first matching frame
    EXPECT_EQ(g.runningSequences(&Genral::Complete), 1);
    g.Pausee();
    w.frames(3000);  // the row matches in every paused frame
    EXPECT_EQ(g.runningSequences(&Genral::Complete), 1);
    EXPECT_FALSE(w.active("HUD/completepanel"));

    g.Resum();
    w.run(2.9);  // 2.9 s plus the one frame before the pause: not yet 3 s
    EXPECT_FALSE(w.active("HUD/completepanel"));
    EXPECT_EQ(g.runningSequences(&Genral::Complete), 1);
    w.run(0.1);
    EXPECT_TRUE(w.active("HUD/completepanel"));
    EXPECT_EQ(g.runningSequences(&Genral::Complete), 0);
    EXPECT_EQ(w.level(), 2);
}

// The skip works with the level number plus one, both as the scene name to load and as the lower
// bound for progress. From level "9" that is 10. From level "10" it is 11, which is still stored
// although no such level exists and the menu loads instead. "Arena" has no number, so neither step
// happens.
TEST(GenralSkip, LoadsTheNextLevelByNumberOrTheMenuPastTheLast) {
    struct Case {
        int fromIndex, levelBefore;
        const char* scene;  // scene after the skip
        int levelAfter;
    };
    const Case cases[] = {
        {10, 0, "10", 10}, {10, 9, "10", 10},  // level "9" leads to "10"
        {2, 5, "2", 5},                        // progress is never lowered
        {11, 0, "Menu", 11},                   // past the last level: the menu
        {12, 3, "Arena", 3},                   // no level number: no write, nothing loads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from index " << c.fromIndex);
        LevelWorld w;
        w.engine.prefs().setInt(prefKeys::Level, c.levelBefore);
        w.play(c.fromIndex);
        w.controller().RewardUser();
        w.frames(2);
        EXPECT_EQ(w.engine.sceneName(), c.scene);
        EXPECT_EQ(w.level(), c.levelAfter);
        // In the scene that stayed loaded, the reward flag must be cleared even though the skip
        // did nothing. The && keeps the controller from being asked for after a change of scene,
        // for instance in the menu.
        EXPECT_EQ(w.engine.sceneIndex() == 12 && w.controller().rewardfzool, false);
    }
}

// The completion panel holds time at 0, so the reward and the scene load must get through without
// any game time passing. Completion has already raised progress to 2 and the skip from level "1"
// also asks for 2, so the value must not climb further.
TEST(GenralSkip, AWatchedRewardedVideoGrantsTheSkipEvenOnTheCompletionPanel) {
    LevelWorld w;
    w.play();
    state::BasicAI2::counter = 1;
    state::EnemyPuch::counter = 1;
    w.run(3.1);
    ASSERT_EQ(w.engine.timeScale(), 0.0f);
    // The ads have to be initialized before ShowwVideo, and this test never passes through the
    // scene that does it.
    services(w.engine).ads().initialize(true);  // the intro scene's job
    w.controller().ShowwVideo();
    w.frames(3);
    EXPECT_EQ(w.engine.sceneName(), "2");
    EXPECT_EQ(w.level(), 2);
}

TEST(GenralFrame, KillTextCountsDefeatsUpAndSpeedShowsWholeKmh) {
    LevelWorld w;
    w.play();
    for (int kills : {0, 1, 2, 12}) {
        state::Genral::Enemycounter = kills;
        w.frames(1);
        EXPECT_EQ(textOf(w, "HUD/KillText"), std::to_string(kills));
    }
    // The text cuts the fraction off instead of rounding: 12.9 shows as "12". carspeed itself
    // keeps the fraction.
    struct Case {
        float kmh;
        const char* shown;
    };
    for (const Case& c : {Case{12.9f, "12"}, Case{0.4f, "0"}, Case{61.2f, "61"}}) {
        // Velocity is in metres per second, so km/h are divided by 3.6: 61.2 km/h becomes 17 m/s.
        carBody(w).setVelocity({0, 0, c.kmh / 3.6f});
        w.frames(2);
        EXPECT_NEAR(w.controller().carspeed, c.kmh, 0.05f);
        EXPECT_EQ(textOf(w, "HUD/SpeedText"), c.shown) << c.kmh;
    }
}

// Slow motion runs at a fifth of normal speed, so 3.9 s of real time are 0.78 s of game time. The
// form changes after 0.8 s of game time, about 4 s real. A further 0.1 s, about 0.5 s real, brings
// the minimap, frees the car and shows the tip or returns to full speed. The 4.8 s runs below,
// 0.96 s of game time, cover both waits.
TEST(GenralTransform, ToTheRobotInSlowMotionWithItsTipOnce) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    g.TransformToCharacter();
    // Exact equality works here because the robot takes the lion's position unchanged. The effect
    // is placed with an offset, so it is compared with a tolerance for float rounding.
    EXPECT_EQ(positionOf(w, "Bodies/RobotBody"), positionOf(w, "Bodies/LionBody"));
    EXPECT_TRUE(spinning(w, "Bodies/LionBody"));
    EXPECT_TRUE(w.active("Effects/Transformation"));
    const glm::vec3 effect = positionOf(w, "Effects/Transformation") - positionOf(w, "Bodies/LionBody");
    EXPECT_NEAR(glm::distance(effect, Genral::kEffectOffset), 0.0f, 1e-5f);
    for (const char* hidden : {kMinimaps[0], kMinimaps[1], kCanvases[0], kCanvases[1], kCanvases[2], "HUD/LionJoystick", "HUD/RobotJoystick"})
        EXPECT_FALSE(w.active(hidden)) << hidden;
    EXPECT_FLOAT_EQ(w.engine.timeScale(), Genral::kSlowMotion);
    // A kinematic body ignores forces and gravity, so physics cannot move the car while the forms
    // change.
    EXPECT_TRUE(carBody(w).isKinematic());

    w.run(3.9);  // 0.78 s of game time
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 0);
    w.run(0.2);
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 1);
    EXPECT_TRUE(w.active("HUD/RobotCanvas"));
    EXPECT_TRUE(w.active("HUD/RobotJoystick"));
    EXPECT_FALSE(w.active("Effects/Transformation"));
    EXPECT_TRUE(w.active("Forms/CharacterControler"));
    EXPECT_FALSE(w.active("Forms/LionControler"));
    EXPECT_FLOAT_EQ(w.engine.timeScale(), Genral::kSlowMotion);

    w.run(0.6);  // a further 0.1 s of game time
    EXPECT_TRUE(w.active(kMinimaps[1]));
    EXPECT_TRUE(w.active("HUD/RobotControlInstruction"));
    EXPECT_EQ(w.engine.timeScale(), 0.0f);
    EXPECT_FALSE(carBody(w).isKinematic());
    g.ContinueinstrucitonRobot();
    EXPECT_FALSE(w.active("HUD/RobotControlInstruction"));
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    EXPECT_TRUE(spinning(w, "Bodies/LionBody"));  // spins on out of sight

    // The lion's tip was already dealt with at the level start, so the way back ends directly at
    // full speed. The second change to the robot does the same, as its tip key is now set.
    g.TransformToLion();
    w.run(4.8);
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 0);
    EXPECT_FALSE(spinning(w, "Bodies/LionBody"));
    EXPECT_TRUE(w.active("HUD/LionJoystick"));
    EXPECT_TRUE(w.active(kMinimaps[0]));
    EXPECT_EQ(w.engine.timeScale(), 1.0f);

    g.TransformToCharacter();
    w.run(4.8);
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 1);
    EXPECT_FALSE(w.active("HUD/RobotControlInstruction"));
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
}

// The car is placed at the lion's position plus an offset, unlike the robot, which gets the bare
// position. The 4.6 s are 0.92 s of game time, just past both waits, so the tip has already
// stopped time.
TEST(GenralTransform, ToTheCarLiftsItAndShowsItsTip) {
    LevelWorld w;
    w.play();
    w.controller().TransformToCar();
    EXPECT_NEAR(glm::distance(positionOf(w, "Bodies/CarBody"), positionOf(w, "Bodies/LionBody") + Genral::kCarPlacementOffset), 0.0f, 1e-5f);
    w.run(4.6);
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 2);
    EXPECT_TRUE(w.active("Forms/CarControler"));
    EXPECT_TRUE(w.active("HUD/CarCanvas"));
    EXPECT_FALSE(w.active("HUD/LionCanvas"));
    EXPECT_TRUE(w.active(kMinimaps[2]));
    EXPECT_TRUE(w.active("HUD/CArControlinstruction"));
    EXPECT_EQ(w.engine.timeScale(), 0.0f);
    w.controller().ContinueinstrucitonCar();
    EXPECT_EQ(w.engine.prefs().getInt(prefKeys::CarControllerTip), 1);
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
}

TEST(GenralTransform, ASceneWithoutTheTipObjectEndsAtFullSpeedOnceTheTipWasSeen) {
    struct Case {
        const char* name;
        // Pointers to members let one test body drive both forms: the method that starts the
        // change and the tip reference to empty. The key is a preference, set before play so that
        // the tip counts as seen from the start.
        void (Genral::*transform)();
        std::string_view tipKey;
        Genral::ObjectRef Genral::*tip;
        int form;
    };
    const Case cases[] = {
        {"robot", &Genral::TransformToCharacter, prefKeys::RobotControllerTip, &Genral::RobotControlInstruction, 1},
        {"car", &Genral::TransformToCar, prefKeys::CarControllerTip, &Genral::CArControlinstruction, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelWorld w;
        w.engine.prefs().setInt(c.tipKey, 1);
        w.play();
        Genral& g = w.controller();
        (g.*c.tip).reset(nullptr);  // the scene has no tip object
        (g.*c.transform)();
        w.run(4.6);  // 0.92 s of game time: both waits are over
        EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, c.form);
        EXPECT_EQ(w.engine.timeScale(), 1.0f);
        EXPECT_FALSE(carBody(w).isKinematic());
        EXPECT_EQ(w.engine.stops().size(), 0u);
    }
}

// Resum sets the scale to 1 and does not restore the slow motion. Before the pause 0.2 s of the
// 0.8 s have passed, so 0.6 s remain and 0.65 s at full speed are enough. In slow motion they
// would add just 0.13 s and the form would not have changed yet.
TEST(GenralTransform, ResumDuringATransformationRunsTheRestAtFullSpeed) {
    LevelWorld w;
    w.play();
    w.controller().TransformToCharacter();
    w.run(1);  // 0.2 s of game time
    w.controller().Pausee();
    w.run(5);
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 0);
    w.controller().Resum();
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    w.run(0.65);
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 1);
}

// Each set keeps an index that a press raises by one and wraps to 0 after entry 3. Entry 0 is the
// starting view, so the first press shows entry 1; the fifth press checks that the cycle goes on
// after the wrap.
TEST(GenralCameras, EachSetCyclesOneTwoThreeZeroAndHidesTheMinimap) {
    struct Set {
        void (Genral::*press)();
        const char* prefix;
    };
    const Set sets[] = {{&Genral::SwichCam, "Cameras/Cam"}, {&Genral::SwichCam2, "Cameras/RobotCam"}, {&Genral::SwichCam3, "Cameras/E36Cam"}};
    for (const Set& s : sets) {
        SCOPED_TRACE(s.prefix);
        LevelWorld w;
        w.play();
        for (int expected : {1, 2, 3, 0, 1}) {
            (w.controller().*s.press)();
            for (int i = 0; i < Genral::kCameraCycle; ++i)
                EXPECT_EQ(w.active(std::string(s.prefix) + std::to_string(i)), i == expected) << "entry " << i;
            EXPECT_FALSE(w.active(kMinimaps[0]));
        }
        w.run(1);
        EXPECT_FALSE(w.active(kMinimaps[0]));
        // Despite its name, this call switches the current form's minimap back on; waiting alone
        // does not.
        w.controller().Minnimapoff();
        EXPECT_TRUE(w.active(kMinimaps[0]));
    }
}

// The jump has separate end times. At 1.5 s the rise is over and the collider is back, at 2 s the
// clip returns to idle and the joysticks are freed, and at 2.5 s the button unlocks. The paused 2
// s count towards none of them.
TEST(GenralMoves, JumpRisesFifteenMetresStandsStillWhilePausedAndLocks) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    const float y0 = positionOf(w, "Bodies/RobotBody").y;
    g.RobotJump();
    EXPECT_TRUE(w.clipsOf("Bodies/RobotBody/RobotModel").isPlaying(clips::jumpup));
    EXPECT_TRUE(w.active("Effects/Jumpparticle"));
    w.run(0.5);
    EXPECT_FALSE(colliderOn(w, "Bodies/RobotBody"));
    g.Pausee();
    const float paused = positionOf(w, "Bodies/RobotBody").y;
    w.run(2);
    EXPECT_FLOAT_EQ(positionOf(w, "Bodies/RobotBody").y, paused);
    g.Resum();
    w.run(1.0);
    EXPECT_NEAR(positionOf(w, "Bodies/RobotBody").y - y0, 15.0f, 0.25f);
    EXPECT_TRUE(colliderOn(w, "Bodies/RobotBody"));
    EXPECT_TRUE(state::joystick::joyR);
    EXPECT_TRUE(state::joystickmouse::joyR);

    // The first jump is at 1.5 s here. The press must neither start a second Jumpoff nor lift the
    // robot again, so the height stays at 15 m in the later check.
    g.RobotJump();  // locked
    EXPECT_EQ(g.runningSequences(&Genral::Jumpoff), 1);
    w.run(0.5);  // 2 s: idle, joysticks free
    EXPECT_NEAR(positionOf(w, "Bodies/RobotBody").y - y0, 15.0f, 0.25f);
    EXPECT_TRUE(w.clipsOf("Bodies/RobotBody/RobotModel").isPlaying(clips::idle));
    EXPECT_FALSE(state::joystick::joyR);
    EXPECT_TRUE(g.jumpbuttonoff);
    w.run(0.55);  // 2.5 s: unlocked
    EXPECT_FALSE(g.jumpbuttonoff);
    EXPECT_FALSE(w.active("Effects/Jumpparticle"));
    g.RobotJump();
    EXPECT_TRUE(g.Jumpbool);
}

// The second press comes at 1.05 s, in the middle of the lock. If it restarted the 2 s, the kick
// would last until 3.05 s; everything being released at 2.05 s shows that it was ignored.
TEST(GenralMoves, KickLocksForTwoSeconds) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    g.RobotKick();
    w.run(1.05);
    EXPECT_TRUE(w.active("Effects/PowerCube"));
    EXPECT_FALSE(colliderOn(w, "Bodies/RobotBody"));
    g.RobotKick();  // locked
    EXPECT_EQ(g.runningSequences(&Genral::kickoff), 1);
    EXPECT_TRUE(state::joystick::joyR);
    w.run(1.0);
    EXPECT_FALSE(g.kickbool);
    EXPECT_FALSE(g.kickbuttonoff);
    EXPECT_FALSE(w.active("Effects/PowerCube"));
    EXPECT_FALSE(state::joystick::joyR);
    EXPECT_FALSE(state::joystickmouse::joyR);
    EXPECT_TRUE(colliderOn(w, "Bodies/RobotBody"));
    EXPECT_TRUE(w.clipsOf("Bodies/RobotBody/RobotModel").isPlaying(clips::idle));
}

// The second press comes about 3 s after the first. If it restarted the 5 s, the roar would go on
// to about 8 s. Instead it is still on just before 5 s and over right after, with no roaringOFF
// left waiting.
TEST(GenralMoves, ASecondRoarDoesNotExtendTheFirstAndItsClipHolds) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    Animation& lion = w.clipsOf("Bodies/LionBody/LionModel");
    g.LionRoar();
    w.run(1);
    lion.play(clips::idle);  // another script's request loses to the roar next frame
    w.frames(1);
    EXPECT_TRUE(lion.isPlaying(clips::Eating));
    EXPECT_TRUE(w.active("Effects/RoringParticle"));
    EXPECT_FALSE(colliderOn(w, "Bodies/LionBody"));
    w.run(2);
    g.LionRoar();
    w.run(1.95);
    EXPECT_TRUE(g.Roaring);
    w.run(0.1);  // 5 s after the first press
    EXPECT_FALSE(g.Roaring);
    EXPECT_EQ(g.runningSequences(&Genral::roaringOFF), 0);
    EXPECT_TRUE(lion.isPlaying(clips::idle));
    EXPECT_TRUE(colliderOn(w, "Bodies/LionBody"));
    EXPECT_FALSE(w.active("Effects/RoringParticle"));
    EXPECT_FALSE(state::joystick::joyR);
}

TEST(GenralShooting, SwipeTipUntilDismissedAndTheShootingCamera) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    // The camera presses also hide the minimap, which is why it is still off right after
    // ShootingON and comes back a moment later.
    for (int i = 0; i < 3; ++i) g.SwichCam();  // entry 3 active
    g.ShootingON();
    EXPECT_TRUE(state::Genral::shoterbool);
    EXPECT_TRUE(w.active("HUD/swipeinstructions"));
    EXPECT_FALSE(w.active("Effects/Sound0"));
    EXPECT_TRUE(w.active("Effects/Gun"));
    EXPECT_FALSE(w.active("Effects/Gun2"));
    EXPECT_TRUE(w.active("Cameras/ShootCam"));
    EXPECT_TRUE(w.active("Cameras/Cam3"));  // left on beside the shooting camera
    EXPECT_TRUE(w.active("HUD/ShootingControls"));
    EXPECT_FALSE(w.active("HUD/NormalControls"));
    EXPECT_TRUE(w.clipsOf("Bodies/RobotBody/RobotModel").isPlaying(clips::shootidle));
    EXPECT_FALSE(w.active(kMinimaps[0]));
    w.run(0.15);
    EXPECT_TRUE(w.active(kMinimaps[0]));

    g.SwipeContinue();
    EXPECT_FALSE(w.active("HUD/swipeinstructions"));
    g.ShootingOFF();
    EXPECT_FALSE(state::Genral::shoterbool);
    EXPECT_TRUE(w.active("Cameras/Cam0"));
    for (const char* off : {"Cameras/Cam1", "Cameras/Cam2", "Cameras/Cam3", "Cameras/ShootCam"}) EXPECT_FALSE(w.active(off)) << off;
    EXPECT_TRUE(w.active("HUD/NormalControls"));
    // ShootingOFF shows entry 0 but leaves the index at 3, so the index and the visible camera
    // differ until the next press.
    EXPECT_EQ(g.Carcamcounter, 3);
    g.ShootingON();
    EXPECT_FALSE(w.active("HUD/swipeinstructions"));

    g.Restart();  // shooting mode outlives the level; the scene starts with normal controls
    w.frames(2);
    EXPECT_TRUE(state::Genral::shoterbool);
    EXPECT_TRUE(w.active("HUD/NormalControls"));
}

// A press switches on the next entry by index and does not clear the whole set. With the index at
// 2, ShootingOFF turns entry 0 on, and the next press moves to 3 without touching entry 0, so both
// are active.
TEST(GenralShooting, SharesTheFirstCameraSetWithoutMovingItsIndex) {
    LevelWorld w;
    w.play();
    Genral& g = w.controller();
    g.SwichCam();
    g.SwichCam();  // index 2
    g.ShootingOFF();
    g.SwichCam();  // index 3: entry 0 stays on from ShootingOFF
    // The loop includes kShootingCamera itself, the slot after the cycled entries, so the shooting
    // camera is also checked to be off.
    for (int i = 0; i <= Genral::kShootingCamera; ++i) {
        const std::string entry = i < Genral::kShootingCamera ? "Cameras/Cam" + std::to_string(i) : "Cameras/ShootCam";
        EXPECT_EQ(w.active(entry), i == 0 || i == 3) << entry;
    }
}
