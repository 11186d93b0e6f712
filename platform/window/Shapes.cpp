/*
 * Builds each solid as a flat, unindexed triangle list in which every three vertices make one
 * triangle and shared corners are repeated. Flat faces go through addQuad. Round ones are first
 * described as rings from bottom to top, which lathe joins into a wall. Every call computes a
 * fresh list and no state is kept. Corner order is not uniform between shapes, so the normal alone
 * tells which way a face looks.
 */
#include "platform/window/Shapes.h"

#include <cmath>

namespace tri::window {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSlices = 24;  // around the y axis
// An even count puts a ring on the sphere's equator: at i = 6 the latitude is 0 and the radius the
// full 0.5.
constexpr int kStacks = 12;  // pole to pole of a sphere

void addQuad(std::vector<MeshVertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    // Splits along the diagonal a-c, so the corners must be given in order around the edge.
    for (glm::vec3 p : {a, b, c, a, c, d}) out.push_back({p, n});
}

std::vector<MeshVertex> cube() {
    std::vector<MeshVertex> v;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 n(0), u(0), w(0);
            n[axis] = side;
            // The two other axes, found by wrapping round: for axis 1 (y), u runs along z and w
            // along x.
            u[(axis + 1) % 3] = h;
            w[(axis + 2) % 3] = h;
            const glm::vec3 c = n * h;
            addQuad(v, c - u - w, c + u - w, c + u + w, c - u + w, n);
        }
    return v;
}

// A ring of the lathe: radius and height at a latitude, and the normal's tilt.
struct Ring {
    float radius, y, normalY;
};

// Sweeps a profile (list of rings, bottom to top) around the y axis.
void lathe(std::vector<MeshVertex>& out, const std::vector<Ring>& rings) {
    // Each pair of neighbouring rings makes one band, so fewer than two rings add nothing. The
    // ends stay open.
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < kSlices; ++s) {
            const float a0 = 2 * kPi * static_cast<float>(s) / kSlices;
            const float a1 = 2 * kPi * static_cast<float>(s + 1) / kSlices;
            auto vert = [](const Ring& g, float a) {
                const glm::vec3 dir(std::cos(a), 0, std::sin(a));
                // Rounding can push the square of normalY just past 1 at a pole; the clamp keeps
                // the root from becoming NaN.
                const float side = std::sqrt(std::max(0.0f, 1 - g.normalY * g.normalY));
                return MeshVertex{dir * g.radius + glm::vec3(0, g.y, 0), glm::normalize(dir * side + glm::vec3(0, g.normalY, 0))};
            };
            const MeshVertex p00 = vert(rings[r], a0), p01 = vert(rings[r], a1);
            const MeshVertex p10 = vert(rings[r + 1], a0), p11 = vert(rings[r + 1], a1);
            // At a pole one ring has practically no radius, so one of the two triangles shrinks to
            // nothing.
            for (const MeshVertex& m : {p00, p10, p11, p00, p11, p01}) out.push_back(m);
        }
}

void disc(std::vector<MeshVertex>& out, float y, float radius, float facing) {
    for (int s = 0; s < kSlices; ++s) {
        const float a0 = 2 * kPi * static_cast<float>(s) / kSlices;
        const float a1 = 2 * kPi * static_cast<float>(s + 1) / kSlices;
        const glm::vec3 n(0, facing, 0);
        out.push_back({{0, y, 0}, n});
        out.push_back({{std::cos(a0) * radius, y, std::sin(a0) * radius}, n});
        out.push_back({{std::cos(a1) * radius, y, std::sin(a1) * radius}, n});
    }
}

// Half a sphere of radius 0.5 centred at height y, on the top (+1) or bottom (-1).
void hemisphere(std::vector<Ring>& rings, float y, float top) {
    const int half = kStacks / 2;
    for (int i = 0; i <= half; ++i) {
        // Bottom: from the pole up to the equator; top: from the equator up to the pole.
        const float t = top > 0 ? static_cast<float>(i) / half : static_cast<float>(i) / half - 1;
        // For the bottom half with i = 3 of 6, t is -0.5 and the latitude -45 degrees, giving a
        // radius of about 0.354.
        const float lat = t * kPi / 2;
        rings.push_back({0.5f * std::cos(lat), y + 0.5f * std::sin(lat), std::sin(lat)});
    }
}

}  // namespace

std::vector<MeshVertex> buildShape(MeshShape shape) {
    std::vector<MeshVertex> v;
    switch (shape) {
    case MeshShape::Cube:
        return cube();
    case MeshShape::Sphere: {
        std::vector<Ring> rings;
        for (int i = 0; i <= kStacks; ++i) {
            const float lat = (static_cast<float>(i) / kStacks - 0.5f) * kPi;
            rings.push_back({0.5f * std::cos(lat), 0.5f * std::sin(lat), std::sin(lat)});
        }
        lathe(v, rings);
        return v;
    }
    case MeshShape::Capsule: {
        std::vector<Ring> rings;
        hemisphere(rings, -0.5f, -1);
        // The first half ends and the second starts with an equator ring of radius 0.5, at y -0.5
        // and 0.5, so lathe's band between them is the straight wall. Swapping the calls would
        // break the bottom-to-top order.
        hemisphere(rings, 0.5f, 1);
        lathe(v, rings);
        return v;
    }
    case MeshShape::Cylinder:
        lathe(v, {{0.5f, -1, 0}, {0.5f, 1, 0}});
        // The caps have their own vertices with vertical normals, which keeps the rim a hard edge
        // in shading.
        disc(v, -1, 0.5f, -1);
        disc(v, 1, 0.5f, 1);
        return v;
    case MeshShape::Plane:
        addQuad(v, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
        return v;
    case MeshShape::Quad:
        addQuad(v, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
        return v;
    }
    // Reached only by a value outside the cases above.
    return cube();
}

}  // namespace tri::window
