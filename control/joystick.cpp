/*
 * Walks, runs and backs up a character from a touch-dragged knob, with a separate jump button.
 * fixedUpdate() does the capturing, following and releasing, while update() only switches the
 * footstep sound from the shared held flag. In a held step moveJoyStick() comes first, since it
 * sets the turn input and speed factor that moveHorseWithRotation() then applies. start() must
 * have run before either, because it fills the clip tables, the rest position and the controllers.
 */
#include "control/joystick.h"

#include "control/Knob.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

void joystick::describe(Describe<joystick>& d) {
    d.field("player", &joystick::player);
    d.field("player1", &joystick::player1);
    d.field("runingsound", &joystick::runingsound);
    d.field("fastruuning", &joystick::fastruuning);
    d.field("speed", &joystick::speed);
    d.field("playerSpeed", &joystick::playerSpeed);
    d.field("maxJoyDelta", &joystick::maxJoyDelta);
    d.field("touchToWatch", &joystick::touchToWatch);
    d.field("joystickOrigionalpos", &joystick::joystickOrigionalpos);
    d.field("joyTrans", &joystick::joyTrans);
    d.field("joyDelta", &joystick::joyDelta);
    d.field("distanceSpeed", &joystick::distanceSpeed);
    d.field("isMovingBackWard", &joystick::isMovingBackWard);
    d.field("isrunning", &joystick::isrunning);
    d.field("AnimationClipsIdle", &joystick::AnimationClipsIdle);
    d.field("AnimationClipsWalk", &joystick::AnimationClipsWalk);
    d.field("animIndex", &joystick::animIndex);
    d.field("controller", &joystick::controller);
    d.field("controller1", &joystick::controller1);
    d.handler("run", &joystick::run);
    d.handler("runup", &joystick::runup);
    d.handler("JumpButtonClickListener", &joystick::JumpButtonClickListener);
    d.sequence("OnJumpAnimEnd", &joystick::OnJumpAnimEnd);
}

void joystick::start() {
    joyTrans = &gameObject();
    joystickOrigionalpos = transform().position();
    // A character without a controller leaves the fields empty; the first move stops.
    controller1 = player[state::joystick::a]->getComponent<CharacterController>();
    // Both fields name the same component: movement goes through controller, the jump shifts the
    // centre through controller1.
    controller = controller1;
    const std::string idle(clips::idle), walk(clips::walk), runClip(clips::run), jump(clips::Jump);
    AnimationClipsIdle.assign({idle, idle, idle, idle});
    // Indexed by runWalkAnim(): moveJoyStick() asks for 0 to walk, 1 to run and 2 to back up.
    AnimationClipsWalk.assign({walk, runClip, walk, jump});
}

void joystick::update() {
    runingsound->setActive(state::joystick::isJoyStickTouched && !state::joystick::joyR);
}

// Leaves touchToWatch alone; a caller that wants it cleared does so itself.
void joystick::release() {
    state::joystick::isJoyStickTouched = false;
    joyTrans->transform().setPosition(joystickOrigionalpos);
    runIdleAnim();
}

void joystick::fixedUpdate() {
    const Input& in = input(*this);
    bool& held = state::joystick::isJoyStickTouched;
    if (in.touchCount() > 0 && !held) {
        if (const Image* knob = gameObject().getComponent<Image>()) {
            const int i = knob::firstTouchOn(*knob, in);
            if (i >= 0) {
                held = true;
                // This is a position in the touch list, not a finger id, so it can fall out of
                // range when another finger lifts; the range check below covers that.
                touchToWatch = i;
            }
        }
    } else if (in.touchCount() == 0 && held) {
        touchToWatch = -1;
        release();
        debugLog(logLines::JoystickTouch);
    }
    if (!held || in.touchCount() == 0) return;
    if (touchToWatch < 0 || touchToWatch >= in.touchCount()) {
        // The holding finger's index is gone: released as by that finger.
        touchToWatch = -1;
        // For example, a knob held by index 1 is let go once a single touch remains.
        release();
        return;
    }
    if (in.touch(0).position.x < static_cast<float>(in.screenWidth())) {
        joyTrans->transform().setPosition(moveJoyStick());
        moveHorseWithRotation();
    } else {
        release();
    }
}

