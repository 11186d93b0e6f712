#pragma once
// The on-foot joystick, touch only, working once per physics step. It sits on
// the knob image itself.
//
// A touch on the knob image grabs it (the first touch, by index, whose position
// the image accepts; phases are not looked at). While held, the knob follows
// touch `touchToWatch` within `maxJoyDelta` of its rest position; its horizontal
// offset dx turns the character 30 × dx degrees per step (not scaled by time),
// and the offset's length d and the knob's height choose a speed factor and a
// clip (the first row that matches wins):
//
//   d < 0.03, or the knob low (y < 0.2)   -0.5  "walk"  (backs up at half speed)
//   0.04 <= d <= 0.07, run toggle off       1   "walk"
//   run toggle on                           3   "run"   fast-run effect on
//   d > 0.07                                1   "run"
//   otherwise (0.03 <= d < 0.04)        unchanged, the current clip goes on
//
// The character then moves along its facing by step × playerSpeed × speed.
// Lifting every finger releases the knob (back at rest, an idle clip, the log
// line "JoystickTouch"); touch 0 at or beyond the screen width releases it too,
// silently and keeping touchToWatch. A recorded touch index that no longer
// exists (another finger lifted) releases the knob as if that finger had lifted,
// without the log line: the step never reads past the touch list.
//
// While a special move runs (joystick.joyR) no clip is changed and the footstep
// sound is off; movement goes on. The held state (joystick.isJoyStickTouched)
// is shared by every joystick in the scene.
//
// What the designer must provide: an Image on the knob object; `player` whose
// entry joystick.a (always 0) carries a CharacterController; `player1` with an
// Animation holding "idle", "walk", "run" and "Jump"; `runingsound`;
// `fastruuning` with an AudioSource. Buttons bind `run`, `runup` and
// `JumpButtonClickListener`.
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/CharacterController.h"

namespace tri::game {

class joystick : public tri::Script {
    TRI_TYPE(joystick)
public:
    // Thresholds of the speed rows, compared in double precision.
    static constexpr double kCentreBelow = 0.03;
    static constexpr double kWalkFrom = 0.04;
    static constexpr double kWalkTo = 0.07;
    static constexpr double kLowBelow = 0.2;  // knob height, screen fraction
    static constexpr float kBackSpeed = -0.5f;
    static constexpr float kWalkSpeed = 1;
    static constexpr float kFastRunSpeed = 3;
    static constexpr float kJumpSpeed = 5;
    static constexpr float kTurnDegreesPerOffset = 30;
    static constexpr glm::vec3 kJumpCentre{0, 2, 0};
    static constexpr glm::vec3 kStandCentre{0, 1, 0};

    tri::List<tri::Ref<tri::GameObject>> player;  // entry joystick.a is steered
    tri::Ref<tri::GameObject> player1;            // the visible model, with the clips
    tri::Ref<tri::GameObject> runingsound;        // footsteps: on while the knob is held
    tri::Ref<tri::GameObject> fastruuning;        // the fast-run effect, with a sound source
    float speed = 1;                              // speed factor
    float playerSpeed = 1.5f;                     // m/s at speed factor 1
    float maxJoyDelta = 0.05f;                    // knob travel radius, screen fraction
    int touchToWatch = -1;                        // index of the holding touch; -1 none
    glm::vec3 joystickOrigionalpos{0};            // the knob's rest position
    tri::Ref<tri::GameObject> joyTrans;           // the knob itself
    glm::vec3 joyDelta{0};                        // turn input: z is the clamped dx
    float distanceSpeed = 0;                      // d, the clamped offset's length
    bool isMovingBackWard = false;
    bool isrunning = false;                       // run toggle
    tri::List<std::string> AnimationClipsIdle;
    tri::List<std::string> AnimationClipsWalk;
    int animIndex = 1;                            // next idle entry
    tri::Ref<tri::CharacterController> controller;
    tri::Ref<tri::CharacterController> controller1;

    static void describe(tri::Describe<joystick>& d);

    void start() override;
    void update() override;
    void fixedUpdate() override;

    // The knob's new position for touch touchToWatch; chooses speed and clip.
    glm::vec3 moveJoyStick();
    void moveHorseWithRotation();
    void runWalkAnim(int animIndexX);
    void runIdleAnim();
    void run();
    void runup();
    void JumpButtonClickListener();
    tri::Sequence OnJumpAnimEnd();

private:
    void release();  // knob back at rest, idle clip
};

}  // namespace tri::game
