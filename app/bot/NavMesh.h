#pragma once
// The bot's map of where the hero can walk: a Recast navigation mesh built from
// a level's static colliders, searched with Detour.
//
// The floor is a flat plane at the hero's feet spanning the level's ground
// (the static colliders whose top is at or below the feet) and every static,
// solid collider that stands higher is an obstacle, rasterised as its oriented
// box (spheres and capsules as their bounds). Colliders that move with a body,
// triggers, and those of tagged actors (the hero, enemies) are left out: they
// move, and a path is re-planned often anyway.
//
//   NavMesh mesh;
//   if (mesh.build(NavMesh::geometryOf(engine, feet))) path = mesh.findPath(from, to);
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class dtNavMesh;
class dtNavMeshQuery;

namespace tri {
class Engine;
}

namespace tri::bot {

// An obstacle: an oriented box (centre, half sizes along its three axes).
struct Obstacle {
    glm::vec3 centre{0};
    glm::vec3 axes[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes
    glm::vec3 half{0.5f};
};

struct NavGeometry {
    float floorY = 0;
    glm::vec2 floorMin{-50}, floorMax{50};  // x, z
    std::vector<Obstacle> obstacles;
};

struct NavSettings {
    float agentRadius = 0.8f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The floor and obstacles of the engine's current scene, the floor at `feetY`.
    static NavGeometry geometryOf(const Engine& engine, float feetY);

    // Builds the mesh; false with `error()` set when Recast or Detour refuse.
    bool build(const NavGeometry& geometry, const NavSettings& settings = {});
    bool ready() const { return query_ != nullptr; }
    const std::string& error() const { return error_; }
    int polygonCount() const { return polygons_; }

    // The corners of the shortest path on the mesh from `from` to (the mesh
    // point nearest) `to`, `from` first; empty when either end is off the mesh
    // or no path joins them. A partial path ends as near `to` as the mesh goes.
    std::vector<glm::vec3> findPath(const glm::vec3& from, const glm::vec3& to) const;
    // True when a straight walk from `from` to `to` stays on the mesh.
    bool clearLine(const glm::vec3& from, const glm::vec3& to) const;

private:
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::string error_;
    int polygons_ = 0;
};

// Meshes built once per scene file and kept for the run (a level played again
// reuses its mesh).
class NavMeshCache {
public:
    // The mesh of `key` (the scene file), built from the engine's scene on first use.
    std::shared_ptr<NavMesh> forScene(const std::string& key, const Engine& engine, float feetY);
    int builds() const { return builds_; }

private:
    std::vector<std::pair<std::string, std::shared_ptr<NavMesh>>> meshes_;
    int builds_ = 0;
};

}  // namespace tri::bot
