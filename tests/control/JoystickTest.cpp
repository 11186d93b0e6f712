// The on-foot joystick: capture, release, the speed rows, turning, the jump.
#include <cmath>

#include "ControlFixture.h"
#include "control/joystick.h"
#include "core/Names.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Drives the joystick script with touches and button clicks, normally one 0.02 s physics step per
// frame, and checks the speed, clip, turn, footsteps and fast-run effect that follow.
// JoystickWorld wires the hero, model, footsteps and fast-run objects into the script on a knob,
// then runs the first frame, which must come before offset() is used. Part of the script's state
// is shared in state::joystick, which the base class resets before the engine is built, so a new
// world does not inherit a held knob or a special move.
struct JoystickWorld : ControlWorld {
    GameObject& footsteps = engine.createObject("Footsteps");
    GameObject& fastRun = engine.createObject("FastRun");
    GameObject* knobObject = nullptr;
    joystick* js = nullptr;

    explicit JoystickWorld(glm::vec2 rest = {0.3f, 0.5f}, float maxJoyDelta = 0.05f) {
        clips.addClip("idle", 1);
        clips.addClip("walk", 1);
        clips.addClip("run", 1);
        clips.addClip("Jump", 1.2f, ClipWrap::Once);
        fastRun.addComponent<AudioSource>().setEnabled(false);
        fastRun.setActive(false);
        knobObject = &knob(rest);
        js = &knobObject->addComponent<joystick>();
        js->player.push_back(Ref<GameObject>(&hero));
        js->player1 = &model;
        js->runingsound = &footsteps;
        js->fastruuning = &fastRun;
        // Drag distances are clamped to this radius; at the default 0.05 the 0.07 needed to run is
        // out of reach, so the run rows pass 0.1.
        js->maxJoyDelta = maxJoyDelta;
        button("RunButton", *knobObject, "run");
        button("JumpButton", *knobObject, "JumpButtonClickListener");
        frame();  // start
    }
    glm::vec3 knobAt() const { return knobObject->transform().position(); }
    // The pixel at a screen-fraction offset from the knob's rest.
    glm::vec2 offset(float dx, float dy = 0) const { return px(glm::vec2(js->joystickOrigionalpos) + glm::vec2(dx, dy)); }
};

