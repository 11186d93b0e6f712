#include "platform/physics/SphereCast.h"

#include <LinearMath/btTransformUtil.h>

#include "platform/physics/ClosestPoints.h"

namespace tri {

namespace {

// Bullet's cast: close enough under a millimetre, at most 64 steps.
constexpr btScalar kCloseEnough = 0.001f;
constexpr int kMaxSteps = 64;

bool closedForm(int type) {
    return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE;
}

}  // namespace

SphereCast castSphere(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                      const btCollisionShape& other, const btTransform& pose, SphereCastHit& hit) {
    if (!closedForm(other.getShapeType())) return SphereCast::NoClosedForm;
    // The motion of both over the path, as Bullet's cast takes it: the other
    // stands still, but the turn Bullet reads from its pose against itself
    // (rounding can make it a hair off zero) is kept, so that each step is
    // the length Bullet's is.
    btVector3 linA, angA, linB, angB;
    btTransformUtil::calculateVelocity(from, to, 1, linA, angA);
    btTransformUtil::calculateVelocity(pose, pose, 1, linB, angB);
    const btScalar turning = angA.length() * sphere.getAngularMotionDisc() + angB.length() * other.getAngularMotionDisc();
    const btVector3 closing = linB - linA;
    if (closing.length() + turning == 0) return SphereCast::Miss;

    ShapeCore a, b;
    ClosestPoints cp;
    auto measure = [&](const btTransform& poseA, const btTransform& poseB) {
        coreOf(sphere, poseA, a);
        coreOf(other, poseB, b);
        closestPoints(a, b, cp);
    };
    measure(from, pose);
    btScalar lambda = 0, last = 0, dist = cp.distance;
    if (closing.dot(cp.normal) + turning <= SIMD_EPSILON) return SphereCast::Miss;
    for (int steps = 0; dist > kCloseEnough;) {
        const btScalar speed = closing.dot(cp.normal) + turning;
        // Moving away along the gap (or only just grazing): no hit ahead.
        if (speed <= SIMD_EPSILON) return SphereCast::Miss;
        lambda += dist / speed;
        if (lambda > 1 || lambda < 0 || lambda <= last) return SphereCast::Miss;
        last = lambda;
        btTransform atA, atB;
        btTransformUtil::integrateTransform(from, linA, angA, lambda, atA);
        btTransformUtil::integrateTransform(pose, linB, angB, lambda, atB);
        measure(atA, atB);
        dist = cp.distance;
        if (++steps > kMaxSteps) return SphereCast::Miss;
    }
    hit.fraction = lambda;
    hit.normal = cp.normal;
    hit.point = cp.onB;
    return SphereCast::Hit;
}

}  // namespace tri
