// The shooting-stance joysticks: their speed rows, the turn scaled by speed,
// the gun's stances, the held run.
#include "ControlFixture.h"
#include "control/PlayerJoyStick.h"
#include "control/PlayerJoyStickMouse1.h"
#include "platform/engine/Transform.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Rest places of the knob. Height 0.5 lies above the 0.163301 limit and 0.1 below it, so picking
// one of them picks between the "not low" and the "low" rows.
constexpr glm::vec2 kHigh{0.3f, 0.5f};
constexpr glm::vec2 kLow{0.3f, 0.1f};

// T is PlayerJoyStick (touch) or PlayerJoyStickMouse1 (on the desktop: mouse and Z).
template <class T>
struct StanceWorld : ControlWorld {
    // Gun and marker share the hero as parent, so stances() can compare their local positions
    // directly.
    GameObject& gun = engine.createObject("Gun", &hero);
    GameObject& walkMarker = engine.createObject("WalkMarker", &hero);
    GameObject* knobObject = nullptr;
    T* js = nullptr;
    static constexpr bool kMouse = std::is_same_v<T, PlayerJoyStickMouse1>;

    // Rows that drag past 0.05 pass 0.1 here, so that the drag stays within maxJoyDelta. The clips
    // and the fields of js are set before the closing frame, because that frame runs start.
    explicit StanceWorld(glm::vec2 rest, float maxJoyDelta = 0.05f) {
        clips.addClip("shootidle", 1);
        clips.addClip("shootwalk", 1);
        clips.addClip("run", 1);
        gun.transform().setLocalPosition({0.2f, 1.2f, 0.3f});
        walkMarker.transform().setLocalPosition({0.1f, 1.0f, 0.5f});
        if (kMouse) platform(PlatformKind::Desktop);
        knobObject = &knob(rest);
        js = &knobObject->template addComponent<T>();
        js->player = &hero;
        js->panthar = &model;
        js->gun = &gun;
        js->emptygamobj = &walkMarker;
        js->playerSpeed = 2;
        js->maxJoyDelta = maxJoyDelta;
        if constexpr (kMouse) {
            button("RunButton", *knobObject, "runactive", ButtonEvent::Press);
        } else {
            button("RunButton", *knobObject, "runactive", ButtonEvent::Press, "Canvas/RunButton");
        }
        frame();  // start
    }
    // Only x is shifted, so the pointer keeps its resting height and a drag can't turn a low row
    // into one that isn't.
    glm::vec2 offset(float dx) const { return px(glm::vec2(js->joystickOrigionalpos) + glm::vec2(dx, 0)); }
    // The mouse variant leaves Z down, so the run lasts into the frames that follow. A failed
    // ASSERT_TRUE returns from run() alone, and the calling test goes on.
    void run() {
        if constexpr (kMouse) {
            source().key(Key::Z, true);
        } else {
            ASSERT_TRUE(UiSystem::of(engine).press("Canvas/RunButton"));
        }
        frame();
    }
    // The mouse moves before its button goes down, so that the press lands at the offset; a touch
    // brings its position along. No frame runs here: the caller must advance one before it checks
    // anything.
    void grab(float dx) {
        if constexpr (kMouse) {
            source().mouseMoved(offset(dx));
            source().mouseButton(0, true);
        } else {
            source().touchBegan(0, offset(dx));
        }
    }
    void drag(float dx) {
        if constexpr (kMouse)
            source().mouseMoved(offset(dx));
        else
            source().touchMoved(0, offset(dx));
    }
    void letGo() {
        if constexpr (kMouse)
            source().mouseButton(0, false);
        else
            source().touchEnded(0);
    }
    // The mouse variant keeps this flag in the shared game state, the touch variant in the
    // component itself.
    bool held() const {
        if constexpr (kMouse)
            return state::PlayerJoyStickMouse1::isJoyStickTouched;
        else
            return js->isJoyStickTouched;
    }
};

