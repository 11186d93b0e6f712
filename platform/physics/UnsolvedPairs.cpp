#include "platform/physics/UnsolvedPairs.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <new>

#include "platform/physics/ClosestPoints.h"

namespace tri {

// The dispatcher's pool hands out blocks sized for Bullet's own algorithms.
static_assert(sizeof(UnsolvedPairAlgorithm) <= sizeof(btConvexConvexAlgorithm));

UnsolvedPairAlgorithm::UnsolvedPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                           const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1)
    : btCollisionAlgorithm(ci), manifold_(ci.m_manifold) {
    // As Bullet's sphere-box test: the manifold is made with the algorithm, so
    // its breaking threshold (from the two objects' shapes) is there to read.
    if (!manifold_) {
        manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        ownManifold_ = true;
    }
}

UnsolvedPairAlgorithm::~UnsolvedPairAlgorithm() {
    if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
}

void UnsolvedPairAlgorithm::processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                                            const btDispatcherInfo&, btManifoldResult* resultOut) {
    ShapeCore a, b;
    ClosestPoints cp;
    if (!coreOf(*w0->getCollisionShape(), w0->getWorldTransform(), a) ||
        !coreOf(*w1->getCollisionShape(), w1->getWorldTransform(), b) || !closestPoints(a, b, cp))
        return;
    resultOut->setPersistentManifold(manifold_);
    // Two spheres touch while they overlap, no longer: Bullet's sphere test
    // clears its manifold every step. The rest within the breaking threshold.
    const bool spheres = a.kind == ShapeCore::Kind::Point && b.kind == ShapeCore::Kind::Point;
    if (spheres && cp.distance > 0) {
        if (manifold_->getNumContacts()) manifold_->clearManifold();
        return;
    }
    const btScalar limit = spheres ? 0 : manifold_->getContactBreakingThreshold();
    if (cp.distance <= limit) {
        if (manifold_->getNumContacts() != 1) {
            // The first point: Bullet's result adds it, with the colliders'
            // child indices, and tells the physics layer the touch began.
            resultOut->addContactPoint(cp.normal, cp.onB, cp.distance);
            return;
        }
        // Touching on: the one point follows the nearest points.
        btManifoldPoint& pt = manifold_->getContactPoint(0);
        const btCollisionObject* o0 = w0->getCollisionObject();
        const btCollisionObject* o1 = w1->getCollisionObject();
        const bool swapped = manifold_->getBody0() != o0;
        const btVector3 onA = swapped ? cp.onB : cp.onA, onB = swapped ? cp.onA : cp.onB;
        pt.m_positionWorldOnA = onA;
        pt.m_positionWorldOnB = onB;
        pt.m_localPointA = (swapped ? o1 : o0)->getWorldTransform().invXform(onA);
        pt.m_localPointB = (swapped ? o0 : o1)->getWorldTransform().invXform(onB);
        pt.m_normalWorldOnB = swapped ? -cp.normal : cp.normal;
        pt.m_distance1 = cp.distance;
        return;
    }
    // Apart: the point stays as long as Bullet's refresh keeps it.
    if (manifold_->getNumContacts()) resultOut->refreshContactPoints();
}

btCollisionAlgorithm* UnsolvedPairAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
    const btCollisionObjectWrapper* w1) {
    if (solvedPair(*w0->getCollisionObject(), *w1->getCollisionObject())) return this->solved->CreateCollisionAlgorithm(ci, w0, w1);
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(UnsolvedPairAlgorithm));
    return new (mem) UnsolvedPairAlgorithm(ci, w0, w1);
}

}  // namespace tri
