// The on-foot joystick's per-frame twin: the phone and desktop paths, its two
// speeds, the jump's motor input.
#include "ControlFixture.h"
#include "control/joystickmouse.h"
#include "core/Names.h"
#include "platform/engine/Log.h"
#include "platform/physics/CharacterMotor.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Runs joystickmouse on both platforms: touches drive the phone cases and the mouse drives the
// desktop ones, and the tests then read the script's fields, the playing clip, the footsteps
// object and the hero's position. MouseWorld picks the platform first, then adds clips, a knob and
// the script with its references, and ends with one frame so that the script has started. offset()
// measures from joystickOrigionalpos, so the tests use it only after that frame.
struct MouseWorld : ControlWorld {
    GameObject& footsteps = engine.createObject("Footsteps");
    GameObject* knobObject = nullptr;
    joystickmouse* js = nullptr;

    MouseWorld(PlatformKind kind, glm::vec2 rest = {0.3f, 0.5f}) {
        platform(kind);
        clips.addClip("idle", 1);
        clips.addClip("walk", 1);
        clips.addClip("Jump", 0.5f, ClipWrap::Once);
        footsteps.setActive(false);
        knobObject = &knob(rest);
        js = &knobObject->addComponent<joystickmouse>();
        js->player.push_back(Ref<GameObject>(&hero));
        js->player1 = &model;
        js->runingsound = &footsteps;
        button("JumpButton", *knobObject, "JumpButtonClickListener");
        frame();
    }
    // With the knob resting at (0.3, 0.5), a dx of 0.041 gives the pixel (341, 500).
    glm::vec2 offset(float dx) const { return px(glm::vec2(js->joystickOrigionalpos) + glm::vec2(dx, 0)); }
    glm::vec3 knobAt() const { return knobObject->transform().position(); }
};

TEST(JoystickMouse, TwoSpeedsAndWalkOnEveryDrivenFrame) {
    struct Case {
        const char* name;
        float d;
        bool low;
        float speed;
        bool footsteps;
    };
    // The offset 0.03 divides backing up from going forward, and 0.04 only decides the footsteps;
    // walk plays on both sides. In the low row the knob rests at height 0.1, where an offset of
    // 0.05 backs up instead of going forward.
    const Case cases[] = {
        {"centre backs up", 0, false, -0.5f, false},
        {"just under 0.03 backs up", 0.029f, false, -0.5f, false},
        {"just over 0.03 goes forward", 0.031f, false, 1, false},
        {"just over 0.04 goes forward with footsteps", 0.041f, false, 1, true},
        {"low backs up", 0.05f, true, -0.5f, false},
    };
    for (PlatformKind kind : {PlatformKind::Phone, PlatformKind::Desktop})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == PlatformKind::Phone ? " (phone)" : " (desktop)"));
            MouseWorld w(kind, c.low ? glm::vec2(0.3f, 0.1f) : glm::vec2(0.3f, 0.5f));
            if (kind == PlatformKind::Phone) {
                w.source().touchBegan(3, w.offset(c.d));
            } else {
                // The pointer is placed before the button goes down, so the press lands on the
                // knob.
                w.source().mouseMoved(w.offset(c.d));
                w.source().mouseButton(0, true);
            }
            const glm::vec3 from = w.hero.transform().position();
            w.frame();
            EXPECT_TRUE(w.js->isJoyStickTouched);
            EXPECT_FLOAT_EQ(w.js->speed, c.speed);
            EXPECT_EQ(w.clips.playing(), "walk");
            EXPECT_EQ(w.footsteps.activeSelf(), c.footsteps);
            // One frame of 0.02 s at 10.5 m/s × speed.
            EXPECT_NEAR(glm::dot(w.hero.transform().position() - from, w.hero.transform().forward()),
                        0.02f * 10.5f * c.speed, 1e-4f);
        }
}

