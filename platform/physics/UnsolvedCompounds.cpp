/*
 * Tests a compound against one other shape by giving each nearby child an algorithm of its own,
 * kept in children_ from step to step. The create function chooses between this test and the stock
 * one, and the constructor sizes children_ to the compound. Each processCollision call then runs
 * in a fixed order: rebuild if the compound's revision moved, refresh old points, pass the near
 * children through processChild, release those whose boxes are apart. Slots are matched to
 * children by index alone, so the rebuild has to come before anything else touches children_.
 */
#include "platform/physics/UnsolvedCompounds.h"

#include <new>

#include "platform/physics/UnsolvedPairs.h"

namespace tri {

// The dispatcher's pool hands out blocks sized for Bullet's own algorithms,
// its compound test among them.
static_assert(sizeof(UnsolvedCompoundAlgorithm) <= sizeof(btCompoundCollisionAlgorithm));

namespace {

// Up to this many children keep their boxes of the step for the last pass.
constexpr int kKeptBoxes = 8;

}  // namespace

// A child's pose and box in the world, found once in a step.
struct UnsolvedCompoundAlgorithm::ChildBox {
    btVector3 min, max;
    // Stays false for a child the tree skipped or the pair callback refused; min and max are then
    // unset and must not be read.
    bool found = false;
};

UnsolvedCompoundAlgorithm::UnsolvedCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                     const btCollisionObjectWrapper* w0,
                                                     const btCollisionObjectWrapper* w1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, w0, w1), shared_(ci.m_manifold), swapped_(swapped) {
    const btCollisionObjectWrapper* compoundWrap = swapped_ ? w1 : w0;
    const btCollisionObjectWrapper* otherWrap = swapped_ ? w0 : w1;
    // Remembered so that processCollision can tell when the child list it was built for has
    // changed.
    revision_ = static_cast<const btCompoundShape*>(compoundWrap->getCollisionShape())->getUpdateRevision();
    makeChildren(compoundWrap, otherWrap);
}

UnsolvedCompoundAlgorithm::~UnsolvedCompoundAlgorithm() { dropChildren(); }

void UnsolvedCompoundAlgorithm::makeChildren(const btCollisionObjectWrapper* compoundWrap,
                                             const btCollisionObjectWrapper* otherWrap) {
    const auto* compound = static_cast<const btCompoundShape*>(compoundWrap->getCollisionShape());
    const int n = compound->getNumChildShapes();
    children_.resize(n);
    for (int i = 0; i < n; ++i) {
        // An empty slot is a normal state throughout this class, so every loop over children_
        // checks for null before using an entry.
        if (compound->getDynamicAabbTree()) {
            children_[i] = nullptr;  // made when the child first comes near
            continue;
        }
        // Without a tree Bullet makes every child's test at once (the pose is
        // the compound's; the test does not read it yet).
        btCollisionObjectWrapper childWrap(compoundWrap, compound->getChildShape(i), compoundWrap->getCollisionObject(),
                                           compoundWrap->getWorldTransform(), -1, i);
        // With a null shared_ the child's algorithm has to get its own manifold; otherwise all
        // children write into the one handed to this algorithm.
        children_[i] = m_dispatcher->findAlgorithm(&childWrap, otherWrap, shared_, BT_CONTACT_POINT_ALGORITHMS);
    }
}

void UnsolvedCompoundAlgorithm::release(btCollisionAlgorithm* a) {
    // The destructor must run first: it is where a child gives back its manifold, while the call
    // after it only returns the raw block to the pool.
    a->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(a);
}

void UnsolvedCompoundAlgorithm::dropChildren() {
    // The slots keep their old pointers after this, so a caller that goes on living must empty
    // children_ before using it again, as the rebuild in processCollision does.
    for (int i = 0; i < children_.size(); ++i)
        if (btCollisionAlgorithm* a = children_[i]) release(a);
}

