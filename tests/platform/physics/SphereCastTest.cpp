// A sphere cast by the closed forms must come out as Bullet's own cast: the
// same hit or miss, and the same fraction of the path, for shells flying past,
// into and along spheres, capsules and boxes standing at any angle. Only paths
// that pass within a hair of the millimetre both casts stop at may differ (the
// two distance tests round differently there), and a hit's fraction only by
// where within that millimetre the last step lands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "platform/physics/ClosestPoints.h"
#include "platform/physics/SphereCast.h"

namespace tri::test {
namespace {

struct BulletCast final : btCollisionWorld::ConvexResultCallback {
    bool hit = false;
    btScalar fraction = 1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hit = true;
        fraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
};

// The least gap between the moving sphere and the shape along the path.
btScalar nearestApproach(const btSphereShape& sphere, const btVector3& from, const btVector3& to,
                         const btCollisionShape& other, const btTransform& pose) {
    ShapeCore a, b;
    ClosestPoints cp;
    coreOf(other, pose, b);
    btScalar best = 1e9f;
    for (int i = 0; i <= 2000; ++i) {
        coreOf(sphere, btTransform(btQuaternion::getIdentity(), from.lerp(to, btScalar(i) / 2000)), a);
        closestPoints(a, b, cp);
        best = std::min(best, cp.distance);
    }
    return best;
}

TEST(SphereCast, HitsAndMissesAsBulletsCast) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-1, 1), pos(0, 1);
    const btSphereShape shells[] = {btSphereShape(0.05f), btSphereShape(0.2f)};
    btSphereShape ball(0.6f);
    btCapsuleShape capsule(0.35f, 1.1f);
    btBoxShape box(btVector3(1.5f, 0.5f, 1.0f)), ground(btVector3(40, 0.5f, 40));
    const btCollisionShape* targets[] = {&ball, &capsule, &box, &ground};
    int hits = 0, misses = 0, edge = 0, apart = 0;
    for (int n = 0; n < 4000; ++n) {
        const btSphereShape& shell = shells[n % 2];
        const btCollisionShape& other = *targets[(n / 2) % 4];
        const btTransform pose(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3 * u(rng)),
                               btVector3(u(rng), u(rng), u(rng)));
        // Paths from round the shape across or past it, some long (a fast
        // shell's step), some short, some ending inside; the ground flat.
        const btTransform at = other.getShapeType() == BOX_SHAPE_PROXYTYPE && &other == &ground
                                   ? btTransform::getIdentity()
                                   : pose;
        const btVector3 from = at.getOrigin() + btVector3(u(rng), u(rng), u(rng)).normalized() * (1.5f + 3 * pos(rng));
        const btVector3 aim = at.getOrigin() + btVector3(u(rng), u(rng), u(rng)) * 2.0f;
        const btVector3 to = from + (aim - from) * (0.2f + 1.6f * pos(rng));
        // A turn of a hair, as a shell's rotation renormalised by Bullet.
        const btTransform tf(btQuaternion::getIdentity(), from);
        const btTransform tt(btQuaternion(btVector3(0, 1, 0), n % 3 == 0 ? 1e-4f : 0), to);

        btCollisionObject o;
        o.setCollisionShape(const_cast<btCollisionShape*>(&other));
        o.setWorldTransform(at);
        BulletCast ref;
        btCollisionWorld::objectQuerySingle(&shell, tf, tt, &o, &other, at, ref, 0);
        SphereCastHit hit;
        const SphereCast ours = castSphere(shell, tf, tt, other, at, hit);
        ASSERT_NE(ours, SphereCast::NoClosedForm);
        const bool same = (ours == SphereCast::Hit) == ref.hit;
        if (!same) {
            // Only a path grazing the millimetre both casts stop at, or ending there.
            const btScalar gap = nearestApproach(shell, from, to, other, at);
            EXPECT_NEAR(gap, 0.001f, 2e-3f) << "case " << n;
            ++edge;
            continue;
        }
        if (ref.hit) {
            ++hits;
            // Both stop where the gap first falls under the millimetre: the
            // same place but for the step that lands there.
            auto gapAt = [&](btScalar f) {
                ShapeCore a, b;
                ClosestPoints cp;
                coreOf(shell, btTransform(btQuaternion::getIdentity(), from.lerp(to, f)), a);
                coreOf(other, at, b);
                closestPoints(a, b, cp);
                return cp.distance;
            };
            EXPECT_NEAR(hit.fraction, ref.fraction, 2e-3f) << "case " << n;
            if (gapAt(0) > 0.001f) {  // not touching from the start (a hit at 0 then)
                EXPECT_NEAR(gapAt(hit.fraction), 0.0005f, 0.0006f) << "case " << n;
                EXPECT_NEAR(gapAt(ref.fraction), 0.0005f, 0.0006f) << "case " << n;
            }
            if (std::abs(hit.fraction - ref.fraction) > 1e-5f) ++apart;
            EXPECT_NEAR(hit.normal.length(), 1, 1e-4f);
        } else {
            ++misses;
        }
    }
    // Both kinds plentiful, and the knife edge rare.
    EXPECT_GT(hits, 800);
    EXPECT_GT(misses, 800);
    EXPECT_LT(edge, 20);
    EXPECT_LT(apart, hits / 20);
}

TEST(SphereCast, LeavesOtherShapesToBullet) {
    btSphereShape shell(0.1f);
    btCylinderShape cylinder(btVector3(1, 1, 1));
    SphereCastHit hit;
    EXPECT_EQ(castSphere(shell, btTransform::getIdentity(), btTransform(btQuaternion::getIdentity(), btVector3(5, 0, 0)),
                         cylinder, btTransform::getIdentity(), hit),
              SphereCast::NoClosedForm);
}

}  // namespace
}  // namespace tri::test
