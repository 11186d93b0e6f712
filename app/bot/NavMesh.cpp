/*
 * Turns a level's static colliders into a walkable mesh and answers path and line-of-walk
 * questions on it. Data flows one way: geometryOf reduces the scene to a floor rectangle and
 * obstacle boxes, build voxelises them with Recast and hands the polygons to Detour, and findPath
 * and clearLine search the result. Both searches depend on query_, which is set only at the end of
 * a successful build, so before that they answer "no path" and "not clear". NavMeshCache runs the
 * first two steps once per key and shares the mesh.
 */
#include "app/bot/NavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"

namespace tri::bot {
namespace {

constexpr float kFloorMargin = 10.0f;     // metres of floor around what the level holds
constexpr float kGroundTolerance = 0.15f;  // a collider topping out this near the feet is ground
// Limits of the fixed buffers in the searches. A route through more than 512 polygons, or with
// more than 128 corners, comes back cut short rather than failing.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 128;
// Half sizes in metres: an end point snaps to a polygon up to 4 m away along each axis.
constexpr float kSearchExtents[3] = {4.0f, 4.0f, 4.0f};

// Actors move: their colliders are no part of the map. An actor is tagged
// (the hero, enemies, the getaway car, traffic, bullets) or driven along a
// path by a script (traffic and robbers on `AgentTraffic`, props on `MoveOn`),
// whatever its tag.
bool onActor(const GameObject& o) {
    static const char* kMovers[] = {"AgentTraffic", "MoveOn", "People"};
    // The whole parent chain is checked, so a plain collider nested under a tagged or scripted
    // object is left out too. Tagging a piece of scenery therefore removes it and its children
    // from the map.
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (!p->tag().empty() && p->tag() != "Untagged") return true;
        for (auto& c : p->components())
            for (const char* m : kMovers)
                if (c->typeName() == m) return true;
    }
    return false;
}

// Triangle list in the flat layout Recast reads: three floats per vertex, three vertex indices per
// triangle. Vertices are not shared between shapes.
struct Mesh {
    std::vector<float> verts;
    std::vector<int> tris;
    int vertex(const glm::vec3& v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return static_cast<int>(verts.size() / 3 - 1);
    }
    // Counter-clockwise seen from outside (Recast's walkable faces point up).
    void quad(int a, int b, int c, int d) { tris.insert(tris.end(), {a, c, b, a, d, c}); }
};

void addBox(Mesh& m, const Obstacle& o) {
    int v[8];
    // The bits of i choose the corner's side on each axis: i = 5 (binary 101) is +x, -y, +z. The
    // face lists below rely on this numbering.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 s((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
        v[i] = m.vertex(o.centre + o.axes[0] * (s.x * o.half.x) + o.axes[1] * (s.y * o.half.y) + o.axes[2] * (s.z * o.half.z));
    }
    // Winding does not matter for the sides (rasterised as solid either way);
    // the top must face up to be walkable, which no obstacle top is reachable as.
    m.quad(v[2], v[3], v[7], v[6]);  // top
    m.quad(v[0], v[4], v[5], v[1]);  // bottom
    m.quad(v[0], v[1], v[3], v[2]);
    m.quad(v[4], v[6], v[7], v[5]);
    m.quad(v[0], v[2], v[6], v[4]);
    m.quad(v[1], v[5], v[7], v[3]);
}

