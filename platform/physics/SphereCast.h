#pragma once
// A sphere swept along a straight path against one sphere, capsule or box,
// answered the way Bullet's continuous convex cast answers it, step for step:
// conservative advancement from the path's start, each step as far as the gap
// over the closing speed, until the gap is under a millimetre (a hit at that
// fraction of the path) or the path ends, the shapes part or the steps run
// out (no hit). Bullet measures each step's gap with its general convex
// distance test (GJK); here the closed forms of ClosestPoints.h measure it,
// the same distance between the same rounded shapes, at a fraction of the
// cost. The fast triggers' sweeps (a shell against the ground and the boxes
// round its path) go through this.
//
//   SphereCastHit hit;
//   switch (castSphere(sphere, from, to, *other->getCollisionShape(), other->getWorldTransform(), hit)) {
//       case SphereCast::Hit: ...  // hit.fraction, hit.normal (towards the sphere), hit.point (on the other)
//       case SphereCast::Miss: break;
//       case SphereCast::NoClosedForm: ...  // ask Bullet
//   }
#include <btBulletCollisionCommon.h>

namespace tri {

enum class SphereCast : uint8_t { Hit, Miss, NoClosedForm };

struct SphereCastHit {
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};  // on the other shape, towards the sphere
    btVector3 point{0, 0, 0};   // on the other shape's surface
};

// The sphere from `from` to `to` against `other` standing at `pose`.
// NoClosedForm for any other shape than a sphere, a capsule or a box.
SphereCast castSphere(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                      const btCollisionShape& other, const btTransform& pose, SphereCastHit& hit);

}  // namespace tri