TEST(JoystickMouse, PhoneReleasesOnTheTrackedFingersEndWithTheLogLine) {
    LogCapture log;
    MouseWorld w(PlatformKind::Phone);
    w.source().touchBegan(5, w.offset(0.05f));
    w.frame();
    EXPECT_EQ(w.js->fingerId, 5);
    w.source().touchEnded(5);
    w.frame();
    EXPECT_FALSE(w.js->isJoyStickTouched);
    EXPECT_EQ(w.js->fingerId, -1);
    EXPECT_EQ(w.knobAt(), w.js->joystickOrigionalpos);
    EXPECT_EQ(w.clips.playing(), "idle");
    EXPECT_TRUE(log.hasDebug(logLines::JoystickTouch));
}

TEST(JoystickMouse, PhoneTapOnTheKnobIsCapturedAndReleasedInOneFrame) {
    LogCapture log;
    MouseWorld w(PlatformKind::Phone);
    w.source().tap(2, w.offset(0.01f));
    w.frame();
    EXPECT_FALSE(w.js->isJoyStickTouched);
    EXPECT_EQ(w.knobAt(), w.js->joystickOrigionalpos);
    // The count covers every debug line, so the release is logged once and nothing else is logged.
    EXPECT_EQ(log.debugLines().size(), 1u);
}

TEST(JoystickMouse, PhoneFingerSlidingOffTheKnobStopsWithoutPuttingItBack) {
    MouseWorld w(PlatformKind::Phone);
    w.source().touchBegan(0, w.offset(0.04f));
    w.frame();
    const glm::vec3 placed = w.knobAt();
    // (900, 900) is far outside the knob, which at rest spans 200 to 400 pixels across. The finger
    // is still down, yet the hold ends and the knob stays where the drag left it; the desktop path
    // differs and holds until the button comes up.
    w.source().touchMoved(0, {900, 900});
    w.frame();
    EXPECT_FALSE(w.js->isJoyStickTouched);
    EXPECT_EQ(w.knobAt(), placed);
    const glm::vec3 stopped = w.hero.transform().position();
    w.frame(3);
    EXPECT_EQ(w.hero.transform().position(), stopped);
}

TEST(JoystickMouse, DesktopMouseUpReleasesAndSilencesTheFootsteps) {
    MouseWorld w(PlatformKind::Desktop);
    w.source().mouseMoved(w.offset(0.045f));
    w.source().mouseButton(0, true);
    w.frame();
    ASSERT_TRUE(w.footsteps.activeSelf());
    w.source().mouseMoved({900, 900});  // off the knob, button still down: still held
    w.frame();
    EXPECT_TRUE(w.js->isJoyStickTouched);
    w.source().mouseButton(0, false);
    w.frame();
    EXPECT_FALSE(w.js->isJoyStickTouched);
    EXPECT_FALSE(w.footsteps.activeSelf());
    EXPECT_EQ(w.knobAt(), w.js->joystickOrigionalpos);
}

TEST(JoystickMouse, JumpClearsTheMotorsInputAfterTheClipOrEndsQuietlyWithoutOne) {
    for (bool withMotor : {true, false}) {
        SCOPED_TRACE(withMotor ? "motor" : "no motor");
        MouseWorld w(PlatformKind::Phone);
        CharacterMotor* motor = withMotor ? &w.hero.addComponent<CharacterMotor>() : nullptr;
        // Raised by hand so that the later check can see it cleared.
        if (motor) motor->inputJump = true;
        w.click("Canvas/JumpButton");
        w.frame();
        EXPECT_EQ(w.clips.playing(), "Jump");
        EXPECT_EQ(w.js->runningSequences(&joystickmouse::OnJumpAnimEnd), 1);
        // The clip lasts 0.5 s: this brings the total to 0.42 s, still inside it, and the next 0.2
        // s to 0.62 s, past its end.
        w.engine.runSeconds(0.4, ControlWorld::kFrame);
        if (motor) {
            EXPECT_TRUE(motor->inputJump);
        }
        w.engine.runSeconds(0.2, ControlWorld::kFrame);
        if (motor) {
            EXPECT_FALSE(motor->inputJump);
        }
        // Without a motor the sequence must still finish, and without recording a stop.
        EXPECT_EQ(w.js->runningSequences(&joystickmouse::OnJumpAnimEnd), 0);
        EXPECT_TRUE(w.engine.stops().empty());
    }
}

}  // namespace
}  // namespace tri::test
