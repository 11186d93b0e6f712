/*
 * Steers a character and its gun stance from a knob dragged by a finger on phones and by the mouse
 * elsewhere. Each frame update() settles whether the knob is held, through a flag kept in the
 * shared game state, then either places the knob and moves the character or lets go.
 * moveJoyStick() must run before moveHorseWithRotation(), because it leaves the turn input and
 * speed factor read there. start() has to come first, as a release returns the knob and gun to the
 * positions it records.
 */
#include "control/PlayerJoyStickMouse1.h"

#include "control/Knob.h"
#include "control/PlayerJoyStick.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

void PlayerJoyStickMouse1::describe(Describe<PlayerJoyStickMouse1>& d) {
    d.field("player", &PlayerJoyStickMouse1::player);
    d.field("panthar", &PlayerJoyStickMouse1::panthar);
    d.field("gun", &PlayerJoyStickMouse1::gun);
    d.field("emptygamobj", &PlayerJoyStickMouse1::emptygamobj);
    d.field("gunstartposition", &PlayerJoyStickMouse1::gunstartposition);
    d.field("controller", &PlayerJoyStickMouse1::controller);
    d.field("speed", &PlayerJoyStickMouse1::speed);
    d.field("playerSpeed", &PlayerJoyStickMouse1::playerSpeed);
    d.field("maxJoyDelta", &PlayerJoyStickMouse1::maxJoyDelta);
    d.field("joystickOrigionalpos", &PlayerJoyStickMouse1::joystickOrigionalpos);
    d.field("joyTrans", &PlayerJoyStickMouse1::joyTrans);
    d.field("joyDelta", &PlayerJoyStickMouse1::joyDelta);
    d.field("distanceSpeed", &PlayerJoyStickMouse1::distanceSpeed);
    d.field("isMovingBackWard", &PlayerJoyStickMouse1::isMovingBackWard);
    d.field("isrunning", &PlayerJoyStickMouse1::isrunning);
    d.field("TouchPosition", &PlayerJoyStickMouse1::TouchPosition);
    d.field("fingerId", &PlayerJoyStickMouse1::fingerId);
    d.handler("runactive", &PlayerJoyStickMouse1::runactive);
    d.handler("runUpactive", &PlayerJoyStickMouse1::runUpactive);
}

void PlayerJoyStickMouse1::start() {
    // Read before a stance moves the gun, since the idle stance puts it back here.
    gunstartposition = gun->transform().localPosition();
    joyTrans = &gameObject();
    joystickOrigionalpos = transform().position();
    controller = player->getComponent<CharacterController>();
    isrunning = false;
}

glm::vec2 PlayerJoyStickMouse1::pointer() const {
    const Input& in = input(*this);
    return in.isPhone() ? glm::vec2(TouchPosition) : in.mousePosition();
}

void PlayerJoyStickMouse1::release() {
    state::PlayerJoyStickMouse1::isJoyStickTouched = false;
    joyTrans->transform().setPosition(joystickOrigionalpos);
    runIdleAnim();
}

void PlayerJoyStickMouse1::update() {
    const Input& in = input(*this);
    if (in.keyDown(Key::Z)) isrunning = true;
    if (in.keyUp(Key::Z)) isrunning = false;

    // A reference, so the test after the capture code sees what release() writes to the flag.
    bool& held = state::PlayerJoyStickMouse1::isJoyStickTouched;
    const Image* knob = gameObject().getComponent<Image>();
    if (in.isPhone()) {
        held = false;
        for (int i = 0; i < in.touchCount(); ++i) {
            const Touch& t = in.touch(i);
            if (knob && knob->hitTest(t.position) && !held) {
                TouchPosition = glm::vec3(t.position, 0);
                held = true;
                fingerId = t.fingerId;
            }
            // The remembered id lets a lift count even when the finger ends off the image. A touch
            // first caught in its ending frame is captured and released in the same pass.
            if (t.phase == TouchPhase::Ended && t.fingerId == fingerId) {
                fingerId = -1;
                release();
            }
        }
    } else if (in.mouseButtonDown(0) && knob && knob->hitTest(in.mousePosition())) {
        held = true;
    } else if (in.mouseButtonUp(0)) {
        release();
    }

    if (!held) return;
    if (pointer().x < static_cast<float>(in.screenWidth())) {
        joyTrans->transform().setPosition(moveJoyStick());
        moveHorseWithRotation();
    } else {
        release();
    }
}

glm::vec3 PlayerJoyStickMouse1::moveJoyStick() {
    const knob::Step s = knob::place(gameObject(), pointer(), joystickOrigionalpos, maxJoyDelta);
    joyDelta = s.joyDelta;
    distanceSpeed = s.distance;
    const bool low = knob::layoutHeight(*joyTrans, joystickOrigionalpos) < kLowBelow;
    isMovingBackWard = low;

    const double d = distanceSpeed;
    // The float distance is widened to double here: 0.04f is just under 0.04 and lands in this
    // row, while 0.07f is just over 0.07 and misses the walking row.
    if (d < kWalkFrom || low) {
        speed = kBackSpeed;
        // The run stays off after this, even with the knob pushed out again, until the key or
        // button sets it anew.
        isrunning = false;
        runWalkAnim(0);
    } else if (d >= kWalkFrom && d <= kWalkTo && !isrunning) {
        speed = kWalkSpeed;
    } else if (isrunning) {
        speed = kRunSpeed;
        runWalkAnim(2);
    }
    // With d at 0.08 and the run off no row has matched, so speed is still what an earlier frame
    // chose.
    return s.position;
}

void PlayerJoyStickMouse1::moveHorseWithRotation() {
    // With dx 0.05 the turn is 6 degrees a frame at speed 3 and -1 at speed -0.5. Only the
    // distance is scaled by frame time.
    knob::turnAndMove(*player, *controller, joyDelta.z * speed * kTurnDegreesPerOffset,
                      deltaTime() * playerSpeed * speed);
}

void PlayerJoyStickMouse1::runIdleAnim() { stance::idle(gun, gunstartposition, panthar); }

void PlayerJoyStickMouse1::runWalkAnim(int animIndexX) {
    stance::walk(animIndexX, isrunning, gun, emptygamobj, panthar);
}

void PlayerJoyStickMouse1::runactive() { isrunning = true; }
void PlayerJoyStickMouse1::runUpactive() { isrunning = false; }

TRI_REGISTER(PlayerJoyStickMouse1)

}  // namespace tri::game