struct Row {
    const char* name;
    float before;  // a first frame at this offset; < 0: none
    float d;
    bool low;
    bool running;
    float maxJoyDelta;
    // In the touch rows speed 1 stands both for a walk and for a row that changes nothing, so the
    // clip is what tells them apart.
    float speed;
    const char* clip;
    bool runningAfter;
};

template <class T>
void playRows(const std::vector<Row>& rows) {
    for (const Row& c : rows) {
        SCOPED_TRACE(c.name);
        // A new world per row, so that no speed, clip or run carries over from the row before.
        StanceWorld<T> w(c.low ? kLow : kHigh, c.maxJoyDelta);
        if (c.running) w.run();
        // The first frame gives the joystick a speed and a clip to hold on to. In the mouse row at
        // 0.071, the grab at 0 sets -0.5 and "shootwalk"; the drag then matches nothing and both
        // stay.
        if (c.before >= 0) {
            w.grab(c.before);
            w.frame();
            w.drag(c.d);
        } else {
            w.grab(c.d);
        }
        w.frame();
        EXPECT_TRUE(w.held());
        EXPECT_FLOAT_EQ(w.js->speed, c.speed);
        EXPECT_EQ(w.clips.playing(), c.clip);
        EXPECT_EQ(w.js->isrunning, c.runningAfter);
    }
}

// For touch the height matters as much as the offset: under 0.04 a low knob backs up, while a knob
// that isn't low leaves things as they were, or lets a walk go on. Running wins at either offset
// tried, but only when the knob isn't low.
TEST(PlayerJoyStick, SpeedRowsTheFirstMatchWins) {
    playRows<PlayerJoyStick>({
        {"low at the centre backs up", -1, 0, true, false, 0.05f, -0.5f, "shootwalk", false},
        {"low just under 0.04 backs up", -1, 0.039f, true, false, 0.05f, -0.5f, "shootwalk", false},
        {"low just over 0.04 changes nothing", -1, 0.041f, true, false, 0.05f, 1, "", false},
        {"not low at the centre changes nothing", -1, 0, false, false, 0.05f, 1, "", false},
        {"a walk goes on with the knob back at the centre", 0.05f, 0, false, false, 0.05f, 1, "shootwalk", false},
        {"not low just over 0.04 walks", -1, 0.041f, false, false, 0.05f, 1, "shootwalk", false},
        {"not low far walks", -1, 0.09f, false, false, 0.1f, 1, "shootwalk", false},
        {"running runs", -1, 0.05f, false, true, 0.05f, 3, "run", true},
        {"running at the centre runs", -1, 0, false, true, 0.05f, 3, "run", true},
        {"running and low changes nothing", -1, 0, true, true, 0.05f, 1, "", true},
    });
}

// Here an offset under 0.04 backs up at normal height too, and even ends a run, which the touch
// variant keeps up. Low also backs up at 0.05, where touch would change nothing.
TEST(PlayerJoyStickMouse1, SpeedRowsTheFirstMatchWins) {
    playRows<PlayerJoyStickMouse1>({
        {"the centre backs up", -1, 0, false, false, 0.05f, -0.5f, "shootwalk", false},
        {"just under 0.04 backs up", -1, 0.039f, false, false, 0.05f, -0.5f, "shootwalk", false},
        {"low and far backs up", -1, 0.05f, true, false, 0.05f, -0.5f, "shootwalk", false},
        {"the centre ends a run", -1, 0, false, true, 0.05f, -0.5f, "shootwalk", false},
        {"just over 0.04 walks without a clip", -1, 0.041f, false, false, 0.05f, 1, "", false},
        {"just under 0.07 walks without a clip", -1, 0.069f, false, false, 0.1f, 1, "", false},
        {"just over 0.07 keeps the speed", 0, 0.071f, false, false, 0.1f, -0.5f, "shootwalk", false},
        {"running runs", -1, 0.05f, false, true, 0.05f, 3, "run", true},
        {"running far runs", -1, 0.09f, false, true, 0.1f, 3, "run", true},
    });
}

