/*
 * Turns a touch on the knob image into steering and animation of the player. update first claims
 * or drops a touch; while one is held, moveJoyStick works out the knob's place and sets joyDelta,
 * speed and the pose, and moveHorseWithRotation then uses those values in the same frame. The run
 * handlers only flip isrunning, which the next moveJoyStick reads. release returns the knob and
 * the idle pose to what start recorded.
 */
#include "control/PlayerJoyStick.h"

#include "control/Knob.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

void PlayerJoyStick::describe(Describe<PlayerJoyStick>& d) {
    d.field("player", &PlayerJoyStick::player);
    d.field("panthar", &PlayerJoyStick::panthar);
    d.field("gun", &PlayerJoyStick::gun);
    d.field("emptygamobj", &PlayerJoyStick::emptygamobj);
    d.field("gunstartposition", &PlayerJoyStick::gunstartposition);
    d.field("controller", &PlayerJoyStick::controller);
    d.field("speed", &PlayerJoyStick::speed);
    d.field("playerSpeed", &PlayerJoyStick::playerSpeed);
    d.field("maxJoyDelta", &PlayerJoyStick::maxJoyDelta);
    d.field("joystickOrigionalpos", &PlayerJoyStick::joystickOrigionalpos);
    d.field("joyTrans", &PlayerJoyStick::joyTrans);
    d.field("joyDelta", &PlayerJoyStick::joyDelta);
    d.field("distanceSpeed", &PlayerJoyStick::distanceSpeed);
    d.field("isMovingBackWard", &PlayerJoyStick::isMovingBackWard);
    d.field("isJoyStickTouched", &PlayerJoyStick::isJoyStickTouched);
    d.field("touchToWatch", &PlayerJoyStick::touchToWatch);
    d.field("isrunning", &PlayerJoyStick::isrunning);
    d.handler("runactive", &PlayerJoyStick::runactive);
    d.handler("runUpactive", &PlayerJoyStick::runUpactive);
    d.handler("runFalseCheck", &PlayerJoyStick::runFalseCheck);
}

void PlayerJoyStick::start() {
    // The gun's and knob's rest positions must be recorded before any touch moves them, since
    // release and the idle pose return to these values.
    gunstartposition = gun->transform().localPosition();
    joyTrans = &gameObject();
    joystickOrigionalpos = transform().position();
    controller = player->getComponent<CharacterController>();
}

void PlayerJoyStick::release() {
    isJoyStickTouched = false;
    joyTrans->transform().setPosition(joystickOrigionalpos);
    runIdleAnim();
}

void PlayerJoyStick::update() {
    const Input& in = input(*this);
    // The hit test runs only while no touch is held, so a finger that started on the knob can
    // slide off the image and go on steering.
    if (in.touchCount() > 0 && !isJoyStickTouched) {
        if (const Image* knob = gameObject().getComponent<Image>()) {
            const int i = knob::firstTouchOn(*knob, in);
            if (i >= 0) {
                isJoyStickTouched = true;
                touchToWatch = i;
            }
        }
    } else if (in.touchCount() == 0 && isJoyStickTouched) {
        touchToWatch = -1;
        release();
    }
    if (!isJoyStickTouched || in.touchCount() == 0) return;
    // The watched index can outlive its touch: with index 1 watched and one touch left, 1 >= 1
    // holds, so the knob is released instead of reading past the last touch.
    if (touchToWatch < 0 || touchToWatch >= in.touchCount()) {
        touchToWatch = -1;
        release();
        return;
    }
    if (in.touch(0).position.x < static_cast<float>(in.screenWidth())) {
        // moveJoyStick must come first, as it sets the joyDelta and speed that the turn and move
        // below read.
        joyTrans->transform().setPosition(moveJoyStick());
        moveHorseWithRotation();
    } else {
        release();
    }
}

glm::vec3 PlayerJoyStick::moveJoyStick() {
    const Input& in = input(*this);
    const knob::Step s =
        knob::place(gameObject(), in.touch(touchToWatch).position, joystickOrigionalpos, maxJoyDelta);
    joyDelta = s.joyDelta;
    distanceSpeed = s.distance;
    // Reads where the knob stands now, which is its previous placement, because the caller applies
    // the new position only after this method returns.
    const bool low = knob::layoutHeight(*joyTrans, joystickOrigionalpos) < kLowBelow;
    isMovingBackWard = low;

    const double d = distanceSpeed;
    // Combinations not listed, such as running while low, leave speed and animation as they were.
    if (d < kWalkFrom && low && !isrunning) {
        speed = kBackSpeed;
        runWalkAnim(0);
    } else if (d >= kWalkFrom && !low && !isrunning) {
        speed = kWalkSpeed;
        runWalkAnim(1);
    } else if (isrunning && !low) {
        speed = kRunSpeed;
        runWalkAnim(2);
    }
    return s.position;
}

void PlayerJoyStick::moveHorseWithRotation() {
    // joyDelta.z is the clamped sideways offset, so a knob pulled straight up or down gives no
    // turn. The distance moved depends on speed, not on how far the knob is pulled.
    knob::turnAndMove(*player, *controller, joyDelta.z * speed * kTurnDegreesPerOffset,
                      deltaTime() * playerSpeed * speed);
}

void stance::idle(Ref<GameObject>& gun, const glm::vec3& gunStart, Ref<GameObject>& model) {
    gun->transform().setLocalPosition(gunStart);
    gun->transform().setLocalEulerAngles(kGunIdleAngles);
    model->require<Animation>().play(clips::shootidle);
}

void stance::walk(int animIndexX, bool running, Ref<GameObject>& gun, Ref<GameObject>& walkPose,
                  Ref<GameObject>& model) {
    // Indices 0 and 1 share one gun pose and clip; index 2 changes only the clip and leaves the
    // gun where the last pose put it.
    if (animIndexX == 0 || animIndexX == 1) {
        gun->transform().setLocalPosition(walkPose->transform().localPosition());
        gun->transform().setLocalEulerAngles(kGunWalkAngles);
        model->require<Animation>().play(clips::shootwalk);
    } else if (animIndexX == 2 && running) {
        model->require<Animation>().play(clips::run);
    }
}

void PlayerJoyStick::runIdleAnim() { stance::idle(gun, gunstartposition, panthar); }

void PlayerJoyStick::runWalkAnim(int animIndexX) { stance::walk(animIndexX, isrunning, gun, emptygamobj, panthar); }

void PlayerJoyStick::runactive(Ref<GameObject>) { isrunning = true; }
void PlayerJoyStick::runUpactive(Ref<GameObject>) { isrunning = false; }
void PlayerJoyStick::runFalseCheck() { isrunning = false; }

TRI_REGISTER(PlayerJoyStick)

}  // namespace tri::game
