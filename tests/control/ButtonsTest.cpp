// The action buttons and the car's buttons: punch and kick, the latching hand
// brake read by the vehicle controller, the brake lamps following the pedal.
#include "ControlFixture.h"
#include "control/BrakeLiught.h"
#include "control/Handbreakes.h"
#include "control/RobotContro.h"
#include "platform/physics/DrivingControl.h"
#include "platform/physics/HandBrakeControl.h"
#include "platform/physics/VehicleController.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Checks the hand brake, the brake lamps and the punch and kick buttons by pressing UI objects,
// stepping frames and reading back components and active flags. CarWorld loads a car scene from a
// fixture, while the punch and kick test builds its objects on ControlWorld. The engine member is
// initialised from reset(), so the shared game state is cleared before the Engine exists, and the
// constructor then runs 50 frames, one second, before a test touches anything. Presses show their
// effect once frames run, so the tests step before they read results.
struct CarWorld {
    Engine engine{reset()};
    CarWorld() {
        EXPECT_TRUE(engine.loadSceneFile(controlFixture("car.json")));
        frames(50);  // settle on the suspension
    }
    GameObject& at(std::string_view path) {
        GameObject* o = engine.findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Handbreakes& handBrake() { return *at("Canvas/HandBrake").getComponent<Handbreakes>(); }
    HandBrakeControl& control() { return *at("Canvas/HandBrake/Up").getComponent<HandBrakeControl>(); }
    VehicleController& car() { return *at("Car").getComponent<VehicleController>(); }
    bool imageShown(std::string_view path) { return at(path).getComponent<Image>()->enabled(); }
    void click(std::string_view path) { EXPECT_TRUE(UiSystem::of(engine).click(path)) << path; }
    void frames(int n) { engine.runFrames(n, 0.02); }
    static EngineConfig reset() {
        resetGameState();
        return {};
    }
};

// The latch is Handbreakes::abc; the control, the vehicle, the light and the two images must all
// agree with it. A fresh CarWorld for each case keeps one latch from reaching the next.
TEST(Handbreakes, TheLatchHoldsTheVehiclesHandBrakeUntilReleased) {
    struct Case {
        const char* name;
        std::vector<const char*> presses;  // button paths, one frame apart; "call X": handler X by name
        bool controlPressedBefore;         // the control's own flag, set by hand first
        bool engaged;
    };
    const Case cases[] = {
        {"nothing pressed: released", {}, false, false},
        {"engaged", {"Canvas/HandBrake/Up"}, false, true},
        {"engaged twice stays engaged", {"Canvas/HandBrake/Up", "call HandBrakeON"}, false, true},
        {"engaged then released", {"Canvas/HandBrake/Up", "Canvas/HandBrake/Down"}, false, false},
        {"released whatever the control's own state", {"Canvas/HandBrake/Up", "Canvas/HandBrake/Down"}, true, false},
        {"the latch off clears a pressed control", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        w.control().setPressed(c.controlPressedBefore);
        for (const std::string path : c.presses) {
            if (path.starts_with("call ")) {
                // As a scene binding or a scenario's call would: by the handler's name.
                const HandlerInfo* h = typeOf<Handbreakes>().handler(path.substr(5));
                // substr(5) drops the five characters of "call ", so the lookup here is for
                // HandBrakeON. The assertion leaves the test if the name is not registered,
                // because h is dereferenced next.
                ASSERT_NE(h, nullptr);
                // Calling the handler directly skips the UI: once the first press has engaged the
                // brake the Up image no longer shows, so a player could not press it twice.
                h->call(w.handBrake(), nullptr, w.engine.sceneContext());
            } else {
                // The engaged image covers the released one: a player presses whichever shows.
                ASSERT_TRUE(w.imageShown(path));
                w.click(path);
            }
            // The images need a frame to swap, or the next press would fail the imageShown check.
            w.frames(1);
        }
        // The cases with no presses get their only frame here, and it is what lets the released
        // latch overwrite a control set to pressed by hand.
        w.frames(1);
        EXPECT_EQ(w.handBrake().abc, c.engaged);
        EXPECT_EQ(w.control().pressed(), c.engaged);
        EXPECT_EQ(w.car().handBrakeHeld(), c.engaged);
        EXPECT_EQ(w.at("Car/HandBrakeLight").activeSelf(), c.engaged);
        EXPECT_EQ(w.imageShown("Canvas/HandBrake/Down"), c.engaged);
        EXPECT_EQ(w.imageShown("Canvas/HandBrake/Up"), !c.engaged);
    }
}

TEST(Handbreakes, AnEngagedHandBrakeStopsTheCarUnderThrottle) {
    CarWorld w;
    w.click("Canvas/HandBrake/Up");
    // The accelerator is never released, so the same throttle acts in both halves of 100 frames,
    // two seconds each, and what changes between them is the hand brake.
    ASSERT_TRUE(UiSystem::of(w.engine).press("Canvas/Accelerator"));
    w.frames(100);
    EXPECT_LT(w.car().speed(), 1);
    w.click("Canvas/HandBrake/Down");
    w.frames(100);
    EXPECT_GT(w.car().speed(), 5);
}

TEST(BrakeLiught, TheLampsFollowTheBrakePedal) {
    CarWorld w;
    GameObject& lamps = w.at("Car/BrakeLights");
    auto& pedal = *w.at("Canvas/Brake").getComponent<DrivingControl>();
    ASSERT_TRUE(UiSystem::of(w.engine).press("Canvas/Brake"));
    w.frames(1);
    EXPECT_TRUE(lamps.activeSelf());
    EXPECT_TRUE(pedal.pressed());
    ASSERT_TRUE(UiSystem::of(w.engine).release("Canvas/Brake"));
    w.frames(1);
    EXPECT_FALSE(lamps.activeSelf());
    EXPECT_FALSE(pedal.pressed());
    // Through the screen: a finger down on the pedal and up again.
    Input::of(w.engine).source().touchBegan(0, *UiSystem::of(w.engine).centrePixels("Canvas/Brake"));
    w.frames(1);
    EXPECT_TRUE(lamps.activeSelf());
    Input::of(w.engine).source().touchEnded(0);
    w.frames(1);
    EXPECT_FALSE(lamps.activeSelf());
}

TEST(RobotContro, BlowsPlayTheirClipAndHideTheirObjectUntilTheSceneShowsItAgain) {
    struct Case {
        const char* press;
        const char* clip;
        const char* hidden;
        const char* shows;
    };
    const Case cases[] = {{"PunchButton", "Punch", "Robot/Fist", "PunchEnd"}, {"KickButton", "Kick", "Robot/Foot", "KickEnd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        ControlWorld w;
        w.clips.addClip("Punch", 0.5f, ClipWrap::Once);
        w.clips.addClip("Kick", 0.6f, ClipWrap::Once);
        GameObject& robot = w.engine.createObject("Robot");
        GameObject& fist = w.engine.createObject("Fist", &robot);
        GameObject& foot = w.engine.createObject("Foot", &robot);
        GameObject& buttons = w.engine.createObject("Buttons");
        auto& blows = buttons.addComponent<RobotContro>();
        // The clips play on w.model, which holds the Animation; the object named Robot only
        // parents the fist and foot.
        blows.robot = &w.model;
        blows.punch = &fist;
        blows.kick = &foot;
        w.button("PunchButton", buttons, "PunchDown", ButtonEvent::Press);
        w.button("KickButton", buttons, "KickDown", ButtonEvent::Press);
        w.button("PunchEnd", buttons, "Punch");
        w.button("KickEnd", buttons, "Kick");
        w.frame();
        // The flag is shared state that the previous case left true; building a new ControlWorld
        // resets it, which makes this hold for the kick as well.
        EXPECT_FALSE(state::RobotContro::PuchON);
        ASSERT_TRUE(UiSystem::of(w.engine).press("Canvas/" + std::string(c.press)));
        w.frame();
        EXPECT_EQ(w.clips.playing(), c.clip);
        EXPECT_FALSE(w.engine.findPath(c.hidden)->activeSelf());
        // 50 frames are one second, past the end of both the 0.5 s and the 0.6 s clip.
        w.frame(50);
        EXPECT_FALSE(w.engine.findPath(c.hidden)->activeSelf());  // the clip's end shows nothing by itself
        EXPECT_TRUE(state::RobotContro::PuchON);
        w.click("Canvas/" + std::string(c.shows));
        w.frame();
        EXPECT_TRUE(w.engine.findPath(c.hidden)->activeSelf());
        EXPECT_TRUE(state::RobotContro::PuchON);  // never cleared
    }
}

}  // namespace
}  // namespace tri::test
