#include "combat/NRange.h"

#include "combat/EnemyShoot1.h"
#include "combat/NamedScript.h"
#include "core/Names.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void NRange::start() {
    for (int i = 0; i < kGunCount; ++i) fire[i]->setActive(false);
}

void NRange::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player)) return;
    for (int i = 0; i < kGunCount; ++i) fire[i]->setActive(true);
    enableNamed(Enemy->gameObject(), scriptNames::AgentTraffic, false);
    Enemy->play(clips::idle);
    Enemy->stop(clips::run);
    for (int i = 0; i < kGunCount; ++i)
        fire[i]->require<EnemyShoot1>().invokeRepeating(&EnemyShoot1::Fire, kFireDelay, kFirePeriod);
    enableNamed(Enemy->gameObject(), scriptNames::LookAtt, true);
    startSequence(&NRange::tutle);
}

void NRange::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player)) return;
    enableNamed(Enemy->gameObject(), scriptNames::AgentTraffic, true);
    Enemy->play(clips::run);
    Enemy->stop(clips::idle);
    for (int i = 0; i < kGunCount; ++i) fire[i]->require<EnemyShoot1>().cancelInvoke();
    enableNamed(Enemy->gameObject(), scriptNames::LookAtt, false);
}

Sequence NRange::tutle() {
    co_await wait(kTurnSeconds);
    enableNamed(Enemy->gameObject(), scriptNames::LookAtt, false);
    stopSequence(&NRange::tutle);
}

TRI_REGISTER(NRange)

}  // namespace tri::game
