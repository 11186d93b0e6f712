#pragma once
// Small shared types of the physics layer: layer masks as designer fields,
// force modes, ray hits and the collision record handed to scripts.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Layers.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class Collider;
class GameObject;
class Rigidbody;

// A set of layers. In a scene file it is either a number (the bit mask) or a
// list of layer names, ["Shootable", "Default"]; an unknown name is a load error
// naming the layer.
struct LayerMask {
    uint32_t value = kAllLayers;
    constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static LayerMask none() { return LayerMask{0}; }
    static LayerMask of(std::initializer_list<std::string_view> names) { return LayerMask{layerMask(names)}; }
};

template <>
struct FieldCodec<LayerMask> {
    static constexpr const char* kind = "layermask";
    static void read(LayerMask& v, const json& j, FieldContext&);
    static json write(const LayerMask& v, const FieldContext&) { return v.value; }
};

// How a force changes a rigid body's velocity (m = mass, dt = the physics step):
//   Force          Δv = F·dt/m, spread over the next step
//   Acceleration   Δv = a·dt, whatever the mass
//   Impulse        Δv = J/m, at once
//   VelocityChange Δv = the vector, at once
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
};

// What a script's onCollisionEnter receives: the other side of the contact.
struct Collision {
    Collider* other = nullptr;         // never null when delivered
    Rigidbody* rigidbody = nullptr;    // the other collider's rigid body, if any
    glm::vec3 point{0};                // a contact point, world space
    glm::vec3 normal{0};               // from the other collider towards this one
    glm::vec3 relativeVelocity{0};     // this side's velocity minus the other's

    Collider& collider() const { return *other; }
    GameObject& gameObject() const;
    const std::string& tag() const;
};

}  // namespace tri
