/*
 * Filters trigger contacts by tag, so only a bullet costs the target and part of the bar.
 */
#include "combat/ArmyEnmylife.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void ArmyEnmylife::onTriggerEnter(Collider& other) {
    GameObject& bullet = other.gameObject();
    if (!bullet.compareTag(tags::Bullet)) return;
    engine().destroy(gameObject());
    bullet.setActive(false);
    // Starts from the bar's current fill, so hits on several targets add up: 0.5, 0.4, 0.3.
    health->setFillAmount(health->fillAmount() - kHitDamage);
}

TRI_REGISTER(ArmyEnmylife)

}  // namespace tri::game
