#include "platform/physics/Broadphase.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tri {

namespace {

// A box held for a walk down a tree, and whether a node's box meets it: the
// answer of Bullet's Intersect (each axis: lo <= other's hi and hi >= other's
// lo, false where a NaN is compared), in two comparisons of three lanes
// instead of six branches.
#if defined(__SSE2__)
struct HeldBox {
    explicit HeldBox(const btDbvtVolume& v)
        : lo(_mm_loadu_ps(v.Mins().m_floats)), hi(_mm_loadu_ps(v.Maxs().m_floats)) {}
    bool meets(const btDbvtVolume& v) const {
        const __m128 m = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(v.Mins().m_floats), hi),
                                    _mm_cmpge_ps(_mm_loadu_ps(v.Maxs().m_floats), lo));
        return (_mm_movemask_ps(m) & 7) == 7;
    }
    __m128 lo, hi;
};
#else
struct HeldBox {
    explicit HeldBox(const btDbvtVolume& v) : box(v) {}
    bool meets(const btDbvtVolume& v) const { return Intersect(v, box); }
    const btDbvtVolume& box;
};
#endif

// Room for a walk down a tree as deep as Bullet's stacks start; deeper ones grow it.
constexpr size_t kStackStart = 128;

template <class T>
void listRemove(T* item, T*& list) {
    if (item->links[0])
        item->links[0]->links[1] = item->links[1];
    else
        list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

template <class T>
void listAppend(T* item, T*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}

}  // namespace

Broadphase::Broadphase() : stack_(kStackStart) {}

void Broadphase::pairWith(const btDbvtNode* root, const btDbvtVolume& box, btDbvtProxy* self) {
    const HeldBox held(box);
    if (!root || !held.meets(root->volume)) return;
    btOverlappingPairCache* cache = m_paircache;
    // With no filter of its own the cache turns a pair down by the groups and
    // masks alone (btHashedOverlappingPairCache::needsBroadphaseCollision).
    const bool groupsOnly = cache->getOverlapFilterCallback() == nullptr;
    const btDbvtNode* const selfLeaf = self->leaf;
    const btDbvtNode** stack = stack_.data();
    size_t room = stack_.size();
    size_t depth = 0;
    stack[depth++] = root;
    do {
        const btDbvtNode* n = stack[--depth];
        if (n->isinternal()) {
            // Bullet pushes both children and tests each as it pops it; testing
            // them first leaves the order of the leaves reached as it was.
            if (depth + 2 > room) {
                stack_.resize(2 * room);
                stack = stack_.data();
                room = stack_.size();
            }
            const btDbvtNode* c0 = n->childs[0];
            const btDbvtNode* c1 = n->childs[1];
            if (held.meets(c0->volume)) stack[depth++] = c0;
            if (held.meets(c1->volume)) stack[depth++] = c1;
        } else if (n != selfLeaf) {
            auto* other = static_cast<btDbvtProxy*>(n->data);
            if (!groupsOnly || ((other->m_collisionFilterGroup & self->m_collisionFilterMask) != 0 &&
                                (self->m_collisionFilterGroup & other->m_collisionFilterMask) != 0))
                cache->addOverlappingPair(other, self);
            ++m_newpairs;  // Bullet counts every leaf it reaches, turned down or not
        }
    } while (depth > 0);
}

btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                           void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                           btDispatcher* dispatcher) {
    if (m_deferedcollide)
        return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                             collisionFilterMask, dispatcher);
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    const ATTRIBUTE_ALIGNED16(btDbvtVolume) box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->stage = m_stageCurrent;
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = m_sets[0].insert(box, proxy);
    listAppend(proxy, m_stageRoots[m_stageCurrent]);
    pairWith(m_sets[0].m_root, box, proxy);
    pairWith(m_sets[1].m_root, box, proxy);
    return proxy;
}

void Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
    if (m_deferedcollide) {
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    ATTRIBUTE_ALIGNED16(btDbvtVolume) box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool moved = false;  // its leaf was put back: its pairs are looked for
    if (proxy->stage == STAGECOUNT) {  // resting until now: back to the moving tree
        m_sets[1].remove(proxy->leaf);
        proxy->leaf = m_sets[0].insert(box, proxy);
        moved = true;
    } else {
        ++m_updates_call;
        if (Intersect(proxy->leaf->volume, box)) {  // moving: fattened and stretched ahead if it left its leaf
            const btVector3 delta = aabbMin - proxy->m_aabbMin;
            btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
            if (delta[0] < 0) velocity[0] = -velocity[0];
            if (delta[1] < 0) velocity[1] = -velocity[1];
            if (delta[2] < 0) velocity[2] = -velocity[2];
            if (m_sets[0].update(proxy->leaf, box, velocity, gDbvtMargin)) {
                ++m_updates_done;
                moved = true;
            }
        } else {  // teleported: the bare box
            m_sets[0].update(proxy->leaf, box);
            ++m_updates_done;
            moved = true;
        }
    }
    listRemove(proxy, m_stageRoots[proxy->stage]);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    proxy->stage = m_stageCurrent;
    listAppend(proxy, m_stageRoots[m_stageCurrent]);
    if (moved) {
        m_needcleanup = true;
        const ATTRIBUTE_ALIGNED16(btDbvtVolume) leafBox = proxy->leaf->volume;
        pairWith(m_sets[1].m_root, leafBox, proxy);
        pairWith(m_sets[0].m_root, leafBox, proxy);
    }
}

void restInFixedSet(btDbvtBroadphase& bp, btBroadphaseProxy* handle) {
    auto* p = static_cast<btDbvtProxy*>(handle);
    constexpr int kResting = btDbvtBroadphase::STAGECOUNT;
    if (!p || p->stage == kResting) return;
    listRemove(p, bp.m_stageRoots[p->stage]);
    bp.m_sets[0].remove(p->leaf);
    p->leaf = bp.m_sets[1].insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
    p->stage = kResting;
    listAppend(p, bp.m_stageRoots[kResting]);
}

}  // namespace tri
