#pragma once
// What scripts ask of the physics world: overlap and ray queries, layer masks.
//
//   for (Collider* c : Physics::overlapSphere(engine(), pos, 5, LayerMask::of({"Shootable"})))
//       if (Rigidbody* rb = c->attachedRigidbody()) rb->addExplosionForce(1000, pos, 5);
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/PhysicsTypes.h"

namespace tri {

class Engine;
class PhysicsWorld;

enum class QueryTriggers { Include, Ignore };

namespace Physics {

// The engine's physics world (a subsystem every Engine has).
PhysicsWorld& world(Engine& engine);

// Every collider that overlaps the sphere, on the layers of `mask`, each once,
// in the order the colliders entered the world. A non-finite centre or a
// negative radius gives nothing and a diagnostic.
std::vector<Collider*> overlapSphere(Engine& engine, const glm::vec3& centre, float radius,
                                     LayerMask mask = {}, QueryTriggers triggers = QueryTriggers::Include);
// The same into `out` (emptied first), for a script that asks every frame
// and keeps the list: no allocation once it has grown to its size.
void overlapSphere(Engine& engine, const glm::vec3& centre, float radius, std::vector<Collider*>& out,
                   LayerMask mask = {}, QueryTriggers triggers = QueryTriggers::Include);

// The closest collider hit by the ray from `origin` along `direction` within
// `maxDistance`, on the layers of `mask`.
std::optional<RaycastHit> raycast(Engine& engine, const glm::vec3& origin, const glm::vec3& direction,
                                  float maxDistance = 1e6f, LayerMask mask = {},
                                  QueryTriggers triggers = QueryTriggers::Ignore);

// Layer names and masks ("Shootable").
inline int nameToLayer(std::string_view name) { return layerFromName(name); }
inline LayerMask getMask(std::initializer_list<std::string_view> names) { return LayerMask::of(names); }

}  // namespace Physics
}  // namespace tri
