/*
 * Runs a pedestrian from walking, through fighting back, to death. The first bullet swaps the
 * walking script for the aiming and shooting ones, and nothing here swaps them back. Bullets, a
 * car or a particle hit can all lead to die, and abc marks that it has happened.
 */
#include "world/People2.h"

#include "combat/NewShoot1.h"
#include "control/LookAtt.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/People.h"

namespace tri::game {

void People2::start() { counter = 0; }

void People2::onTriggerEnter(tri::Collider& other) {
    if (other.tag() == tags::Fire) {
        ++counter;
        // Bullets after death still count but must not switch the scripts back on or replace the
        // death clip.
        if (!abc) {
            gameObject().require<LookAtt>().setEnabled(true);
            gameObject().require<People>().setEnabled(false);
            gameObject().require<NewShoot1>().setEnabled(true);
            gameObject().require<tri::Animation>().play(clips::shoott);
        }
    }
    if (other.tag() == tags::car && !abc) die();
}

void People2::onParticleCollision(tri::GameObject&) {
    if (!abc) die();
}

void People2::update() {
    // At least, not exactly, ten: several bullets between two frames may carry
    // the count from nine past ten.
    if (counter >= kBulletsToDie && !abc) die();
}

void People2::die() {
    // Every caller tests abc first, so setting it here keeps the death and its removal sequence
    // from starting twice.
    abc = true;
    gameObject().require<tri::Animation>().play(clips::die);
    gameObject().require<LookAtt>().setEnabled(false);
    gameObject().require<People>().setEnabled(false);
    gameObject().require<NewShoot1>().setEnabled(false);
    // Kinematic, the body no longer answers to forces or gravity while it waits for removal.
    gameObject().require<tri::Rigidbody>().setKinematic(true);
    startSequence(&People2::Del);
}

tri::Sequence People2::Del() {
    // The object stays in the scene for this delay so the death clip has time to show.
    co_await tri::wait(kRemoveAfter);
    counter = 0;
    engine().destroy(gameObject());
}

TRI_REGISTER(People2)

}  // namespace tri::game
