#include "combat/EnemyRange.h"

#include "core/Names.h"
#include "platform/physics/Collider.h"
#include "world/AgentTraffic.h"

namespace tri::game {

void EnemyRange::onTriggerEnter(Collider& other) {
    // The fighter destroys its own body when it falls and leaves this volume
    // in the level: the hero crossing it afterwards has no one to wake.
    if (!other.gameObject().compareTag(tags::Player) || !Enemy) return;
    Enemy->gameObject().require<AgentTraffic>().setEnabled(true);
    Enemy->play(clips::run);
    Enemy->stop(clips::idle);
}

void EnemyRange::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag(tags::Player) || !Enemy) return;
    Enemy->gameObject().require<AgentTraffic>().setEnabled(false);
    Enemy->play(clips::idle);
    Enemy->stop(clips::run);
}

TRI_REGISTER(EnemyRange)

}  // namespace tri::game