// The knob's height is compared in single precision with 0.163301.
TEST(PlayerJoyStick, LowIsBelowTheSinglePrecisionThreshold) {
    const float threshold = 0.163301f;
    struct Case {
        float restY;
        bool low;
    };
    // The limit itself isn't low, but the next float beneath it is, which pins the comparison to a
    // strict "less than".
    const Case cases[] = {{threshold, false}, {std::nextafter(threshold, 0.0f), true}};
    for (const Case& c : cases) {
        StanceWorld<PlayerJoyStick> w({0.3f, c.restY});
        w.source().touchBegan(0, {300, c.restY * 1000});
        w.frame();
        EXPECT_EQ(w.js->isMovingBackWard, c.low) << c.restY;
    }
}

// k is the turn in degrees per frame for an offset of 1 at speed 1. The offsets pick the speed:
// 0.045 is over 0.04 and walks, 0.03 on a low knob is under it and backs up.
template <class T>
void turnTable(float k) {
    struct Case {
        const char* name;
        glm::vec2 rest;
        float dx;
        float speed;
    };
    const Case cases[] = {
        {"walking, dragged right: turns right", kHigh, 0.045f, 1},
        {"walking, dragged left: turns left", kHigh, -0.045f, 1},
        {"backing up, dragged right: turns left at half the rate", kLow, 0.03f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StanceWorld<T> w(c.rest);
        w.grab(c.dx);
        w.frame(4);
        ASSERT_FLOAT_EQ(w.js->speed, c.speed);
        // Four frames add up. With k = 35, an offset of 0.045 at speed 1 gives 6.3 degrees; 0.03
        // at speed -0.5 gives -2.1, so the sign of the speed reverses the turn.
        EXPECT_NEAR(w.yaw(), 4 * k * c.dx * c.speed, 0.01f);
    }
}

TEST(PlayerJoyStick, TurnScalesWithSpeedAndReversesWhileBackingUp) { turnTable<PlayerJoyStick>(35); }
TEST(PlayerJoyStickMouse1, TurnScalesWithSpeedAndReversesWhileBackingUp) { turnTable<PlayerJoyStickMouse1>(40); }

template <class T>
void stances() {
    // Backing up (low, at the centre) takes the walking stance in both.
    StanceWorld<T> low(kLow);
    const glm::vec3 start = low.gun.transform().localPosition();
    low.grab(0);
    low.frame();
    EXPECT_EQ(low.gun.transform().localPosition(), low.walkMarker.transform().localPosition());
    // A quaternion and its negative are the same rotation, hence the absolute value: 1 - |dot| is
    // near zero when the angles agree, whichever sign came out.
    EXPECT_LT(1 - std::abs(glm::dot(low.gun.transform().localRotation(), quatFromEuler(kGunWalkAngles))), 1e-6f);
    low.letGo();
    low.frame(2);
    EXPECT_FALSE(low.held());
    EXPECT_EQ(low.clips.playing(), "shootidle");
    EXPECT_EQ(low.gun.transform().localPosition(), start);
    EXPECT_LT(1 - std::abs(glm::dot(low.gun.transform().localRotation(), quatFromEuler(kGunIdleAngles))), 1e-6f);
}

TEST(PlayerJoyStick, GunTakesTheWalkingStanceAndReturnsToIdleOnRelease) { stances<PlayerJoyStick>(); }
TEST(PlayerJoyStickMouse1, GunTakesTheWalkingStanceAndReturnsToIdleOnRelease) { stances<PlayerJoyStickMouse1>(); }

// No grab is needed: isrunning follows the key alone, one frame after it goes down or up.
TEST(PlayerJoyStickMouse1, TheZKeyHoldsTheRun) {
    StanceWorld<PlayerJoyStickMouse1> w(kHigh);
    w.source().key(Key::Z, true);
    w.frame();
    EXPECT_TRUE(w.js->isrunning);
    w.source().key(Key::Z, false);
    w.frame();
    EXPECT_FALSE(w.js->isrunning);
}

}  // namespace
}  // namespace tri::test