TEST(Joystick, SpeedRowsTheFirstMatchWins) {
    struct Case {
        const char* name;
        float before;  // a first step at this offset; < 0: none
        float d;       // offset along +x, screen fractions
        bool low;      // knob resting below 0.2 of the height
        bool running;
        float maxJoyDelta;
        float speed;
        const char* clip;  // "" nothing played
    };
    // Offsets below 0.03 or a low knob back up, and that beats running; next, running gives speed
    // 3; then 0.04 to 0.07 walks, beyond that runs, and the band from 0.03 to 0.04 keeps the
    // earlier speed and clip. For example 0.035 gives -0.5 and walk after a step at 0, while 0.031
    // on a fresh knob gives the default 1 and no clip.
    const Case cases[] = {
        {"centre backs up at half speed", -1, 0, false, false, 0.05f, -0.5f, "walk"},
        {"just under 0.03 backs up", -1, 0.029f, false, false, 0.05f, -0.5f, "walk"},
        {"just over 0.03 is the band: default speed, no clip", -1, 0.031f, false, false, 0.05f, 1, ""},
        {"just under 0.04 is the band", -1, 0.039f, false, false, 0.05f, 1, ""},
        {"the band after backing up keeps -0.5 and walk", 0, 0.035f, false, false, 0.05f, -0.5f, "walk"},
        {"the band after running keeps the run clip", 0.08f, 0.035f, false, false, 0.1f, 1, "run"},
        {"just over 0.04 walks", -1, 0.041f, false, false, 0.05f, 1, "walk"},
        {"the default radius clamps a long drag to a walk", 0, 0.3f, false, false, 0.05f, 1, "walk"},
        {"just under 0.07 walks", -1, 0.069f, false, false, 0.1f, 1, "walk"},
        {"just over 0.07 runs", -1, 0.071f, false, false, 0.1f, 1, "run"},
        {"low and far backs up", -1, 0.05f, true, false, 0.05f, -0.5f, "walk"},
        {"running fast-runs", -1, 0.05f, false, true, 0.05f, 3, "run"},
        {"running in the band fast-runs", -1, 0.035f, false, true, 0.05f, 3, "run"},
        {"running at the centre backs up", -1, 0, false, true, 0.05f, -0.5f, "walk"},
        {"running and low backs up", -1, 0.05f, true, true, 0.05f, -0.5f, "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoystickWorld w(c.low ? glm::vec2(0.3f, 0.1f) : glm::vec2(0.3f, 0.5f), c.maxJoyDelta);
        if (c.running) {
            w.click("Canvas/RunButton");
            w.frame();
            ASSERT_TRUE(w.js->isrunning);
        }
        // A touch must begin on the knob, which reaches 0.1 to either side, so the 0.3 row grabs
        // the centre first and then drags; distanceSpeed comes out as 0.05.
        if (c.before >= 0) {
            w.source().touchBegan(0, w.offset(c.before));
            w.frame();
            w.source().touchMoved(0, w.offset(c.d));
        } else {
            w.source().touchBegan(0, w.offset(c.d));
        }
        // Taken after any first step, so that moved covers only the step under test: 0.03 m at
        // speed 1, 0.09 at 3 and -0.015 at -0.5.
        const glm::vec3 from = w.hero.transform().position();
        w.frame();
        EXPECT_TRUE(state::joystick::isJoyStickTouched);
        EXPECT_FLOAT_EQ(w.js->speed, c.speed);
        EXPECT_EQ(w.clips.playing(), c.clip);
        EXPECT_NEAR(w.js->distanceSpeed, std::min(c.d, c.maxJoyDelta), 1e-6f);
        // Moved along its facing by one step × 1.5 m/s × speed.
        const float moved = glm::dot(w.hero.transform().position() - from, w.hero.transform().forward());
        EXPECT_NEAR(moved, 0.02f * 1.5f * c.speed, 1e-4f);
        // Being in running mode is not enough: at the centre or on a low knob the speed is -0.5
        // and the effect stays off.
        EXPECT_EQ(w.fastRun.activeSelf(), c.running && c.speed == 3);
        EXPECT_EQ(state::joystick::BlurEffectON, c.running && c.speed == 3);
    }
}

// The offsets are single-precision fractions widened to double against double
// thresholds: the float nearest 0.04 falls short of 0.04, the one nearest 0.07
// lies past 0.07, the one nearest 0.03 falls short of 0.03.
TEST(Joystick, ThresholdsCompareTheWidenedFloatWithDoubleConstants) {
    struct Case {
        float pixelsRight;  // from a rest at x = 0, 1000 px wide
        float speed;
        const char* clip;
    };
    // A rest at x = 0 makes the offset the bare pixel fraction, with no rounding from a
    // subtraction. So 30 pixels still back up, 40 stay in the band at the default speed, and 70
    // already run; the 0.1 radius keeps 70 from being clamped.
    const Case cases[] = {{30, -0.5f, "walk"}, {40, 1, ""}, {70, 1, "run"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsRight);
        JoystickWorld w({0, 0.5f}, 0.1f);
        w.source().touchBegan(0, {c.pixelsRight, 500});
        w.frame();
        // Compared exactly, since the rows depend on the last bits of the float.
        EXPECT_EQ(w.js->distanceSpeed, c.pixelsRight / 1000.0f);
        EXPECT_FLOAT_EQ(w.js->speed, c.speed);
        EXPECT_EQ(w.clips.playing(), c.clip);
    }
}

TEST(Joystick, TurnsThirtyTimesDxDegreesPerStepWhateverTheTime) {
    JoystickWorld w;
    w.source().touchBegan(0, w.offset(0.05f));  // right: a walk at 1.5 degrees per step
    // 30 × 0.05 is 1.5 degrees a step, so ten steps turn 15; ten to the left bring it back to 0.
    w.frame(10);
    EXPECT_NEAR(w.yaw(), 15, 0.01f);
    w.source().touchMoved(0, w.offset(-0.05f));
    w.frame(10);
    EXPECT_NEAR(w.yaw(), 0, 0.01f);
    // Half the frame rate, the same number of steps: the same turn.
    w.engine.runFrames(5, 0.04);
    // Five frames of 0.04 s hold ten physics steps; a turn counted per frame would reach only
    // -7.5.
    EXPECT_NEAR(w.yaw(), -15, 0.01f);
}

TEST(Joystick, LiftingEveryFingerReleasesAndLogsOnceTheScreenEdgeReleasesSilently) {
    struct Case {
        const char* name;
        bool atScreenEdge;
        int touchToWatchAfter;
        int logLines;
    };
    // In the edge row the finger stays down, touchToWatch keeps its 0 and no line is logged;
    // lifting resets it to -1.
    const Case cases[] = {{"every finger lifted", false, -1, 1}, {"touch 0 at the screen's width", true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        JoystickWorld w;
        w.source().touchBegan(0, w.offset(0.05f));
        w.frame();
        ASSERT_TRUE(w.footsteps.activeSelf());
        if (c.atScreenEdge)
            w.source().touchMoved(0, {1000, 500});
        else
            w.source().touchEnded(0);
        w.frame(3);
        EXPECT_FALSE(state::joystick::isJoyStickTouched);
        EXPECT_EQ(w.knobAt(), w.js->joystickOrigionalpos);
        EXPECT_EQ(w.clips.playing(), "idle");
        EXPECT_EQ(w.js->touchToWatch, c.touchToWatchAfter);
        EXPECT_FALSE(w.footsteps.activeSelf());
        int lines = 0;
        for (const std::string& l : log.debugLines()) lines += l == logLines::JoystickTouch;
        EXPECT_EQ(lines, c.logLines);
    }
}

TEST(Joystick, AHoldingTouchWhoseIndexIsGoneReleasesTheKnobWithoutAStop) {
    JoystickWorld w;
    w.source().touchBegan(0, {900, 900});         // a finger elsewhere: touch 0
    w.source().touchBegan(1, w.offset(0.05f));   // grabs the knob: touch 1
    w.frame();
    ASSERT_EQ(w.js->touchToWatch, 1);
    ASSERT_NE(w.knobAt(), w.js->joystickOrigionalpos);
    // touchToWatch is an index into the current touches, not a finger id. Once finger 0 is gone,
    // finger 1 moves to index 0, so the knob lets go although the finger that grabbed it never
    // lifted.
    w.source().touchEnded(0);
    w.frame(2);  // one touch left: index 1 is gone
    EXPECT_TRUE(w.engine.stops().empty());
    EXPECT_EQ(w.knobAt(), w.js->joystickOrigionalpos);
    EXPECT_EQ(w.clips.playing(), "idle");
}

TEST(Joystick, TheKnobFollowsTheTouchThatGrabbedItWhileTheEdgeTestReadsTouchZero) {
    JoystickWorld w;
    w.source().touchBegan(0, {600, 900});        // touch 0, off the knob
    w.source().touchBegan(1, w.offset(0.02f));   // touch 1 grabs the knob
    w.frame();
    ASSERT_EQ(w.js->touchToWatch, 1);
    w.source().touchMoved(1, w.offset(0.045f));
    w.frame();
    EXPECT_NEAR(w.knobAt().x, w.js->joystickOrigionalpos.x + 0.045f, 1e-5f);
    // Touch 0 reaching the screen's width releases the knob though touch 1 holds it.
    w.source().touchMoved(0, {1000, 900});
    w.frame();
    EXPECT_FALSE(state::joystick::isJoyStickTouched);
    EXPECT_EQ(w.knobAt(), w.js->joystickOrigionalpos);
}

TEST(Joystick, ASpecialMoveSuppressesClipsAndFootstepsButNotMovement) {
    JoystickWorld w;
    // Set after the world is built, because building it resets the shared state.
    state::joystick::joyR = true;
    w.source().touchBegan(0, w.offset(0.05f));
    w.frame(5);
    EXPECT_EQ(w.clips.playing(), "");
    EXPECT_FALSE(w.footsteps.activeSelf());
    // Five steps at 1.5 m/s cover 0.15 m, and the turn of at most 7.5 degrees takes little off z.
    EXPECT_GT(w.hero.transform().position().z, 0.1f);
    w.source().touchEnded(0);
    w.frame(2);
    EXPECT_EQ(w.clips.playing(), "");
}

TEST(Joystick, JumpRaisesTheCapsuleForTheClipsLength) {
    JoystickWorld w;
    w.click("Canvas/JumpButton");
    w.frame();
    EXPECT_EQ(w.controller.center(), glm::vec3(0, 2, 0));
    EXPECT_EQ(w.clips.playing(), "Jump");
    EXPECT_FLOAT_EQ(w.js->speed, 5);
    // With the first frame this reaches 1.12 s, just short of the 1.2 s clip; the next 0.2 s
    // passes its end and the capsule centre drops back from 2 to the fixture's 1.
    w.engine.runSeconds(1.1, ControlWorld::kFrame);
    EXPECT_EQ(w.controller.center(), glm::vec3(0, 2, 0));
    w.engine.runSeconds(0.2, ControlWorld::kFrame);
    EXPECT_EQ(w.controller.center(), glm::vec3(0, 1, 0));
}

TEST(Joystick, RunTogglesTheFastRunEffect) {
    JoystickWorld w;
    w.click("Canvas/RunButton");
    w.frame();
    EXPECT_TRUE(w.js->isrunning);
    EXPECT_FALSE(w.fastRun.activeSelf());  // starts on the next driven step
    w.source().touchBegan(0, w.offset(0.05f));
    w.frame();
    EXPECT_TRUE(w.fastRun.activeSelf());
    EXPECT_TRUE(w.fastRun.getComponent<AudioSource>()->enabled());
    w.source().touchEnded(0);
    w.frame(2);
    EXPECT_TRUE(w.fastRun.activeSelf());  // releasing the knob does not end it
    // The second click ends the effect without a touch: the object, its sound and the blur flag go
    // off together.
    w.click("Canvas/RunButton");
    w.frame();
    EXPECT_FALSE(w.js->isrunning);
    EXPECT_FALSE(w.fastRun.activeSelf());
    EXPECT_FALSE(state::joystick::BlurEffectON);
    EXPECT_FALSE(w.fastRun.getComponent<AudioSource>()->enabled());
}

}  // namespace
}  // namespace tri::test
