#include "level/Genral.h"

#include <charconv>
#include <climits>

#include "control/Rotation.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/VehicleController.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/ui/NumberFormat.h"

namespace tri::game {


void Genral::describe(Describe<Genral>& d) {
    d.field("CArSpeedTxt", &Genral::CArSpeedTxt);
    d.field("carspeed", &Genral::carspeed);
    d.field("LionControler", &Genral::LionControler);
    d.field("CharacterControler", &Genral::CharacterControler);
    d.field("CarControler", &Genral::CarControler);
    d.field("LionAnimation", &Genral::LionAnimation);
    d.field("CharacterAnimation", &Genral::CharacterAnimation);
    d.field("LionControlInstruction", &Genral::LionControlInstruction);
    d.field("CArControlinstruction", &Genral::CArControlinstruction);
    d.field("RobotControlInstruction", &Genral::RobotControlInstruction);
    d.field("completepanel", &Genral::completepanel);
    d.field("pausepanel", &Genral::pausepanel);
    d.field("CarCanvas", &Genral::CarCanvas);
    d.field("RobotCanvas", &Genral::RobotCanvas);
    d.field("LionCanvas", &Genral::LionCanvas);
    d.field("Instructionpanel", &Genral::Instructionpanel);
    d.field("RobotJoystickShooting", &Genral::RobotJoystickShooting);
    d.field("Carcameras", &Genral::Carcameras);
    d.field("Minimap", &Genral::Minimap);
    d.field("RoboticVehicles", &Genral::RoboticVehicles);
    d.field("RobotCamera", &Genral::RobotCamera);
    d.field("E36Camr", &Genral::E36Camr);
    d.field("RemainingEnemy", &Genral::RemainingEnemy);
    d.field("Carcamcounter", &Genral::Carcamcounter);
    d.field("Robotcamcounter", &Genral::Robotcamcounter);
    d.field("e36counter", &Genral::e36counter);
    d.field("Toggle", &Genral::Toggle);
    d.field("Transformation", &Genral::Transformation);
    d.field("RobotJoystick", &Genral::RobotJoystick);
    d.field("LionJoystick", &Genral::LionJoystick);
    d.field("RobotShottrGameobject", &Genral::RobotShottrGameobject);
    d.field("Gun", &Genral::Gun);
    d.field("Gun2", &Genral::Gun2);
    d.field("RoringParticle", &Genral::RoringParticle);
    d.field("StuntParticle", &Genral::StuntParticle);
    d.field("Jumpparticle", &Genral::Jumpparticle);
    d.field("NormalControls", &Genral::NormalControls);
    d.field("ShootingControls", &Genral::ShootingControls);
    d.field("swipeinstructions", &Genral::swipeinstructions);
    d.field("Roaring", &Genral::Roaring);
    d.field("CharcterStuntbool", &Genral::CharcterStuntbool);
    d.field("Jumpbool", &Genral::Jumpbool);
    d.field("jumpbuttonoff", &Genral::jumpbuttonoff);
    d.field("kickbuttonoff", &Genral::kickbuttonoff);
    d.field("kickbool", &Genral::kickbool);
    d.field("PowerCube", &Genral::PowerCube);
    d.field("foursound", &Genral::foursound);
    d.field("rewardfzool", &Genral::rewardfzool);
    d.field("placementId", &Genral::placementId);

    d.handler("ContinueOffcontinue", &Genral::ContinueOffcontinue);
    d.handler("Continueinstruciton", &Genral::Continueinstruciton);
    d.handler("Pausee", &Genral::Pausee);
    d.handler("Resum", &Genral::Resum);
    d.handler("Restart", &Genral::Restart);
    d.handler("Mainmenu", &Genral::Mainmenu);
    d.handler("Next", &Genral::Next);
    d.handler("ToggleSound", &Genral::ToggleSound);
    d.handler("ShowwVideo", &Genral::ShowwVideo);
    d.handler("RewardUser", &Genral::RewardUser);
    d.handler("TransformToLion", &Genral::TransformToLion);
    d.handler("TransformToCharacter", &Genral::TransformToCharacter);
    d.handler("TransformToCar", &Genral::TransformToCar);
    d.handler("ContinueinstrucitonRobot", &Genral::ContinueinstrucitonRobot);
    d.handler("ContinueinstrucitonCar", &Genral::ContinueinstrucitonCar);
    d.handler("SwichCam", &Genral::SwichCam);
    d.handler("SwichCam2", &Genral::SwichCam2);
    d.handler("SwichCam3", &Genral::SwichCam3);
    d.handler("Minnimapoff", &Genral::Minnimapoff);
    d.handler("LionRoar", &Genral::LionRoar);
    d.handler("RobotStunt", &Genral::RobotStunt);
    d.handler("RobotJump", &Genral::RobotJump);
    d.handler("RobotKick", &Genral::RobotKick);
    d.handler("ShootingON", &Genral::ShootingON);
    d.handler("ShootingOFF", &Genral::ShootingOFF);
    d.handler("SwipeContinue", &Genral::SwipeContinue);

    d.sequence("Complete", &Genral::Complete);
    d.sequence("ToCLion", &Genral::ToCLion);
    d.sequence("ToCharacter", &Genral::ToCharacter);
    d.sequence("ToCAR", &Genral::ToCAR);
    d.sequence("roaringOFF", &Genral::roaringOFF);
    d.sequence("stuntoff", &Genral::stuntoff);
    d.sequence("Jumpoff", &Genral::Jumpoff);
    d.sequence("kickoff", &Genral::kickoff);
    d.sequence("minioff", &Genral::minioff);
}

std::optional<int> Genral::levelNumber(std::string_view sceneName) {
    size_t digits = 0;
    while (digits < sceneName.size() && sceneName[digits] >= '0' && sceneName[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    int n = 0;
    const bool fits = std::from_chars(sceneName.data(), sceneName.data() + digits, n).ec == std::errc();
    // The next level (n + 1) must still be a number.
    if (!fits || n == INT_MAX) return std::nullopt;
    return n;
}

// ---------------------------------------------------------------------------
// Hooks

void Genral::awake() {
    // A rewarded video watched to the end while this level runs grants the skip.
    services(engine()).ads().onRewardedVideoWatched(*this, &Genral::RewardUser);
    // Every level begins in the big-cat form, whatever the front end left.
    selectForm(Form::Cat);
    applyFormActivation();
}

void Genral::start() {
    state::BasicAI2::counter = 0;
    input(engine()).setKeepAwake(true);
    Audio::setPaused(false);
    state::Genral::Enemycounter = 0;
    RemainingEnemy->setText(formatInt(state::Genral::Enemycounter));
    Instructionpanel->setActive(true);
    engine().setTimeScale(0);
    state::EnmyLife::Counter = 0;
    currentMinimap().setActive(false);
}

// Runs in every displayed frame, paused or not.
void Genral::update() {
    if (rewardfzool) carryOutLevelSkip();
    carspeed = carSpeedKmh();
    CArSpeedTxt->setText(formatInt(truncateToInt(carspeed)));  // whole km/h, cut toward zero
    applyFormActivation();
    RemainingEnemy->setText(formatInt(state::Genral::Enemycounter));
    testCompletion();
    specialMoveEffects();
}

// ---------------------------------------------------------------------------
// Level flow

// The stored index of the selected form, used as it stands to pick entries of
// the per-form lists: a value that is no form is past their ends and stops the
// step like a missing entry.
int Genral::selectedIndex() { return state::MainmenuScript::DoziDoRurizINT; }

GameObject& Genral::currentMinimap() { return *Minimap[selectedIndex()]; }

void Genral::applyFormActivation() {
    const std::optional<Form> f = selectedForm();
    if (!f) return;  // not a form: nothing changes
    switch (*f) {
        case Form::Cat:
            LionControler->setActive(true);
            CharacterControler->setActive(false);
            CarControler->setActive(false);
            break;
        case Form::Robot:
            CharacterControler->setActive(true);
            LionControler->setActive(false);
            CarControler->setActive(false);
            break;
        case Form::Car:
            CharacterControler->setActive(false);
            LionControler->setActive(false);
            CarControler->setActive(true);
            break;
    }
}

void Genral::showFormCanvases(bool on) {
    CarCanvas->setActive(on);
    RobotCanvas->setActive(on);
    LionCanvas->setActive(on);
}

// "Level" holds the highest open level; finishing or skipping level n opens n + 1.
// A scene whose name carries no level number opens nothing.
void Genral::raiseLevelProgress() {
    const std::optional<int> n = levelNumber(engine().sceneName());
    if (!n) return;
    Preferences& prefs = engine().prefs();
    if (prefs.getInt(prefKeys::Level) <= *n) prefs.setInt(prefKeys::Level, *n + 1);
}

// The scene changes at the start of the next frame; the rest of this frame's
// step still runs. Past the last level the player lands on the menu.
void Genral::carryOutLevelSkip() {
    if (const std::optional<int> n = levelNumber(engine().sceneName())) {
        raiseLevelProgress();
        const int next = engine().buildIndexOf(std::to_string(*n + 1));
        engine().loadScene(next >= 0 ? next : scenes::MainMenu);
    }
    rewardfzool = false;
}

// A matching row starts "Complete", which completes the level 3 s of game time
// after the first frame that matched, even if the row stops matching meanwhile.
// While one waits no other is started: a row that goes on matching behind the
// pause panel or a tip would otherwise add a waiting instance every frame.
void Genral::testCompletion() {
    if (runningSequences(&Genral::Complete) > 0) return;
    for (const scenes::CompletionRow& row : scenes::CompletionTable)
        if (state::BasicAI2::counter == row.basicAI2Kills && state::EnemyPuch::counter == row.enemyPuchKills &&
            engine().sceneIndex() == row.buildIndex)
            startSequence(&Genral::Complete);
}

Sequence Genral::Complete() {
    co_await wait(kCompletionDelay);
    showFormCanvases(false);
    state::BasicAI2::counter = 0;
    completepanel->setActive(true);
    currentMinimap().setActive(false);
    engine().setTimeScale(0);
    Audio::setPaused(true);
    state::EnmyLife::Counter = 0;
    raiseLevelProgress();
    stopSequence(&Genral::Complete);
}

void Genral::ContinueOffcontinue() {
    Preferences& prefs = engine().prefs();
    if (prefs.getInt(prefKeys::LionControllerTip) == 0) {
        LionControlInstruction->setActive(true);
        Instructionpanel->setActive(false);
    }
    if (prefs.getInt(prefKeys::LionControllerTip) == 1) {
        Instructionpanel->setActive(false);
        engine().setTimeScale(1);
        currentMinimap().setActive(true);
    }
}

void Genral::Continueinstruciton() {
    engine().prefs().setInt(prefKeys::LionControllerTip, 1);
    LionControlInstruction->setActive(false);
    engine().setTimeScale(1);
    currentMinimap().setActive(true);
}

void Genral::Pausee() {
    currentMinimap().setActive(false);
    showFormCanvases(false);
    Audio::setPaused(true);
    engine().setTimeScale(0);
    pausepanel->setActive(true);
}

// Shows all three form canvases, whichever form is active.
void Genral::Resum() {
    currentMinimap().setActive(true);
    showFormCanvases(true);
    Audio::setPaused(false);
    engine().setTimeScale(1);
    pausepanel->setActive(false);
}

void Genral::Restart() {
    engine().setTimeScale(1);
    currentMinimap().setActive(true);
    showFormCanvases(true);
    Audio::setPaused(false);
    engine().loadScene(engine().sceneIndex());
}

void Genral::Mainmenu() {
    currentMinimap().setActive(true);
    showFormCanvases(true);
    Audio::setPaused(false);
    engine().setTimeScale(1);
    engine().loadScene(scenes::MainMenu);
}

// Back to the menu, whose level select shows the level just opened.
void Genral::Next() {
    engine().loadScene(scenes::MainMenu);
    engine().setTimeScale(1);
    Audio::setPaused(false);
}

void Genral::ToggleSound() { Toggle->setActive(true); }

// Offers the level skip: the video's reward reaches RewardUser.
void Genral::ShowwVideo() { services(engine()).ads().showRewardedVideo(kSkipVideoPlacement); }

// Called once per watched rewarded video; the next frame carries out the skip.
void Genral::RewardUser() { rewardfzool = true; }

// ---------------------------------------------------------------------------
// Transformation and cameras

void Genral::startTransformation(Form target, Sequence (Genral::*sequence)()) {
    const int f = selectedIndex();
    RoboticVehicles[formIndex(target)]->transform().setPosition(RoboticVehicles[f]->transform().position());
    setBodySpin(f, true);
    setCarKinematic(true);
    Transformation->transform().setPosition(RoboticVehicles[f]->transform().position() + kEffectOffset);
    Minimap[formIndex(target)]->setActive(false);
    Minimap[f]->setActive(false);
    showFormCanvases(false);
    LionJoystick->setActive(false);
    RobotJoystick->setActive(false);
    engine().setTimeScale(kSlowMotion);
    Transformation->setActive(true);
    startSequence(sequence);
}

void Genral::TransformToLion() { startTransformation(Form::Cat, &Genral::ToCLion); }

void Genral::TransformToCharacter() { startTransformation(Form::Robot, &Genral::ToCharacter); }

// The change to the car lifts the car above the current body and leaves its
// rigid body as it is.
void Genral::TransformToCar() {
    const int f = selectedIndex();
    RoboticVehicles[formIndex(Form::Car)]->transform().setPosition(RoboticVehicles[f]->transform().position() +
                                                                   kCarPlacementOffset);
    Transformation->transform().setPosition(RoboticVehicles[f]->transform().position() + kEffectOffset);
    setBodySpin(f, true);
    Minimap[formIndex(Form::Car)]->setActive(false);
    Minimap[f]->setActive(false);
    showFormCanvases(false);
    LionJoystick->setActive(false);
    RobotJoystick->setActive(false);
    engine().setTimeScale(kSlowMotion);
    Transformation->setActive(true);
    startSequence(&Genral::ToCAR);
}

Sequence Genral::ToCLion() {
    co_await wait(kTransformEffectTime);
    selectForm(Form::Cat);
    LionJoystick->setActive(true);
    LionCanvas->setActive(true);
    Transformation->setActive(false);
    setBodySpin(formIndex(Form::Cat), false);
    co_await wait(kTransformSettleTime);
    Minimap[formIndex(Form::Cat)]->setActive(true);
    setCarKinematic(false);
    engine().setTimeScale(1);
    stopSequence(&Genral::ToCLion);
}

Sequence Genral::ToCharacter() {
    co_await wait(kTransformEffectTime);
    selectForm(Form::Robot);
    RobotCanvas->setActive(true);
    RobotJoystick->setActive(true);
    Transformation->setActive(false);
    setBodySpin(formIndex(Form::Robot), false);
    co_await wait(kTransformSettleTime);
    Minimap[formIndex(Form::Robot)]->setActive(true);
    finishTransformationTip(prefKeys::RobotControllerTip, RobotControlInstruction);
    setCarKinematic(false);
    stopSequence(&Genral::ToCharacter);
}

Sequence Genral::ToCAR() {
    co_await wait(kTransformEffectTime);
    selectForm(Form::Car);
    CarCanvas->setActive(true);
    Transformation->setActive(false);
    setBodySpin(formIndex(Form::Car), false);
    co_await wait(kTransformSettleTime);
    Minimap[formIndex(Form::Car)]->setActive(true);
    finishTransformationTip(prefKeys::CarControllerTip, CArControlinstruction);
    stopSequence(&Genral::ToCAR);
}

// The first change to a form after installation stops the game behind its tip.
// The tip object is touched only while its tip is unseen: a scene without one
// still ends the transformation at full speed once the tip was dismissed.
void Genral::finishTransformationTip(std::string_view tipKey, ObjectRef& tip) {
    if (engine().prefs().getInt(tipKey) == 0) {
        tip->setActive(true);
        engine().setTimeScale(0);
    } else {
        engine().setTimeScale(1);
    }
}

void Genral::ContinueinstrucitonRobot() {
    engine().prefs().setInt(prefKeys::RobotControllerTip, 1);
    RobotControlInstruction->setActive(false);
    engine().setTimeScale(1);
}

void Genral::ContinueinstrucitonCar() {
    engine().prefs().setInt(prefKeys::CarControllerTip, 1);
    CArControlinstruction->setActive(false);
    engine().setTimeScale(1);
}

// Entries 0-3 take turns: each press shows the next and hides the one before.
// The minimap stays hidden until Minnimapoff.
void Genral::cycleCameras(ObjectList& set, int& index) {
    currentMinimap().setActive(false);
    index = index >= kCameraCycle - 1 ? 0 : index + 1;
    set[index]->setActive(true);
    if (index > 0)
        set[index - 1]->setActive(false);
    else
        set[kCameraCycle - 1]->setActive(false);
}

void Genral::SwichCam() { cycleCameras(Carcameras, Carcamcounter); }

void Genral::SwichCam2() { cycleCameras(RobotCamera, Robotcamcounter); }

void Genral::SwichCam3() { cycleCameras(E36Camr, e36counter); }

void Genral::Minnimapoff() { currentMinimap().setActive(true); }

// ---------------------------------------------------------------------------
// Special moves and shooting mode

void Genral::raiseJoyR() {
    state::joystickmouse::joyR = true;
    state::joystick::joyR = true;
}

void Genral::clearJoyR() {
    state::joystickmouse::joyR = false;
    state::joystick::joyR = false;
}

// Replaying a clip that already plays goes on without rewinding, so playing the
// move's clip every frame holds it against any other clip request.
void Genral::specialMoveEffects() {
    if (Roaring) {
        lionClips().play(clips::Eating);
        RoringParticle->setActive(true);
        raiseJoyR();
    }
    if (CharcterStuntbool) {
        characterClips().play(clips::stunt);
        StuntParticle->setActive(true);
        raiseJoyR();
    }
    if (Jumpbool) {
        // A plain displacement: the rise ignores collisions and stops while paused.
        const glm::vec3 rise{0, kJumpRiseSpeed * deltaTime(), 0};
        RoboticVehicles[formIndex(Form::Robot)]->transform().translate(rise, Space::World);
        setBodyCollider(Form::Robot, false);
        raiseJoyR();
    }
    if (kickbool) raiseJoyR();
}

// No lock: a second roar starts a second "roaringOFF", and the first to end
// ends the roar.
void Genral::LionRoar() {
    setBodyCollider(Form::Cat, false);
    Toggle->setActive(false);
    Roaring = true;
    startSequence(&Genral::roaringOFF);
}

Sequence Genral::roaringOFF() {
    co_await wait(kRoarTime);
    setBodyCollider(Form::Cat, true);
    lionClips().play(clips::idle);
    RoringParticle->setActive(false);
    Roaring = false;
    clearJoyR();
    stopSequence(&Genral::roaringOFF);
}

void Genral::RobotStunt() {
    setBodyCollider(Form::Robot, false);
    Toggle->setActive(false);
    CharcterStuntbool = true;
    startSequence(&Genral::stuntoff);
}

Sequence Genral::stuntoff() {
    co_await wait(kStuntLead);
    StuntParticle->setActive(true);
    co_await wait(kStuntRest);
    setBodyCollider(Form::Robot, true);
    characterClips().play(clips::idle);
    StuntParticle->setActive(false);
    CharcterStuntbool = false;
    clearJoyR();
    stopSequence(&Genral::stuntoff);
}

// Locked from the press until the jump's sequence ends, 2.5 s later.
void Genral::RobotJump() {
    if (jumpbuttonoff) return;
    Jumpparticle->setActive(true);
    jumpbuttonoff = true;
    characterClips().play(clips::jumpup);
    Toggle->setActive(false);
    Jumpbool = true;
    startSequence(&Genral::Jumpoff);
}

Sequence Genral::Jumpoff() {
    co_await wait(kJumpParticleTime);
    Jumpparticle->setActive(false);
    co_await wait(kJumpRiseRest);
    Jumpbool = false;
    characterClips().play(clips::jumpdown);
    setBodyCollider(Form::Robot, true);
    Jumpparticle->setActive(true);
    co_await wait(kJumpLand);
    characterClips().play(clips::idle);
    clearJoyR();
    co_await wait(kJumpRecover);
    jumpbuttonoff = false;
    Jumpparticle->setActive(false);
    stopSequence(&Genral::Jumpoff);
}

// Locked from the press until the kick ends, 2 s later.
void Genral::RobotKick() {
    if (kickbuttonoff) return;
    setBodyCollider(Form::Robot, false);
    kickbuttonoff = true;
    characterClips().play(clips::kick);
    Toggle->setActive(false);
    kickbool = true;
    startSequence(&Genral::kickoff);
}

Sequence Genral::kickoff() {
    co_await wait(kKickWindup);
    StuntParticle->setActive(true);
    PowerCube->setActive(true);
    co_await wait(kKickStrike);
    PowerCube->setActive(false);
    kickbool = false;
    characterClips().play(clips::idle);
    setBodyCollider(Form::Robot, true);
    StuntParticle->setActive(false);
    state::joystickmouse::joyR = false;
    kickbuttonoff = false;
    state::joystick::joyR = false;
    stopSequence(&Genral::kickoff);
}

// Shooting mode is not reset by a level start: the flag outlives the level,
// while the next scene starts with its normal controls.
void Genral::ShootingON() {
    foursound[0]->setActive(false);
    const int swipeSeen = engine().prefs().getInt(prefKeys::swipeControl);
    if (swipeSeen == 0) swipeinstructions->setActive(true);
    if (swipeSeen == 1) swipeinstructions->setActive(false);
    state::Genral::shoterbool = true;
    currentMinimap().setActive(false);
    startSequence(&Genral::minioff);
    RobotShottrGameobject->setActive(true);
    Gun->setActive(true);
    Gun2->setActive(false);
    characterClips().play(clips::shootidle);
    Carcameras[kShootingCamera]->setActive(true);
    Carcameras[0]->setActive(false);
    Carcameras[1]->setActive(false);
    Carcameras[2]->setActive(false);
    RobotJoystickShooting->setActive(true);
    RobotJoystick->setActive(false);
    NormalControls->setActive(false);
    ShootingControls->setActive(true);
}

// Leaves the first sound object and the swipe tip as they are, and the first
// camera set's index unchanged.
void Genral::ShootingOFF() {
    state::Genral::shoterbool = false;
    startSequence(&Genral::minioff);
    currentMinimap().setActive(false);
    RobotShottrGameobject->setActive(false);
    Gun->setActive(false);
    Gun2->setActive(true);
    Carcameras[0]->setActive(true);
    for (int i = 1; i <= kShootingCamera; ++i) Carcameras[i]->setActive(false);
    characterClips().play(clips::idle);
    RobotJoystickShooting->setActive(false);
    RobotJoystick->setActive(true);
    NormalControls->setActive(true);
    ShootingControls->setActive(false);
}

// The minimap blinks off for a moment at each change of shooting mode.
Sequence Genral::minioff() {
    co_await wait(kMinimapBlink);
    currentMinimap().setActive(true);
    stopSequence(&Genral::minioff);
}

void Genral::SwipeContinue() {
    engine().prefs().setInt(prefKeys::swipeControl, 1);
    swipeinstructions->setActive(false);
}

// ---------------------------------------------------------------------------
// Engine facilities on the forms' bodies

Animation& Genral::lionClips() { return LionAnimation->require<Animation>(); }

Animation& Genral::characterClips() { return CharacterAnimation->require<Animation>(); }

void Genral::setBodySpin(int slot, bool on) { RoboticVehicles[slot]->require<Rotation>().setEnabled(on); }

TRI_REGISTER(Genral)

// The moves switch a body's collider off: its character controller then moves
// through everything and triggers no longer see it.
void Genral::setBodyCollider(Form body, bool on) {
    RoboticVehicles[formIndex(body)]->require<CharacterController>().setEnabled(on);
}

void Genral::setCarKinematic(bool on) { RoboticVehicles[formIndex(Form::Car)]->require<Rigidbody>().setKinematic(on); }

float Genral::carSpeedKmh() { return carVehicle_.require(*RoboticVehicles[formIndex(Form::Car)]).speed(); }

}  // namespace tri::game
