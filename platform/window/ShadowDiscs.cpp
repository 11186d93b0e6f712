#include "platform/window/ShadowDiscs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/VehicleController.h"
#include "platform/render/Renderer.h"

namespace tri::window {
namespace {

constexpr float kLift = 0.03f;          // above the ground, against depth fighting
constexpr float kMinRadius = 0.3f;
constexpr float kMaxRadius = 4.0f;
constexpr float kRadiusOfExtent = 0.55f;  // of the body's larger horizontal extent
constexpr float kFadeHeight = 6.0f;     // metres above the ground where the disc is gone
constexpr float kRayStart = 0.5f;       // the ray starts this far above the body's bottom

struct Box {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{-std::numeric_limits<float>::max()};
    bool empty() const { return min.x > max.x; }
    void add(const Box& b) {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
};

// Half extents of each unit shape in its own frame (Shapes.h).
glm::vec3 halfExtents(MeshShape s) {
    switch (s) {
    case MeshShape::Capsule:
    case MeshShape::Cylinder: return {0.5f, 1.0f, 0.5f};
    case MeshShape::Plane: return {5.0f, 0.0f, 5.0f};
    case MeshShape::Quad: return {0.5f, 0.5f, 0.0f};
    default: return {0.5f, 0.5f, 0.5f};
    }
}

Box worldBox(const MeshRenderer& r) {
    const glm::mat4 m = r.gameObject().transform().localToWorld();
    const glm::vec3 h = halfExtents(r.shape);
    const glm::vec3 c(m[3]);
    glm::vec3 e(0);
    for (int axis = 0; axis < 3; ++axis) e += glm::abs(glm::vec3(m[axis])) * h[axis];
    return {c - e, c + e};
}

// A still mesh that may be ground: its box, for a quick miss, and its frames.
struct GroundMesh {
    Box box;
    glm::mat4 toWorld, toLocal;
    glm::vec3 half;
};

GroundMesh groundMesh(const MeshRenderer& r) {
    const glm::mat4 m = r.gameObject().transform().localToWorld();
    // Planes and quads get a sliver of thickness, so a ray meets them.
    return {worldBox(r), m, glm::inverse(m), glm::max(halfExtents(r.shape), glm::vec3(1e-3f))};
}

// The downward ray from (x, top, z) against the mesh's oriented box: the
// height where it enters the box. A ray starting inside (the body is in a
// building's box) does not count.
bool topAt(const GroundMesh& g, float x, float z, float top, float& height) {
    if (x < g.box.min.x || x > g.box.max.x || z < g.box.min.z || z > g.box.max.z || g.box.min.y > top) return false;
    const glm::vec3 o(g.toLocal * glm::vec4(x, top, z, 1));
    const glm::vec3 d(g.toLocal * glm::vec4(0, -1, 0, 0));
    float tNear = -std::numeric_limits<float>::max(), tFar = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-9f) {
            if (o[a] < -g.half[a] || o[a] > g.half[a]) return false;
            continue;
        }
        float t0 = (-g.half[a] - o[a]) / d[a], t1 = (g.half[a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
    }
    if (tNear > tFar || tNear < 0) return false;
    height = glm::vec3(g.toWorld * glm::vec4(o + d * tNear, 1)).y;
    return true;
}

bool within(const GameObject* o, const std::set<const GameObject*>& roots) {
    for (; o; o = o->parent())
        if (roots.count(o)) return true;
    return false;
}

}  // namespace

std::vector<ShadowDisc> findShadowDiscs(const Engine& engine) {
    std::set<const GameObject*> bodies;
    for (const CharacterController* c : engine.findAll<CharacterController>())
        if (c->gameObject().activeInHierarchy()) bodies.insert(&c->gameObject());
    for (const VehicleController* v : engine.findAll<VehicleController>())
        if (v->gameObject().activeInHierarchy()) bodies.insert(&v->gameObject());
    for (const Rigidbody* b : engine.findAll<Rigidbody>())
        if (!b->isKinematic() && b->gameObject().activeInHierarchy()) bodies.insert(&b->gameObject());
    if (bodies.empty()) return {};
    // A body inside another body (a wheel's rigid body on a car) shares its disc.
    for (auto it = bodies.begin(); it != bodies.end();)
        it = (*it)->parent() && within((*it)->parent(), bodies) ? bodies.erase(it) : std::next(it);

    std::vector<GroundMesh> ground;
    std::vector<std::pair<const GameObject*, Box>> extents;
    for (const GameObject* b : bodies) extents.push_back({b, Box{}});
    for (const MeshRenderer* r : engine.findAll<MeshRenderer>()) {
        if (!r->visible()) continue;
        const GameObject* owner = nullptr;
        for (const GameObject* o = &r->gameObject(); o && !owner; o = o->parent())
            if (bodies.count(o)) owner = o;
        if (!owner) {
            ground.push_back(groundMesh(*r));
            continue;
        }
        for (auto& [body, box] : extents)
            if (body == owner) box.add(worldBox(*r));
    }

    std::vector<ShadowDisc> discs;
    for (const auto& [body, box] : extents) {
        glm::vec3 p = body->transform().position();
        float bottom = p.y, radius = kMinRadius;
        if (!box.empty()) {
            p.x = (box.min.x + box.max.x) / 2;
            p.z = (box.min.z + box.max.z) / 2;
            bottom = box.min.y;
            radius = kRadiusOfExtent * std::max(box.max.x - box.min.x, box.max.z - box.min.z);
        } else if (const auto* c = body->getComponent<CharacterController>()) {
            bottom = p.y - c->height() / 2;
            radius = c->radius() * 1.3f;
        }
        float best = -std::numeric_limits<float>::max();
        bool found = false;
        for (const GroundMesh& g : ground) {
            float h = 0;
            if (topAt(g, p.x, p.z, bottom + kRayStart, h) && h > best) {
                best = h;
                found = true;
            }
        }
        if (!found) continue;
        const float above = std::max(0.0f, bottom - best);
        if (above >= kFadeHeight) continue;
        discs.push_back({{p.x, best + kLift, p.z}, std::clamp(radius, kMinRadius, kMaxRadius), 1 - above / kFadeHeight});
    }
    return discs;
}

}  // namespace tri::window
