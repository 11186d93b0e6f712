#pragma once
// The level controller: one in every level scene.
//
// When created it puts the hero in the big-cat form; when it starts it resets
// the level's kill counters and holds the level, time stopped, behind the
// instruction panel. Every frame, whatever the time scale, it carries out a
// granted level skip, shows the car's speed, activates the selected form's
// controller object, shows the kill count, tests the completion table and keeps
// the running special moves going. It also carries the pause, resume, restart,
// menu, next and level-skip buttons, the form transformation with its slow
// motion and first-time tips, the three camera sets, the special moves and the
// robot's shooting mode.
//
// What the designer must provide: `Minimap` and `RoboticVehicles` with one
// entry per form (0 big cat, 1 robot, 2 car); bodies 0 and 1 with a character
// controller; body 2 with the vehicle controller and a rigid body; each body
// with a disabled Rotation script; `Carcameras` with at least five entries
// (0-3 the cycle, 4 the shooting camera); `RobotCamera` and `E36Camr` with at
// least four; `foursound` with at least one; a clip player on `LionAnimation`
// and `CharacterAnimation`. A level scene's name starts with its level number
// ("3", "10 Docks"); the next level's scene is named by the number alone.
#include <optional>
#include <string>
#include <string_view>

#include "core/Form.h"
#include "core/KeptComponent.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/VehicleController.h"
#include "platform/ui/Widgets.h"

namespace tri {
class Animation;
}

namespace tri::game {

class Genral : public tri::Script {
    TRI_TYPE(Genral)
public:
    using ObjectRef = tri::Ref<tri::GameObject>;
    using ObjectList = tri::List<tri::Ref<tri::GameObject>>;

    // ---- designer-set fields, in declaration order ----
    tri::Ref<tri::Text> CArSpeedTxt;      // the car's speed
    float carspeed = 0;                   // the car's speed as last read, km/h
    ObjectRef LionControler;              // controller object of the big cat (form 0)
    ObjectRef CharacterControler;         // controller object of the robot (form 1)
    ObjectRef CarControler;               // controller object of the car (form 2)
    ObjectRef LionAnimation;              // carries the big cat's clip player
    ObjectRef CharacterAnimation;         // carries the robot's clip player
    ObjectRef LionControlInstruction;     // first-time tip of the big-cat controls
    ObjectRef CArControlinstruction;      // first-time tip of the car controls
    ObjectRef RobotControlInstruction;    // first-time tip of the robot controls
    ObjectRef completepanel;
    ObjectRef pausepanel;
    ObjectRef CarCanvas;                  // heads-up canvas of each form
    ObjectRef RobotCanvas;
    ObjectRef LionCanvas;
    ObjectRef Instructionpanel;           // level-start instruction panel
    ObjectRef RobotJoystickShooting;      // the robot's joystick in shooting mode
    ObjectList Carcameras;                // 0-3: the first camera set; 4: the shooting camera
    ObjectList Minimap;                   // per form
    ObjectList RoboticVehicles;           // the body of each form
    ObjectList RobotCamera;               // the second camera set (4)
    ObjectList E36Camr;                   // the third camera set (4)
    tri::Ref<tri::Text> RemainingEnemy;   // shows the kill count
    int Carcamcounter = 0;                // active entry of each camera set, 0-3
    int Robotcamcounter = 0;
    int e36counter = 0;
    ObjectRef Toggle;                     // switched on by the sound button, off by every move
    ObjectRef Transformation;             // the transformation effect
    ObjectRef RobotJoystick;
    ObjectRef LionJoystick;
    ObjectRef RobotShottrGameobject;      // shown only in shooting mode
    ObjectRef Gun;                        // shown only in shooting mode
    ObjectRef Gun2;                       // shown only outside shooting mode
    ObjectRef RoringParticle;
    ObjectRef StuntParticle;              // the stunt and the kick
    ObjectRef Jumpparticle;
    ObjectRef NormalControls;             // the robot's controls outside shooting mode
    ObjectRef ShootingControls;           // ... and in shooting mode
    ObjectRef swipeinstructions;          // first-time tip of shooting mode
    bool Roaring = false;                 // a move is running
    bool CharcterStuntbool = false;
    bool Jumpbool = false;                // the jump is rising
    bool jumpbuttonoff = false;           // the jump button is locked
    bool kickbuttonoff = false;           // the kick button is locked
    bool kickbool = false;
    ObjectRef PowerCube;                  // shown in the second half of the kick
    ObjectList foursound;                 // entry 0 goes off when shooting mode starts
    bool rewardfzool = false;             // a level skip was granted, not yet carried out
    std::string placementId = "rewardedVideo";

