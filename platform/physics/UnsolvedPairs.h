#pragma once
// The narrow phase of a pair no solver needs: one side a trigger, or neither
// side dynamic (a character's capsule or a collider a script moves, against a
// static collider or another of its kind). The physics layer only asks whether
// such a pair's manifold has a point (enter and leave) and which colliders it
// joins, and, for the collision enter of two solid ones, the point and normal
// it starts with (which no game script reads). So the pair keeps a single
// point, found by the closed forms of ClosestPoints.h for spheres, capsules and
// boxes (a compound's children come here one by one through Bullet's compound
// test), instead of Bullet's general convex test, whose penetration search ran
// every step for a walker's capsule standing on the ground or the hero's
// capsule walking on it.
//
// The point comes and goes by Bullet's own rules, so the scripts hear the same
// enter and leave in the same step: it is there while the shapes are closer
// than the manifold's breaking threshold (two spheres: while they overlap, as
// Bullet's sphere test has it), and once they are farther it stays as long as
// Bullet's refresh of a manifold keeps it (it has not moved away along its
// normal, nor slid off sideways, by more than the threshold). Pairs with a
// dynamic body that both respond to, and box against box, keep Bullet's
// algorithms.
#include <array>

#include <btBulletCollisionCommon.h>

namespace tri {

// Whether a pair needs the solver: both respond to contact and one of them is
// dynamic. The rest are only asked whether they touch.
inline bool solvedPair(const btCollisionObject& o0, const btCollisionObject& o1) {
    return o0.hasContactResponse() && o1.hasContactResponse() &&
           !(o0.isStaticOrKinematicObject() && o1.isStaticOrKinematicObject());
}

class UnsolvedPairAlgorithm final : public btCollisionAlgorithm {
public:
    UnsolvedPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                         const btCollisionObjectWrapper* w1);
    ~UnsolvedPairAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_ && ownManifold_) out.push_back(manifold_);
    }

    // Makes this algorithm for the pairs no solver needs, and hands the rest to
    // what was registered for the two shape types before.
    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* solved = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override;
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool ownManifold_ = false;
};

// The shape types the closed forms answer, paired: sphere, capsule and box,
// but not box with box.
inline constexpr std::array<std::array<int, 2>, 8> kUnsolvedPairShapes{{
    {SPHERE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE},
    {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
    {CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE},
    {CAPSULE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
    {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
    {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE},
    {CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
    {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
}};

// Registers `funcs` (one per entry of kUnsolvedPairShapes) on the dispatcher,
// each falling back to what the dispatcher held for its shape types:
// `registered(type0, type1)` names it.
template <class Registered>
void registerUnsolvedPairs(btCollisionDispatcher& dispatcher,
                          std::array<UnsolvedPairAlgorithm::CreateFunc, kUnsolvedPairShapes.size()>& funcs,
                          Registered registered) {
    for (size_t i = 0; i < kUnsolvedPairShapes.size(); ++i) {
        const auto [t0, t1] = kUnsolvedPairShapes[i];
        funcs[i].solved = registered(t0, t1);
        dispatcher.registerCollisionCreateFunc(t0, t1, &funcs[i]);
    }
}

}  // namespace tri
