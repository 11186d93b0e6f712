/*
 * Switches a fighter between walking and shooting as the player crosses the trigger volume. Entry
 * and exit undo each other's changes to the path follower, the clips and the guns' repeating
 * calls. The turn towards the player is ended by a sequence or by the exit, whichever comes first.
 */
#include "combat/NRange.h"

#include "combat/EnemyShoot1.h"
#include "control/LookAtt.h"
#include "core/Names.h"
#include "platform/physics/Collider.h"
#include "world/AgentTraffic.h"

namespace tri::game {

void NRange::start() {
    for (int i = 0; i < kGunCount; ++i) fire[i]->setActive(false);
}

void NRange::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player)) return;
    for (int i = 0; i < kGunCount; ++i) fire[i]->setActive(true);
    Enemy->gameObject().require<AgentTraffic>().setEnabled(false);
    Enemy->play(clips::idle);
    Enemy->stop(clips::run);
    for (int i = 0; i < kGunCount; ++i)
        fire[i]->require<EnemyShoot1>().invokeRepeating(&EnemyShoot1::Fire, kFireDelay, kFirePeriod);
    Enemy->gameObject().require<LookAtt>().setEnabled(true);
    startSequence(&NRange::tutle);
}

void NRange::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player)) return;
    Enemy->gameObject().require<AgentTraffic>().setEnabled(true);
    Enemy->play(clips::run);
    Enemy->stop(clips::idle);
    for (int i = 0; i < kGunCount; ++i) fire[i]->require<EnemyShoot1>().cancelInvoke();
    Enemy->gameObject().require<LookAtt>().setEnabled(false);
}

Sequence NRange::tutle() {
    co_await wait(kTurnSeconds);
    Enemy->gameObject().require<LookAtt>().setEnabled(false);
    // Ends every waiting run: with entries at 0 s and 0.6 s, the first run ends both at 1 s.
    stopSequence(&NRange::tutle);
}

TRI_REGISTER(NRange)

}  // namespace tri::game
