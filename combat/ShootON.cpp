/*
 * Mirrors trigger entry and exit into one flag kept outside the object; colliders without the
 * Player tag leave it untouched.
 */
#include "combat/ShootON.h"

#include "core/GameState.h"
#include "core/Names.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void ShootON::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag(tags::Player)) state::EnemyShoot::chalao = true;
}

void ShootON::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag(tags::Player)) state::EnemyShoot::chalao = false;
}

TRI_REGISTER(ShootON)

}  // namespace tri::game