void UnsolvedCompoundAlgorithm::processChild(int index, const btCollisionObjectWrapper* compoundWrap,
                                             const btCollisionObjectWrapper* otherWrap, const btDispatcherInfo& info,
                                             btManifoldResult* resultOut, const btVector3& otherMin,
                                             const btVector3& otherMax, ChildBox* box) {
    const auto* compound = static_cast<const btCompoundShape*>(compoundWrap->getCollisionShape());
    const btCollisionShape* childShape = compound->getChildShape(index);
    if (gCompoundChildShapePairCallback && !gCompoundChildShapePairCallback(otherWrap->getCollisionShape(), childShape))
        return;
    const btTransform& childTrans = compound->getChildTransform(index);
    const btTransform childPose = compoundWrap->getWorldTransform() * childTrans;
    btVector3 lo, hi;
    childShape->getAabb(childPose, lo, hi);
    // The plain box is stored before the threshold widens it, because the last pass compares
    // unwidened boxes.
    if (box) {
        box->min = lo;
        box->max = hi;
        box->found = true;
    }
    // Widening lets a distance query reach shapes that do not overlap. With t = 0.1, a child
    // ending at x = 1.0 and another shape starting at x = 1.05 pass, since 1.0 + 0.1 is beyond
    // 1.05; with t = 0 the same pair returns here.
    const btScalar t = resultOut->m_closestPointDistanceThreshold;
    const btVector3 extend(t, t, t);
    lo -= extend;
    hi += extend;
    if (!TestAabbAgainstAabb2(lo, hi, otherMin, otherMax)) return;

    btTransform preTransform = childTrans;
    if (compoundWrap->m_preTransform) preTransform = preTransform * *compoundWrap->m_preTransform;
    // The wrapper carries the child's shape and pose but the compound's collision object, so
    // contacts belong to the whole body and solvedPair gives the child the same answer it gave the
    // compound.
    btCollisionObjectWrapper childWrap(compoundWrap, childShape, compoundWrap->getCollisionObject(), childPose,
                                       preTransform, -1, index);
    btCollisionAlgorithm* algo;
    const bool once = t > 0;  // a closest-points query: a test of its own, dropped after
    if (once) {
        algo = m_dispatcher->findAlgorithm(&childWrap, otherWrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    } else {
        // Fills a slot left empty by makeChildren or by the last pass of an earlier step; the
        // algorithm then stays, and with it the manifold that remembers the contact.
        if (!children_[index])
            children_[index] = m_dispatcher->findAlgorithm(&childWrap, otherWrap, shared_, BT_CONTACT_POINT_ALGORITHMS);
        algo = children_[index];
    }
    const btCollisionObjectWrapper* kept;
    // The result's body order need not follow the order of the wrappers, so the side to replace is
    // found by comparing objects. The child's wrapper and index must be in place before the child
    // test runs, as points are added with them.
    const bool first = resultOut->getBody0Internal() == compoundWrap->getCollisionObject();
    if (first) {
        kept = resultOut->getBody0Wrap();
        resultOut->setBody0Wrap(&childWrap);
        resultOut->setShapeIdentifiersA(-1, index);
    } else {
        kept = resultOut->getBody1Wrap();
        resultOut->setBody1Wrap(&childWrap);
        resultOut->setShapeIdentifiersB(-1, index);
    }
    algo->processCollision(&childWrap, otherWrap, info, resultOut);
    // childWrap lives on this function's stack, so the result must get its former wrapper back
    // before returning.
    if (resultOut->getBody0Internal() == compoundWrap->getCollisionObject())
        resultOut->setBody0Wrap(kept);
    else
        resultOut->setBody1Wrap(kept);
    if (once) release(algo);
}

void UnsolvedCompoundAlgorithm::processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                                                 const btDispatcherInfo& info, btManifoldResult* resultOut) {
    const btCollisionObjectWrapper* compoundWrap = swapped_ ? w1 : w0;
    const btCollisionObjectWrapper* otherWrap = swapped_ ? w0 : w1;
    const auto* compound = static_cast<const btCompoundShape*>(compoundWrap->getCollisionShape());
    // The compound's children changed: every child's test starts again.
    if (compound->getUpdateRevision() != revision_) {
        // The old algorithms are released while children_ still has its old length; resizing first
        // could lose some of them. Their contacts start afresh.
        dropChildren();
        children_.resize(0);
        makeChildren(compoundWrap, otherWrap);
        revision_ = compound->getUpdateRevision();
    }

    // Every child's points refreshed first, as Bullet does: a point that slid
    // off ends here, before any child's test runs.
    for (int i = 0; i < children_.size(); ++i) {
        if (!children_[i]) continue;
        children_[i]->getAllContactManifolds(manifolds_);
        for (int m = 0; m < manifolds_.size(); ++m)
            if (manifolds_[m]->getNumContacts()) {
                // Refreshing works on whichever manifold the result currently holds, so each one
                // is set in turn and then cleared, leaving none behind for the child tests.
                resultOut->setPersistentManifold(manifolds_[m]);
                resultOut->refreshContactPoints();
                resultOut->setPersistentManifold(nullptr);
            }
        // The children append to this list, so without emptying it the next child would refresh
        // the earlier manifolds again. The array's storage is kept for reuse.
        manifolds_.resize(0);
    }

    const btTransform& otherPose = otherWrap->getWorldTransform();
    const btCollisionShape* otherShape = otherWrap->getCollisionShape();
    btVector3 otherMin, otherMax;
    // The other shape does not move during the call, so this one world box serves both
    // processChild and the last pass.
    otherShape->getAabb(otherPose, otherMin, otherMax);
    const int n = children_.size();
    std::array<ChildBox, kKeptBoxes> boxes;
    // Children from index 8 on get no slot, and the last pass works out their boxes again.
    auto boxOf = [&](int i) { return i < kKeptBoxes ? &boxes[static_cast<size_t>(i)] : nullptr; };

    // The children near the other shape: through the compound's tree, in its
    // order, or each in turn.
    if (const btDbvt* tree = compound->getDynamicAabbTree()) {
        btVector3 lo, hi;
        // The tree holds child boxes in the compound's own space, so the other shape is brought
        // there. With an unrotated compound at x = 10 and the other at x = 12, the query is made
        // around x = 2. Rotation can loosen this box, which is why processChild tests again in
        // world space.
        otherShape->getAabb(compoundWrap->getWorldTransform().inverse() * otherPose, lo, hi);
        const btScalar t = resultOut->m_closestPointDistanceThreshold;
        const btVector3 extend(t, t, t);
        lo -= extend;
        hi += extend;
        struct Leaves final : btDbvt::ICollide {
            UnsolvedCompoundAlgorithm* self;
            const btCollisionObjectWrapper *compoundWrap, *otherWrap;
            const btDispatcherInfo* info;
            btManifoldResult* resultOut;
            const btVector3 *otherMin, *otherMax;
            std::array<ChildBox, kKeptBoxes>* boxes;
            void Process(const btDbvtNode* leaf) override {
                const int i = leaf->dataAsInt;
                self->processChild(i, compoundWrap, otherWrap, *info, resultOut, *otherMin, *otherMax,
                                   i < kKeptBoxes ? &(*boxes)[static_cast<size_t>(i)] : nullptr);
            }
        } leaves;
        leaves.self = this;
        leaves.compoundWrap = compoundWrap;
        leaves.otherWrap = otherWrap;
        leaves.info = &info;
        leaves.resultOut = resultOut;
        leaves.otherMin = &otherMin;
        leaves.otherMax = &otherMax;
        leaves.boxes = &boxes;
        const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(lo, hi);
        // The traversal stack is a member, so its memory is reused from step to step.
        tree->collideTVNoStackAlloc(tree->m_root, bounds, stack_, leaves);
    } else {
        for (int i = 0; i < n; ++i) processChild(i, compoundWrap, otherWrap, info, resultOut, otherMin, otherMax, boxOf(i));
    }

    // A child whose box has left the other's loses its test and manifold
    // (its contact ends here if it had one).
    for (int i = 0; i < n; ++i) {
        if (!children_[i]) continue;
        btVector3 lo, hi;
        // Falls through to a fresh computation when the child has no slot or was not reached this
        // step. A child the tree passed over may still hold an algorithm from an earlier step, and
        // that is the one to release.
        if (const ChildBox* b = boxOf(i); b && b->found) {
            lo = b->min;
            hi = b->max;
        } else {
            compound->getChildShape(i)->getAabb(compoundWrap->getWorldTransform() * compound->getChildTransform(i), lo, hi);
        }
        if (!TestAabbAgainstAabb2(lo, hi, otherMin, otherMax)) {
            // The slot must be nulled along with the release, or the next step would refresh
            // through a dead pointer.
            release(children_[i]);
            children_[i] = nullptr;
        }
    }
}

btCollisionAlgorithm* UnsolvedCompoundAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
    const btCollisionObjectWrapper* w1) {
    // The choice is made once, when the pair's algorithm is created. Two solid objects with at
    // least one dynamic go to the stock test; a trigger on either side, or two static or kinematic
    // objects, come here.
    if (solvedPair(*w0->getCollisionObject(), *w1->getCollisionObject()))
        return this->solved->CreateCollisionAlgorithm(ci, w0, w1);
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(UnsolvedCompoundAlgorithm));
    // Built in place in the dispatcher's block, so it must be ended by a destructor call and a
    // return to the pool, never by delete.
    return new (mem) UnsolvedCompoundAlgorithm(ci, w0, w1, swapped);
}

}  // namespace tri
