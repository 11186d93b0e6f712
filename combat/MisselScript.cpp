/*
 * Moves the missile until a collision sets the stop flag, which update reads, and leaves the
 * delayed removal to a sequence.
 */
#include "combat/MisselScript.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Renderer.h"

namespace tri::game {

void MisselScript::update() {
    if (!stop) transform().translate(glm::vec3(0, 0, speed * deltaTime()), Space::Self);
}

void MisselScript::onCollisionEnter(const Collision& c) {
    stop = true;
    missleparticle->setActive(false);
    if (c.gameObject().compareTag(tags::enemy)) return;
    explosion->setActive(true);
    startSequence(&MisselScript::disabledd);
}

Sequence MisselScript::disabledd() {
    // Only the mesh is hidden at this point; the object has to stay until the wait below is over.
    gameObject().require<MeshRenderer>().setEnabled(false);
    co_await wait(kRemoveAfter);
    engine().destroy(gameObject());
}

TRI_REGISTER(MisselScript)

}  // namespace tri::game