glm::vec3 joystick::moveJoyStick() {
    const Input& in = input(*this);
    const knob::Step s =
        knob::place(gameObject(), in.touch(touchToWatch).position, joystickOrigionalpos, maxJoyDelta);
    joyDelta = s.joyDelta;
    distanceSpeed = s.distance;
    // The row is decided from where the knob stood before this placement.
    const bool low = static_cast<double>(knob::layoutHeight(*joyTrans, joystickOrigionalpos)) < kLowBelow;
    isMovingBackWard = low && state::joystick::isJoyStickTouched;

    const double d = distanceSpeed;
    // The run toggle is not cleared here: with it on, d = 0.02 backs up at -0.5, and pushing out
    // to 0.05 without the knob low goes straight back to speed 3.
    if (d < kCentreBelow || isMovingBackWard) {
        speed = kBackSpeed;
        runWalkAnim(2);
    } else if (d >= kWalkFrom && d <= kWalkTo && !isrunning) {
        speed = kWalkSpeed;
        runWalkAnim(0);
    } else if (isrunning) {
        speed = kFastRunSpeed;
        runWalkAnim(1);
        // Repeated in every running step. The active effect is also what run() looks at to decide
        // whether a press ends the run.
        fastruuning->setActive(true);
        fastruuning->require<AudioSource>().setEnabled(true);
        state::joystick::BlurEffectON = true;
    } else if (d > kWalkTo) {
        // Reached only with the run off. For d = 0.035 no row matches, and speed keeps its earlier
        // value.
        speed = kWalkSpeed;
        runWalkAnim(1);
    }
    return s.position;
}

void joystick::moveHorseWithRotation() {
    GameObject& character = *player[state::joystick::a];
    // Speed scales the distance but not the turn, so backing up does not reverse the steering.
    // With dx 0.05 the turn is 1.5 degrees a step; at playerSpeed 1.5 and speed 3 a 0.02 s step
    // covers 0.09 m.
    knob::turnAndMove(character, *controller, joyDelta.z * kTurnDegreesPerOffset,
                      deltaTime() * playerSpeed * speed);
}

void joystick::runWalkAnim(int animIndexX) {
    if (state::joystick::joyR) return;
    Animation& anim = player1->require<Animation>();
    if (animIndexX == 1) anim.setSpeed(clips::run, 1);
    anim.play(AnimationClipsWalk[animIndexX]);
}

void joystick::runIdleAnim() {
    if (state::joystick::joyR) return;
    // While a special move runs, the early return above also keeps animIndex from advancing.
    player1->require<Animation>().play(AnimationClipsIdle[animIndex]);
    // Entries 1, 2, 3, 1, ...
    animIndex = animIndex >= 3 ? 1 : animIndex + 1;
}

void joystick::run() {
    // The effect, not isrunning, decides. It comes on in the running row of moveJoyStick(), so a
    // second press before the knob has been pushed out leaves the run on.
    if (fastruuning->activeInHierarchy())
        runup();
    else
        isrunning = true;
}

// Serves both its own button and a second press of run(). Speed is left as it is, and the next
// held step picks a row without the run.
void joystick::runup() {
    fastruuning->require<AudioSource>().setEnabled(false);
    fastruuning->setActive(false);
    state::joystick::BlurEffectON = false;
    isrunning = false;
}

void joystick::JumpButtonClickListener() {
    // Lasts only until a row of moveJoyStick() next chooses a speed.
    speed = kJumpSpeed;
    controller1->setCenter(kJumpCentre);
    Animation& anim = player1->require<Animation>();
    // Stopping first makes a press during a jump start the clip over, as play() lets a clip that
    // is already playing go on.
    anim.stop();
    anim.play(clips::Jump);
    startSequence(&joystick::OnJumpAnimEnd);
}

Sequence joystick::OnJumpAnimEnd() {
    // The raised centre is held for the clip's length, then drops from y = 2 back to 1.
    co_await wait(player1->require<Animation>().clipLength(clips::Jump));
    controller1->setCenter(kStandCentre);
    co_await nextFrame();
}

TRI_REGISTER(joystick)

}  // namespace tri::game
