#pragma once
// A compound (a walker's capsule lifted off its object's origin, a shell of
// several colliders) against a sphere, capsule or box, in a pair no solver
// needs: a trigger in it, or nothing dynamic. Bullet's compound test runs here
// as it is — each child that comes near the other shape gets its own child
// test and manifold (for these shapes the closed forms of UnsolvedPairs.h), a
// child's manifold goes when its box leaves the other's, every point is
// refreshed first — so contacts start and end in the same steps and the same
// order, and the dispatcher makes and drops manifolds in the same sequence.
// What it spares is Bullet's repeated work: the other shape's box is found
// once a step instead of twice per child, and each child's pose and box once
// instead of twice.
#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

#include <array>

namespace tri {

class UnsolvedCompoundAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    UnsolvedCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                              const btCollisionObjectWrapper* w1, bool swapped);
    ~UnsolvedCompoundAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // as Bullet's compound test: the discrete pipeline never asks
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        for (int i = 0; i < children_.size(); ++i)
            if (children_[i]) children_[i]->getAllContactManifolds(out);
    }

    // Makes this algorithm for the pairs no solver needs, with the compound
    // first (or second, `swapped`), and hands the rest to Bullet's.
    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* solved = nullptr;
        bool swapped = false;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override;
    };

private:
    struct ChildBox;
    void makeChildren(const btCollisionObjectWrapper* compoundWrap, const btCollisionObjectWrapper* otherWrap);
    void release(btCollisionAlgorithm* a);  // back to the dispatcher's pool
    void dropChildren();
    void processChild(int index, const btCollisionObjectWrapper* compoundWrap, const btCollisionObjectWrapper* otherWrap,
                      const btDispatcherInfo& info, btManifoldResult* resultOut, const btVector3& otherMin,
                      const btVector3& otherMax, ChildBox* box);

    btAlignedObjectArray<btCollisionAlgorithm*> children_;
    btNodeStack stack_;
    btManifoldArray manifolds_;
    btPersistentManifold* shared_ = nullptr;
    int revision_ = 0;
    bool swapped_ = false;
};

// The shapes a compound meets through it.
inline constexpr std::array<int, 3> kUnsolvedCompoundOthers{SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                                           BOX_SHAPE_PROXYTYPE};

// Registers `funcs` (compound first, then compound second, for each shape of
// kUnsolvedCompoundOthers) on the dispatcher, each falling back to what the
// configuration holds for its shape types.
inline void registerUnsolvedCompounds(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config,
                                      std::array<UnsolvedCompoundAlgorithm::CreateFunc, 2 * kUnsolvedCompoundOthers.size()>& funcs) {
    for (size_t i = 0; i < kUnsolvedCompoundOthers.size(); ++i) {
        const int other = kUnsolvedCompoundOthers[i];
        UnsolvedCompoundAlgorithm::CreateFunc& first = funcs[2 * i];
        UnsolvedCompoundAlgorithm::CreateFunc& second = funcs[2 * i + 1];
        first.solved = config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other);
        second.solved = config.getCollisionAlgorithmCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE);
        second.swapped = true;
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other, &first);
        dispatcher.registerCollisionCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE, &second);
    }
}

}  // namespace tri
