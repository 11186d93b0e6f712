#pragma once
// The on-foot joystick's lighter twin, working once per frame: touches on
// phones, the mouse elsewhere (Input::platform()). It sits on the knob image.
//
// Phone: every frame the knob counts as held only while some touch lies on the
// knob image (the first such touch, by index, gives TouchPosition and fingerId);
// the tracked finger ending releases it (back at rest, an idle clip, the log
// line "JoystickTouch", fingerId -1). A finger that slides off the image stops
// the character without putting the knob back. A touch that both hits the knob
// and ends in one frame is captured and released in that frame.
// Desktop: mouse button 0 going down on the image grabs the knob, going up
// anywhere releases it (back at rest, an idle clip, footsteps off).
//
// While held and the pointer is left of the screen's right edge, the knob
// follows the pointer within `maxJoyDelta` of rest, the character turns 30 × dx
// degrees per frame and moves along its facing by frame time × playerSpeed ×
// speed, where speed is -0.5 with the knob near its centre (d < 0.03) or low
// (y < 0.2) and 1 otherwise; for 0.04 <= d <= 0.07 the footstep object is made
// active. "walk" plays on every driven frame unless a special move runs
// (joystickmouse.joyR).
//
// The jump plays "Jump" and, when the clip has run, clears the jump input of the
// CharacterMotor on the steered character; a character without a motor just
// ends the sequence.
//
// What the designer must provide: an Image on the knob object; `player` whose
// entry joystickmouse.a (always 0) carries a CharacterController (and a
// CharacterMotor for the jump); `player1` with an Animation holding "idle",
// "walk" and "Jump"; `runingsound`.
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/CharacterController.h"

namespace tri::game {

class joystickmouse : public tri::Script {
    TRI_TYPE(joystickmouse)
public:
    static constexpr double kCentreBelow = 0.03;
    static constexpr double kWalkFrom = 0.04;
    static constexpr double kWalkTo = 0.07;
    static constexpr double kLowBelow = 0.2;
    static constexpr float kBackSpeed = -0.5f;
    static constexpr float kWalkSpeed = 1;
    static constexpr float kTurnDegreesPerOffset = 30;

    tri::List<tri::Ref<tri::GameObject>> player;
    tri::Ref<tri::GameObject> player1;
    tri::Ref<tri::GameObject> runingsound;
    float speed = 1;
    float playerSpeed = 10.5f;
    float maxJoyDelta = 0.05f;
    glm::vec3 joystickOrigionalpos{0};
    tri::Ref<tri::GameObject> joyTrans;
    glm::vec3 joyDelta{0};
    float distanceSpeed = 0;
    bool isMovingBackWard = false;
    bool isJoyStickTouched = false;
    tri::List<std::string> AnimationClipsIdle;
    tri::List<std::string> AnimationClipsWalk;
    int animIndex = 1;
    tri::Ref<tri::CharacterController> controller;
    glm::vec3 TouchPosition{0};  // pixels of the touch that last hit the knob
    int fingerId = 0;            // its finger; -1 after a release

    static void describe(tri::Describe<joystickmouse>& d);

    void start() override;
    void update() override;

    glm::vec3 moveJoyStick();
    void moveHorseWithRotation();
    void runWalkAnim(int animIndexX);
    void runIdleAnim();
    void JumpButtonClickListener();
    tri::Sequence OnJumpAnimEnd();

private:
    void release();
    glm::vec2 pointer() const;
};

}  // namespace tri::game