glm::vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() {
    // The query refers to the mesh, so it goes first. Both calls accept null, which covers a mesh
    // never built.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Sorts each static solid collider into ground or obstacle by the height of its top, while growing
// separate x, z extents for the two groups. Ground colliders are not returned: they only size the
// flat floor. With no colliders at all, the default rectangle of NavGeometry stands.
NavGeometry NavMesh::geometryOf(const Engine& engine, float feetY) {
    NavGeometry g;
    g.floorY = feetY;
    bool haveGround = false, haveAny = false;
    glm::vec2 lo(1e30f), hi(-1e30f), glo(1e30f), ghi(-1e30f);
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (Collider* c : o.getComponents<Collider>()) {
            if (!c->enabled() || c->isTrigger() || c->attachedRigidbody() || onActor(o)) continue;
            // Boxes from their own pose and size (the world's bounds of a
            // collider are only known after its first physics step).
            Obstacle ob;
            glm::vec3 bmin, bmax;
            const Transform& t = o.transform();
            if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                ob.centre = t.transformPoint(box->center());
                ob.axes[0] = t.right();
                ob.axes[1] = t.up();
                ob.axes[2] = t.forward();
                // abs keeps the half sizes positive under a mirrored (negative) scale.
                ob.half = glm::abs(box->size() * t.lossyScale()) * 0.5f;
                // Half extents of the upright box around the turned one. With half sizes (2, 1, 1)
                // turned 45 degrees about y, the x reach is 0.71 * 2 + 0.71 * 1, about 2.1.
                const glm::vec3 reach = glm::abs(ob.axes[0]) * ob.half.x + glm::abs(ob.axes[1]) * ob.half.y + glm::abs(ob.axes[2]) * ob.half.z;
                bmin = ob.centre - reach;
                bmax = ob.centre + reach;
            } else {
                // Other shapes keep the obstacle's default world axes, which match these
                // axis-aligned bounds.
                c->bounds(bmin, bmax);
                ob.centre = (bmin + bmax) * 0.5f;
                ob.half = (bmax - bmin) * 0.5f;
            }
            // With the feet at 0, a slab topping out at 0.1 is ground and one at 0.2 is an
            // obstacle.
            if (bmax.y <= feetY + kGroundTolerance) {
                haveGround = true;
                glo = glm::min(glo, glm::vec2(bmin.x, bmin.z));
                ghi = glm::max(ghi, glm::vec2(bmax.x, bmax.z));
                continue;
            }
            g.obstacles.push_back(ob);
            haveAny = true;
            lo = glm::min(lo, glm::vec2(bmin.x, bmin.z));
            hi = glm::max(hi, glm::vec2(bmax.x, bmax.z));
        }
    });
    // Ground decides the floor when there is some. Otherwise the obstacles' extent is widened:
    // obstacles from x -20 to 20 give a floor from -30 to 30.
    if (haveGround) {
        g.floorMin = glo;
        g.floorMax = ghi;
    } else if (haveAny) {
        g.floorMin = lo - glm::vec2(kFloorMargin);
        g.floorMax = hi + glm::vec2(kFloorMargin);
    }
    return g;
}

bool NavMesh::build(const NavGeometry& g, const NavSettings& s) {
    // The old mesh goes before anything can fail, so a failed rebuild leaves ready() false instead
    // of answering for the previous level.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
    query_ = nullptr;
    mesh_ = nullptr;
    polygons_ = 0;
    // Written as a negated "greater than" so that NaN bounds are refused along with empty or
    // inverted ones.
    if (!(g.floorMax.x > g.floorMin.x && g.floorMax.y > g.floorMin.y) || !std::isfinite(g.floorY)) {
        error_ = "the level has no floor to walk on";
        return false;
    }
    Mesh m;
    const int a = m.vertex({g.floorMin.x, g.floorY, g.floorMin.y});
    const int b = m.vertex({g.floorMax.x, g.floorY, g.floorMin.y});
    const int c = m.vertex({g.floorMax.x, g.floorY, g.floorMax.y});
    const int d = m.vertex({g.floorMin.x, g.floorY, g.floorMax.y});
    m.tris.insert(m.tris.end(), {a, c, b, a, d, c});
    for (const Obstacle& o : g.obstacles) addBox(m, o);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    // Recast counts in whole cells, so each size is rounded to the cautious side: height and
    // radius up, climb down. With the defaults, 2.0 m is 10 cells, 0.4 m is 2 cells, and 0.8 m /
    // 0.3 m = 2.67 becomes 3 cells, or 0.9 m.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas in cells: an isolated patch under 64 cells, about 2.4 m by 2.4 m, is dropped, and
    // regions under 400 are merged into a neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Six is also the most vertices Detour accepts per polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.bmin[0] = g.floorMin.x;
    // Geometry outside this height band is clipped away. The metre below keeps the floor inside
    // the grid, and the room above leaves space to measure headroom.
    cfg.bmin[1] = g.floorY - 1.0f;
    cfg.bmin[2] = g.floorMin.y;
    cfg.bmax[0] = g.floorMax.x;
    cfg.bmax[1] = g.floorY + s.agentHeight + 4.0f;
    cfg.bmax[2] = g.floorMax.y;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    constexpr int kMaxGrid = 4096;  // a 1,200 m square level at 0.3 m cells
    if (cfg.width > kMaxGrid || cfg.height > kMaxGrid) {
        error_ = "the level's floor is too large for the navigation grid";
        return false;
    }

    rcContext ctx(false);
    const int nv = static_cast<int>(m.verts.size() / 3), nt = static_cast<int>(m.tris.size() / 3);
    // Must start at zero (not walkable), because the marking step writes only the triangles that
    // are flat enough.
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    // The deleters release the buffers on every early return below.
    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> hf(rcAllocHeightfield(), rcFreeHeightField);
    std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(), rcFreeCompactHeightfield);
    std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(), rcFreeContourSet);
    std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
    std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(), rcFreePolyMeshDetail);
    auto fail = [&](const char* what) {
        error_ = std::string("Recast could not ") + what;
        return false;
    };
    if (!hf || !chf || !cset || !pmesh || !dmesh) return fail("allocate its buffers");
    if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return fail("create the heightfield");
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, m.verts.data(), nv, m.tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, m.verts.data(), nv, m.tris.data(), areas.data(), nt, *hf, cfg.walkableClimb))
        return fail("rasterise the level");
    // The filters need the finished heightfield and must run before it is compacted. This one can
    // turn spans walkable, so the two that only take walkability away come after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return fail("compact the heightfield");
    // Pulls the mesh edge in by the agent's radius, so that paths can treat the hero as a point.
    // At 3 cells a side, passages narrower than about 1.8 m close. It has to precede the distance
    // field, which the regions are grown from.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode the walkable area");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("build the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("build regions");
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return fail("build contours");
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("build the polygon mesh");
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("build the detail mesh");
    // Recast can succeed with no polygons, which Detour would refuse, so this case gets its own
    // message.
    if (pmesh->npolys == 0) {
        error_ = "the level has no walkable floor left between its obstacles";
        return false;
    }
    // Detour's default filter passes only polygons with some flag set, so without this step no
    // search would find anything.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    // Detour copies what these pointers refer to into one block of its own, so the Recast buffers
    // may be freed when build returns.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in metres again, unlike the cell counts given to Recast.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        error_ = "Detour could not make the navigation mesh data";
        return false;
    }
    mesh_ = dtAllocNavMesh();
    // With this flag the mesh owns the data block once init succeeds and frees it with itself.
    if (!mesh_ || dtStatusFailed(mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        if (!mesh_) dtFree(data);
        error_ = "Detour could not load the navigation mesh";
        dtFreeNavMesh(mesh_);
        mesh_ = nullptr;
        return false;
    }
    query_ = dtAllocNavMeshQuery();
    // 2048 is the search's node pool. A search that runs out of nodes returns the best partial
    // path.
    if (!query_ || dtStatusFailed(query_->init(mesh_, 2048))) {
        dtFreeNavMeshQuery(query_);
        query_ = nullptr;
        error_ = "Detour could not start a path query";
        return false;
    }
    polygons_ = pmesh->npolys;
    error_.clear();
    return true;
}

