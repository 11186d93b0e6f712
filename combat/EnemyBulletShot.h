#pragma once
// The shot of the enemy gun family (EnemyShoot, EnemyShoot1, NewShoot,
// NewShoot1): a copy of the bullet template at the muzzle's pose, pushed once
// by a continuous force of `force` along the muzzle's forward axis (it acts over
// the next physics step), then made a child of the "EnemyBullet" holder. The
// gun never destroys its bullets: they end on the hero or by their own lifetime.
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"

namespace tri::game {

// `holder` may be unset: the bullet flies, and the step that parents it stops.
void fireEnemyBullet(const Template& bullet, const Ref<GameObject>& muzzle, float force, const Ref<GameObject>& holder);

}  // namespace tri::game
