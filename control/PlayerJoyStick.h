#pragma once
// The robot's shooting-stance joystick, touch only, working once per frame. It
// sits on the knob image and poses a gun between an idle and a walking stance.
//
// Capture and release as the on-foot joystick: the first touch on the image
// grabs the knob (its index in touchToWatch); no touch left releases it (back
// at rest, idle stance, touchToWatch -1, no log line); touch 0 at or beyond the
// screen width releases it too. A recorded index that no longer exists (another
// finger lifted) releases the knob as if that finger had lifted.
//
// While held, with d the clamped offset and "low" the knob below 0.163301 of
// the screen height before this frame's placement (the first row that matches
// wins):
//
//   d < 0.04, low, not running       -0.5  walking stance, "shootwalk"
//   d >= 0.04, not low, not running    1   walking stance, "shootwalk"
//   running, not low                   3   "run" (the gun keeps its pose)
//   otherwise                      unchanged, nothing played
//
// The character turns 35 × dx × speed degrees per frame, so it turns like a
// vehicle and the turn reverses while it backs up, then moves along its facing
// by frame time × playerSpeed × speed. The run is held: `runactive` on the run
// button's press, `runUpactive` on its release.
//
// What the designer must provide: an Image on the knob object; `player` with a
// CharacterController; `panthar` with an Animation holding "shootidle",
// "shootwalk" and "run"; `gun`; `emptygamobj` (the gun's walking-stance local
// position); `playerSpeed` (0 by default: the character does not move).
#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/CharacterController.h"

namespace tri::game {

// The gun's local rotations of the two stances, Euler degrees.
inline constexpr glm::vec3 kGunIdleAngles{-249.865f, 124.259f, -28.151f};
inline constexpr glm::vec3 kGunWalkAngles{-226.618f, 71.30699f, -71.56598f};

// The stance poses both shooting-stance joysticks (PlayerJoyStick and
// PlayerJoyStickMouse1) take, in their steps' order: the gun first, then the clip.
namespace stance {
// The idle stance: the gun at its start position and idle angles, "shootidle".
void idle(tri::Ref<tri::GameObject>& gun, const glm::vec3& gunStart, tri::Ref<tri::GameObject>& model);
// Rows 0 and 1 (back, walk): the gun at `walkPose`'s local position and the
// walking angles, "shootwalk"; row 2 while running: "run", the gun as it is.
void walk(int animIndexX, bool running, tri::Ref<tri::GameObject>& gun, tri::Ref<tri::GameObject>& walkPose,
          tri::Ref<tri::GameObject>& model);
}  // namespace stance

class PlayerJoyStick : public tri::Script {
    TRI_TYPE(PlayerJoyStick)
public:
    static constexpr float kLowBelow = 0.163301f;  // compared in single precision
    static constexpr double kWalkFrom = 0.04;
    static constexpr float kBackSpeed = -0.5f;
    static constexpr float kWalkSpeed = 1;
    static constexpr float kRunSpeed = 3;
    static constexpr float kTurnDegreesPerOffset = 35;

    tri::Ref<tri::GameObject> player;       // the steered character
    tri::Ref<tri::GameObject> panthar;      // its model, with the stance clips
    tri::Ref<tri::GameObject> gun;
    tri::Ref<tri::GameObject> emptygamobj;  // the gun's walking-stance local position
    glm::vec3 gunstartposition{0};          // the gun's idle-stance local position
    tri::Ref<tri::CharacterController> controller;
    float speed = 1;
    float playerSpeed = 0;
    float maxJoyDelta = 0.05f;
    glm::vec3 joystickOrigionalpos{0};
    tri::Ref<tri::GameObject> joyTrans;
    glm::vec3 joyDelta{0};
    float distanceSpeed = 0;
    bool isMovingBackWard = false;
    bool isJoyStickTouched = false;
    int touchToWatch = -1;
    bool isrunning = false;

    static void describe(tri::Describe<PlayerJoyStick>& d);

    void start() override;
    void update() override;

    glm::vec3 moveJoyStick();
    void moveHorseWithRotation();
    void runIdleAnim();
    void runWalkAnim(int animIndexX);
    // The run button: press, release (the pressing widget is not read), any reset.
    void runactive(tri::Ref<tri::GameObject> sender);
    void runUpactive(tri::Ref<tri::GameObject> sender);
    void runFalseCheck();

private:
    void release();
};

}  // namespace tri::game
