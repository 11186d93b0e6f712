#pragma once
// Small helpers shared by the physics world's source files (not for scripts or
// other modules: PhysicsWorld.h is the entry point).
//
// The world's implementation is one file per concept:
//   PhysicsWorld.cpp         the world's lifetime and the step (flush, Bullet, write-back)
//   PhysicsRegistration.cpp  components joining and leaving; per-object slots
//   PhysicsHosts.cpp         Bullet objects for colliders and bodies, shared shapes
//   PhysicsContacts.cpp      contact pairs, trigger and collision notifications
//   PhysicsParticles.cpp     particle sweeps and hits
//   PhysicsQueries.cpp       overlap, ray and character sweep queries
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"

namespace tri::physics_internal {

// "BoxCollider on 'Level/Crate'": how a diagnostic names a component.
inline std::string where(const Component& c) { return c.typeName() + " on '" + c.gameObject().path() + "'"; }

inline bool isScriptLive(const Component& c) { return c.type().isScript && !c.destroyed() && c.isActiveAndEnabled(); }

inline bool isAncestorOrSelf(const GameObject* ancestor, const GameObject* o) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Calls fn for every live script on `o`, by index: a hook may add components.
template <class F>
void forEachLiveScript(GameObject& o, F&& fn) {
    const auto& comps = o.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (isScriptLive(*c)) fn(static_cast<Script&>(*c));
    }
}

// The enabled body on `o` itself, or nullptr.
inline Rigidbody* liveBodyOn(const GameObject& o) {
    for (Rigidbody* rb : o.getComponents<Rigidbody>())
        if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

inline btTransform characterPose(const CharacterController& cc, const btTransform& frame) {
    // The capsule stays upright whatever the object's rotation.
    const glm::vec3 scale = glm::abs(cc.gameObject().transform().lossyScale());
    const btVector3 centre = frame * toBt(scale * cc.center());
    return btTransform(btQuaternion::getIdentity(), centre);
}

}  // namespace tri::physics_internal
