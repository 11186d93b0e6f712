/*
 * Turns an emptied health bar into one counted kill. Trigger hits change only the bar; update()
 * polls it every frame and, once it is empty, repeats the death steps until Complete() has waited,
 * counted and destroyed the object. The member `state` links update() to the FSM() loop, while the
 * flag and counters in the state namespace outlive this object.
 */
#include "combat/BasicAI2.h"

#include "combat/FighterHit.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace tri::game {

namespace {
void playDeath(Animation& model) {
    model.play(clips::death);
    model.stop(clips::idle);
    model.stop(clips::run);
}
}  // namespace

void BasicAI2::start() {
    EnemyHealth->setFillAmount(1);
    state::BasicAI2::deathbool = false;
}

void BasicAI2::onTriggerEnter(Collider& other) { applyFighterHit(*EnemyHealth, Enemyhealth, other.gameObject()); }

void BasicAI2::update() {
    // The exact test works because the bar clamps: a fill of 0.3 hit for 0.5 ends at 0, not -0.2.
    if (EnemyHealth->fillAmount() != 0) return;
    playDeath(gameObject().require<Animation>());
    // With NONE set, a running FSM() replays death instead of restarting run or idle over it.
    state = State::NONE;
    patrolspeed = 0;
    chasespeed = 0;
    state::BasicAI2::deathbool = true;
    // Destroyed in the first frame of death; later frames find it gone.
    if (GameObject* companion = cubee.get()) engine().destroy(*companion);
    if (runningSequences(&BasicAI2::Complete) == 0) startSequence(&BasicAI2::Complete);
}

Sequence BasicAI2::Complete() {
    co_await wait(kCountAfter);
    ++state::BasicAI2::counter;
    ++state::Genral::Enemycounter;
    state::BasicAI2::deathbool = false;
    R2->setActive(true);
    engine().destroy(gameObject());
    stopSequence(&BasicAI2::Complete);
}

Sequence BasicAI2::FSM() {
    while (alive) {
        Animation& model = gameObject().require<Animation>();
        switch (state) {
            case State::PETROL:
                break;
            case State::CHASE:
                model.play(clips::run);
                break;
            case State::IDLE:
                model.play(clips::idle);
                break;
            case State::NONE:
                playDeath(model);
                break;
        }
        // Yields once per pass; without it the loop would never hand control back while `alive` is
        // set.
        co_await nextFrame();
    }
}

Sequence BasicAI2::Fail() {
    co_await wait(kFailAfter);
    Gameover->setActive(true);
    Audio::setPaused(true);
    engine().setTimeScale(0);
}

TRI_REGISTER(BasicAI2)

}  // namespace tri::game
