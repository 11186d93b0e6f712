#pragma once
// Closest points between the convex shapes the game's colliders are made of,
// in closed form: a sphere, a capsule and a box, each as Bullet holds it — a
// core (a point, a segment, a box shrunk by its margin) grown by a margin. The
// distance of two shapes is the distance of their cores less both margins,
// which is what Bullet's general convex test (GJK) and its sphere-box test
// measure; a contact exists while that distance is under the manifold's
// breaking threshold.
//
//   ShapeCore a, b;
//   if (coreOf(*shape0, pose0, a) && coreOf(*shape1, pose1, b)) {
//       const ClosestPoints cp = closestPoints(a, b);
//       if (cp.distance < threshold) ...  // touching
//   }
#include <btBulletCollisionCommon.h>

namespace tri {

struct ShapeCore {
    enum class Kind : uint8_t { Point, Segment, Box };
    Kind kind = Kind::Point;
    btVector3 p0{0, 0, 0}, p1{0, 0, 0};  // the point, or the segment's ends (world)
    btTransform pose = btTransform::getIdentity();  // Box: its pose
    btVector3 half{0, 0, 0};                         // Box: half extents of the core
    btScalar margin = 0;
};

// The core of a sphere, capsule or box at `pose`; false for any other shape.
bool coreOf(const btCollisionShape& shape, const btTransform& pose, ShapeCore& out);

struct ClosestPoints {
    btScalar distance = 0;           // between the surfaces; negative when they overlap
    btVector3 onA{0, 0, 0};          // on A's surface
    btVector3 onB{0, 0, 0};          // on B's surface
    btVector3 normal{1, 0, 0};       // on B, pointing towards A
};

// Closest points of the two shapes. Boxes against boxes are not answered here
// (false); every other pair is.
bool closestPoints(const ShapeCore& a, const ShapeCore& b, ClosestPoints& out);

}  // namespace tri
