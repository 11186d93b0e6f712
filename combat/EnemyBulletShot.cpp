/*
 * Spawns one bullet and pushes it, taking position, rotation and direction from the muzzle's
 * transform, so the aim follows the muzzle, not the calling gun.
 */
#include "combat/EnemyBulletShot.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

void fireEnemyBullet(const Template& bullet, const Ref<GameObject>& muzzle, float force, const Ref<GameObject>& holder) {
    const Transform& at = muzzle->transform();
    GameObject& copy = muzzle->engine().spawn(bullet, at.position(), at.rotation());
    copy.require<Rigidbody>().addForce(force * at.forward(), ForceMode::Force);
    copy.setParent(&*holder);
}

}  // namespace tri::game
