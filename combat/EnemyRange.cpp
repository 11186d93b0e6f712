#include "combat/EnemyRange.h"

#include "combat/NamedScript.h"
#include "core/Names.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void EnemyRange::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player)) return;
    enableNamed(Enemy->gameObject(), scriptNames::AgentTraffic, true);
    Enemy->play(clips::run);
    Enemy->stop(clips::idle);
}

void EnemyRange::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player)) return;
    enableNamed(Enemy->gameObject(), scriptNames::AgentTraffic, false);
    Enemy->play(clips::idle);
    Enemy->stop(clips::run);
}

TRI_REGISTER(EnemyRange)

}  // namespace tri::game