// Works in two stages: a corridor of polygons from start to end, then the corners of the tightest
// line through that corridor.
std::vector<glm::vec3> NavMesh::findPath(const glm::vec3& from, const glm::vec3& to) const {
    if (!query_) return {};
    dtQueryFilter filter;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    // Finding no polygon in range is still a success status with a zero reference, so both are
    // tested.
    if (dtStatusFailed(query_->findNearestPoly(a, kSearchExtents, &filter, &startRef, start)) || !startRef) return {};
    if (dtStatusFailed(query_->findNearestPoly(b, kSearchExtents, &filter, &endRef, end)) || !endRef) return {};
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    if (dtStatusFailed(query_->findPath(startRef, endRef, start, end, &filter, polys, &npolys, kMaxPathPolys)) || npolys == 0) return {};
    float endOnPath[3];
    rcVcopy(endOnPath, end);
    // The corridor stopped short of the goal's polygon, so the goal is moved to the nearest point
    // of the last polygon reached.
    if (polys[npolys - 1] != endRef) query_->closestPointOnPoly(polys[npolys - 1], end, endOnPath, nullptr);
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(start, endOnPath, polys, npolys, corners, flags, refs, &n, kMaxCorners))) return {};
    std::vector<glm::vec3> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(toVec(corners + 3 * i));
    return out;
}

bool NavMesh::clearLine(const glm::vec3& from, const glm::vec3& to) const {
    if (!query_) return false;
    dtQueryFilter filter;
    dtPolyRef startRef = 0;
    float start[3];
    // The ray is judged in x and z only, so the target's height is replaced by the start's. Unlike
    // the start, the end is not snapped: a target closer to a wall than the agent's radius reads
    // as not clear.
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, from.y, to.z};
    if (dtStatusFailed(query_->findNearestPoly(a, kSearchExtents, &filter, &startRef, start)) || !startRef) return false;
    float t = 0, normal[3];
    dtPolyRef polys[kMaxPathPolys];
    int n = 0;
    if (dtStatusFailed(query_->raycast(startRef, start, b, &filter, &t, normal, polys, &n, kMaxPathPolys))) return false;
    // A smaller t is the fraction walked before a mesh edge: 0.4 means blocked 40% of the way.
    return t >= 1.0f;  // FLT_MAX when the ray reaches the end
}

// The scene and feetY count only on the first call for a key. A failed build is kept and counted
// too, and is not retried, so callers must check ready().
std::shared_ptr<NavMesh> NavMeshCache::forScene(const std::string& key, const Engine& engine, float feetY) {
    for (auto& [k, mesh] : meshes_)
        if (k == key) return mesh;
    auto mesh = std::make_shared<NavMesh>();
    mesh->build(NavMesh::geometryOf(engine, feetY));
    ++builds_;
    meshes_.emplace_back(key, mesh);
    return mesh;
}

}  // namespace tri::bot