    // ---- constants ----
    static constexpr float kCompletionDelay = 3.0f;
    static constexpr float kSlowMotion = 0.2f;
    static constexpr float kTransformEffectTime = 0.8f;
    static constexpr float kTransformSettleTime = 0.1f;
    static constexpr glm::vec3 kEffectOffset{0, 0.3f, -1.3f};
    static constexpr glm::vec3 kCarPlacementOffset{0, 0.3f, 0};
    static constexpr int kCameraCycle = 4;
    static constexpr int kShootingCamera = 4;
    static constexpr float kRoarTime = 5.0f;
    static constexpr float kStuntLead = 0.3f, kStuntRest = 0.7f;
    static constexpr float kJumpRiseSpeed = 10.0f;  // m/s, straight up
    static constexpr float kJumpParticleTime = 0.5f, kJumpRiseRest = 1.0f, kJumpLand = 0.5f, kJumpRecover = 0.5f;
    static constexpr float kKickWindup = 1.0f, kKickStrike = 1.0f;
    static constexpr float kMinimapBlink = 0.1f;
    static constexpr int kSkipVideoPlacement = 0;  // the rewarded video that skips a level

    // The level number a scene name starts with: its whole run of leading
    // decimal digits ("10" and "10 Docks" are level 10). None when the name
    // does not start with a digit or the number is too large to be a level.
    static std::optional<int> levelNumber(std::string_view sceneName);

    static void describe(tri::Describe<Genral>& d);

    // ---- hooks ----
    void awake() override;  // the creation step
    void start() override;
    void update() override;

    // ---- level buttons ----
    void ContinueOffcontinue();
    void Continueinstruciton();
    void Pausee();
    void Resum();
    void Restart();
    void Mainmenu();
    void Next();
    void ToggleSound();
    void ShowwVideo();
    void RewardUser();

    // ---- transformation and cameras ----
    void TransformToLion();
    void TransformToCharacter();
    void TransformToCar();
    void ContinueinstrucitonRobot();
    void ContinueinstrucitonCar();
    void SwichCam();
    void SwichCam2();
    void SwichCam3();
    void Minnimapoff();

    // ---- special moves and shooting mode ----
    void LionRoar();
    void RobotStunt();
    void RobotJump();
    void RobotKick();
    void ShootingON();
    void ShootingOFF();
    void SwipeContinue();

    // ---- timed sequences ----
    tri::Sequence Complete();
    tri::Sequence ToCLion();
    tri::Sequence ToCharacter();
    tri::Sequence ToCAR();
    tri::Sequence roaringOFF();
    tri::Sequence stuntoff();
    tri::Sequence Jumpoff();
    tri::Sequence kickoff();
    tri::Sequence minioff();

private:
    static int selectedIndex();
    tri::GameObject& currentMinimap();
    void applyFormActivation();
    void showFormCanvases(bool on);
    void raiseLevelProgress();
    void carryOutLevelSkip();
    void testCompletion();
    void specialMoveEffects();
    void startTransformation(Form target, tri::Sequence (Genral::*sequence)());
    void finishTransformationTip(std::string_view tipKey, ObjectRef& tip);
    void cycleCameras(ObjectList& set, int& index);
    static void raiseJoyR();
    static void clearJoyR();

    // Engine facilities reached through the forms' bodies.
    tri::Animation& lionClips();
    tri::Animation& characterClips();
    void setBodyCollider(Form body, bool on);
    void setBodySpin(int slot, bool on);
    void setCarKinematic(bool on);
    float carSpeedKmh();

    KeptComponent<tri::VehicleController> carVehicle_;  // the car body's, read every frame
};

}  // namespace tri::game
