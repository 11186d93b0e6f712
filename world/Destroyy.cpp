/*
 * Limits an object's life through delayed destroy requests, one at start and one per collision.
 */
#include "world/Destroyy.h"

#include "platform/engine/Engine.h"

namespace tri::game {

void Destroyy::start() { engine().destroy(gameObject(), timer); }

void Destroyy::onCollisionEnter(const tri::Collision&) { engine().destroy(gameObject(), kAfterCollision); }

TRI_REGISTER(Destroyy)

}  // namespace tri::game
