/*
 * Turns a dragged on-screen knob into turning, movement and clip playback for a character. Each
 * frame update() first settles whether the knob is held; then moveJoyStick() derives the offset,
 * distance and speed that moveHorseWithRotation() reads, so the two must run in that order.
 * Letting go passes through release(), which restores the rest position captured by start().
 * Movement acts on the entry of player chosen by joystickmouse.a, while clips play on player1.
 */
#include "control/joystickmouse.h"

#include "control/Knob.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterMotor.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

void joystickmouse::describe(Describe<joystickmouse>& d) {
    d.field("player", &joystickmouse::player);
    d.field("player1", &joystickmouse::player1);
    d.field("runingsound", &joystickmouse::runingsound);
    d.field("speed", &joystickmouse::speed);
    d.field("playerSpeed", &joystickmouse::playerSpeed);
    d.field("maxJoyDelta", &joystickmouse::maxJoyDelta);
    d.field("joystickOrigionalpos", &joystickmouse::joystickOrigionalpos);
    d.field("joyTrans", &joystickmouse::joyTrans);
    d.field("joyDelta", &joystickmouse::joyDelta);
    d.field("distanceSpeed", &joystickmouse::distanceSpeed);
    d.field("isMovingBackWard", &joystickmouse::isMovingBackWard);
    d.field("isJoyStickTouched", &joystickmouse::isJoyStickTouched);
    d.field("AnimationClipsIdle", &joystickmouse::AnimationClipsIdle);
    d.field("AnimationClipsWalk", &joystickmouse::AnimationClipsWalk);
    d.field("animIndex", &joystickmouse::animIndex);
    d.field("controller", &joystickmouse::controller);
    d.field("TouchPosition", &joystickmouse::TouchPosition);
    d.field("fingerId", &joystickmouse::fingerId);
    d.handler("JumpButtonClickListener", &joystickmouse::JumpButtonClickListener);
    // The sequence gets its name only here; JumpButtonClickListener() starts it by member pointer.
    d.sequence("OnJumpAnimEnd", &joystickmouse::OnJumpAnimEnd);
}

void joystickmouse::start() {
    joyTrans = &gameObject();
    // Must be taken before any drag, because knob placement and release() both rely on this rest
    // position.
    joystickOrigionalpos = transform().position();
    controller = player[state::joystickmouse::a]->getComponent<CharacterController>();
    const std::string idle(clips::idle), walk(clips::walk), runClip(clips::run);
    AnimationClipsIdle.assign({idle, idle, idle, idle});
    AnimationClipsWalk.assign({walk, walk, walk, runClip});
}

glm::vec2 joystickmouse::pointer() const {
    const Input& in = input(*this);
    // On phones this is the last touch that hit the knob, as stored by update(), not a live
    // reading.
    return in.isPhone() ? glm::vec2(TouchPosition) : in.mousePosition();
}

void joystickmouse::release() {
    isJoyStickTouched = false;
    joyTrans->transform().setPosition(joystickOrigionalpos);
    runIdleAnim();
}

void joystickmouse::update() {
    const Input& in = input(*this);
    const Image* knob = gameObject().getComponent<Image>();
    if (in.isPhone()) {
        isJoyStickTouched = false;
        for (int i = 0; i < in.touchCount(); ++i) {
            const Touch& t = in.touch(i);
            // The held test makes the lowest-index hit win, but once release() has run below, a
            // later touch in the same frame can capture the knob again.
            if (knob && knob->hitTest(t.position) && !isJoyStickTouched) {
                TouchPosition = glm::vec3(t.position, 0);
                isJoyStickTouched = true;
                fingerId = t.fingerId;
            }
            if (t.phase == TouchPhase::Ended && t.fingerId == fingerId) {
                fingerId = -1;
                release();
                debugLog(logLines::JoystickTouch);
            }
        }
    } else if (in.mouseButtonDown(0) && knob && knob->hitTest(in.mousePosition())) {
        // Unlike on the phone path, the flag persists between frames, so a drag continues after
        // the cursor leaves the image.
        isJoyStickTouched = true;
    } else if (in.mouseButtonUp(0)) {
        release();
        runingsound->setActive(false);
    }

    if (!isJoyStickTouched) return;
    if (pointer().x < static_cast<float>(in.screenWidth())) {
        joyTrans->transform().setPosition(moveJoyStick());
        moveHorseWithRotation();
    } else {
        release();
    }
}

glm::vec3 joystickmouse::moveJoyStick() {
    const knob::Step s = knob::place(gameObject(), pointer(), joystickOrigionalpos, maxJoyDelta);
    joyDelta = s.joyDelta;
    distanceSpeed = s.distance;
    isMovingBackWard = static_cast<double>(knob::layoutHeight(*joyTrans, joystickOrigionalpos)) < kLowBelow;

    // Compared as double: a distance of 0.03f is about 0.0299999993 and still counts as central,
    // while 0.07f lies slightly above 0.07 and misses the footstep band.
    const double d = distanceSpeed;
    if (d < kCentreBelow || isMovingBackWard) {
        speed = kBackSpeed;
    } else {
        speed = kWalkSpeed;
        if (d >= kWalkFrom && d <= kWalkTo) runingsound->setActive(true);
    }
    runWalkAnim(1);
    return s.position;
}

void joystickmouse::moveHorseWithRotation() {
    GameObject& character = *player[state::joystickmouse::a];
    // The turn is applied per frame and only the move is scaled by time: at 0.02 s with
    // playerSpeed 10.5, speed 1 gives 0.21 and speed -0.5 gives -0.105.
    knob::turnAndMove(character, *controller, joyDelta.z * kTurnDegreesPerOffset,
                      deltaTime() * playerSpeed * speed);
}

void joystickmouse::runWalkAnim(int animIndexX) {
    if (animIndexX != 1 || state::joystickmouse::joyR) return;
    player1->require<Animation>().play(AnimationClipsWalk[1]);
}

void joystickmouse::runIdleAnim() {
    if (state::joystickmouse::joyR) return;
    player1->require<Animation>().play(AnimationClipsIdle[animIndex]);
    // From its default of 1 the index cycles 1, 2, 3, 1, within the four clips start() assigns. A
    // release during a special move returns earlier and does not advance it.
    animIndex = animIndex >= 3 ? 1 : animIndex + 1;
}

void joystickmouse::JumpButtonClickListener() {
    Animation& anim = player1->require<Animation>();
    anim.stop();
    anim.play(clips::Jump);
    startSequence(&joystickmouse::OnJumpAnimEnd);
}

Sequence joystickmouse::OnJumpAnimEnd() {
    // The delay comes from the clip's length, not from playback, so stopping the clip early does
    // not shorten it.
    co_await wait(player1->require<Animation>().clipLength(clips::Jump));
    // A character without a motor has no jump input to clear.
    CharacterMotor* motor = player[state::joystickmouse::a]->getComponent<CharacterMotor>();
    if (!motor) co_return;
    motor->inputJump = false;
    co_await nextFrame();
}

TRI_REGISTER(joystickmouse)

}  // namespace tri::game
