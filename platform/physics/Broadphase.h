#pragma once
// The world's broadphase: Bullet's dynamic-tree broadphase (two trees, one for
// what moved lately and one for what rests, each proxy's box fattened by the
// margin and stretched ahead by the velocity prediction) with a cheaper walk
// for the one thing it does most in a level: a round or a walker that left its
// fattened box is put back into the moving tree, and its new box is then
// checked against both trees for the pairs it now overlaps.
//
// Bullet checks that box with its general tree-against-tree walk, a stack of
// node pairs in which one side is always the same leaf. Here it is one box
// against one tree: children are tested before they are pushed, a stack of
// nodes instead of pairs, and the pair filter asked inline, without the pair
// cache's two virtual calls for a pair it turns down. Taking the leaf out and
// putting it back (and a new proxy's leaf in) follow Bullet's own steps, with
// its box arithmetic (built generic, branch by branch, in the library) done
// three lanes at a time to the same results. The trees, the
// stages, the pair cache and every counter Bullet's clean-up reads are Bullet's
// own, touched in Bullet's order, so the overlapping-pair array is the one
// Bullet's broadphase makes, pair for pair and in the same order, at every step
// (BroadphaseTest steps the two side by side). The order matters: trigger
// events and the solver's manifolds follow it.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

class btCollisionObject;

namespace tri {

class Broadphase final : public btDbvtBroadphase {
public:
    Broadphase();

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    // The objects of every proxy in either tree whose box meets `box`, added
    // to `out` in the walk's order (a query's candidates). No proxy is added
    // or moved meanwhile: the walk's stack is the one pairWith uses.
    void objectsMeeting(const btDbvtVolume& box, std::vector<btCollisionObject*>& out);

private:
    // Calls leaf(node) for every leaf under `root` whose box meets `box`,
    // depth first, a node's second child before its first (Bullet's order).
    template <class Leaf>
    void walk(const btDbvtNode* root, const btDbvtVolume& box, Leaf&& leaf);

    // Every leaf of the tree under `root` whose box meets `box`, but `self`'s
    // own leaf, paired with `self` in Bullet's order (depth first, a node's
    // second child before its first), each counted as Bullet counts new pairs.
    void pairWith(const btDbvtNode* root, const btDbvtVolume& box, btDbvtProxy* self);

    std::vector<const btDbvtNode*> stack_;
};

// Moves a proxy just made (in the broadphase's moving tree) into its resting
// tree, which is where the broadphase itself moves a proxy that keeps still
// for a few steps: a static object put there at once costs no step that moving.
void restInFixedSet(btDbvtBroadphase& bp, btBroadphaseProxy* handle);

}  // namespace tri
