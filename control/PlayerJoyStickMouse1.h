#pragma once
// The shooting-stance joystick's twin, working once per frame: touches on
// phones, mouse and keyboard elsewhere (Input::platform()). It sits on the
// knob image and poses the gun as PlayerJoyStick does.
//
// The key Z holds the run (down sets isrunning, up clears it), read first every
// frame; `runactive` / `runUpactive` do the same from a button. Capture and
// release as joystickmouse, with the held flag the class's global
// (PlayerJoyStickMouse1.isJoyStickTouched, shared by every instance and reset
// every frame on phones), no log line and no sound object. While held (the
// first row that matches wins; "low" is the knob below 0.163301 of the screen
// height before this frame's placement):
//
//   d < 0.04, or low               -0.5, the run ends   walking stance, "shootwalk"
//   0.04 <= d <= 0.07, not running   1                  nothing played
//   running                          3                  "run"
//   otherwise (d > 0.07)         unchanged              nothing played
//
// The character turns 40 × dx × speed degrees per frame and moves along its
// facing by frame time × playerSpeed × speed.
//
// What the designer must provide: as PlayerJoyStick.
#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/CharacterController.h"

namespace tri::game {

class PlayerJoyStickMouse1 : public tri::Script {
    TRI_TYPE(PlayerJoyStickMouse1)
public:
    static constexpr float kLowBelow = 0.163301f;  // compared in single precision
    static constexpr double kWalkFrom = 0.04;
    static constexpr double kWalkTo = 0.07;
    static constexpr float kBackSpeed = -0.5f;
    static constexpr float kWalkSpeed = 1;
    static constexpr float kRunSpeed = 3;
    static constexpr float kTurnDegreesPerOffset = 40;

    tri::Ref<tri::GameObject> player;
    tri::Ref<tri::GameObject> panthar;
    tri::Ref<tri::GameObject> gun;
    tri::Ref<tri::GameObject> emptygamobj;
    glm::vec3 gunstartposition{0};
    tri::Ref<tri::CharacterController> controller;
    float speed = 1;
    float playerSpeed = 0;
    float maxJoyDelta = 0.05f;
    glm::vec3 joystickOrigionalpos{0};
    tri::Ref<tri::GameObject> joyTrans;
    glm::vec3 joyDelta{0};
    float distanceSpeed = 0;
    bool isMovingBackWard = false;
    bool isrunning = false;
    glm::vec3 TouchPosition{0};
    int fingerId = 0;

    static void describe(tri::Describe<PlayerJoyStickMouse1>& d);

    void start() override;
    void update() override;

    glm::vec3 moveJoyStick();
    void moveHorseWithRotation();
    void runIdleAnim();
    void runWalkAnim(int animIndexX);
    void runactive();
    void runUpactive();

private:
    void release();
    glm::vec2 pointer() const;
};

}  // namespace tri::game
