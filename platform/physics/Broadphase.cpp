#include "platform/physics/Broadphase.h"

// Bullet built for SSE (not the case on Linux) has box arithmetic of its own,
// with its own order of sums; the lanes below follow its generic build, so
// they stand in for it only there.
#if defined(__SSE2__) && !defined(BT_USE_SSE)
#define TRI_BROADPHASE_LANES 1
#include <emmintrin.h>
#else
#define TRI_BROADPHASE_LANES 0
#endif

namespace tri {

namespace {

// A box held for a walk down a tree, and whether a node's box meets it: the
// answer of Bullet's Intersect (each axis: lo <= other's hi and hi >= other's
// lo, false where a NaN is compared), in two comparisons of three lanes
// instead of six branches.
#if TRI_BROADPHASE_LANES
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

#if TRI_BROADPHASE_LANES
// Bullet's tree arithmetic (its generic build, which is the one it runs here)
// lane by lane: the same comparisons and the same sums in the same order, so
// the same tree comes out, node for node.
__m128 lanes(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// Merge: each axis the smaller low (a's where a's is smaller) and the larger high.
void merge(const btDbvtVolume& a, const btDbvtVolume& b, btDbvtVolume& r) {
    const __m128 lo = _mm_min_ps(lanes(a.Mins()), lanes(b.Mins()));
    const __m128 hi = _mm_max_ps(lanes(a.Maxs()), lanes(b.Maxs()));
    _mm_storeu_ps(r.tMins().m_floats, lo);
    _mm_storeu_ps(r.tMaxs().m_floats, hi);
}

// Contain: `outer` holds `inner` on every axis.
bool holds(const btDbvtVolume& outer, const btDbvtVolume& inner) {
    const __m128 m = _mm_and_ps(_mm_cmple_ps(lanes(outer.Mins()), lanes(inner.Mins())),
                                _mm_cmpge_ps(lanes(outer.Maxs()), lanes(inner.Maxs())));
    return (_mm_movemask_ps(m) & 7) == 7;
}

// NotEqual: any bound differs (a NaN differs from everything).
bool differs(const btDbvtVolume& a, const btDbvtVolume& b) {
    const __m128 m = _mm_or_ps(_mm_cmpneq_ps(lanes(a.Mins()), lanes(b.Mins())),
                               _mm_cmpneq_ps(lanes(a.Maxs()), lanes(b.Maxs())));
    return (_mm_movemask_ps(m) & 7) != 0;
}

// Select: which child a leaf whose doubled centre is `centre` goes down to.
// Bullet's Proximity, |dx| + |dy| + |dz| of the doubled centres summed in that
// order, for both children side by side in two lanes; the first child only if
// strictly nearer (a NaN goes to the second).
int nearer(__m128 centre, const btDbvtVolume& a, const btDbvtVolume& b) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 da = _mm_andnot_ps(sign, _mm_sub_ps(centre, _mm_add_ps(lanes(a.Mins()), lanes(a.Maxs()))));
    const __m128 db = _mm_andnot_ps(sign, _mm_sub_ps(centre, _mm_add_ps(lanes(b.Mins()), lanes(b.Maxs()))));
    const __m128 xy = _mm_unpacklo_ps(da, db);  // ax bx ay by
    const __m128 z = _mm_unpackhi_ps(da, db);   // az bz
    const __m128 sum = _mm_add_ps(_mm_add_ps(xy, _mm_movehl_ps(xy, xy)), z);
    return _mm_comilt_ss(sum, _mm_shuffle_ps(sum, sum, 1)) ? 0 : 1;
}
#else
void merge(const btDbvtVolume& a, const btDbvtVolume& b, btDbvtVolume& r) { Merge(a, b, r); }
bool holds(const btDbvtVolume& outer, const btDbvtVolume& inner) { return outer.Contain(inner); }
bool differs(const btDbvtVolume& a, const btDbvtVolume& b) { return NotEqual(a, b); }
#endif

int indexOf(const btDbvtNode* node) { return node->parent->childs[1] == node; }

// A node given back: Bullet keeps one spare and frees the one it held.
void dropNode(btDbvt& tree, btDbvtNode* node) {
    btAlignedFree(tree.m_free);
    tree.m_free = node;
}

btDbvtNode* takeNode(btDbvt& tree, btDbvtNode* parent) {
    btDbvtNode* node;
    if (tree.m_free) {
        node = tree.m_free;
        tree.m_free = nullptr;
    } else {
        node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    }
    node->parent = parent;
    node->data = nullptr;
    node->childs[1] = nullptr;
    return node;
}

// Takes a leaf out of its tree; returns where Bullet starts putting it back
// from (the lowest node whose box did not change, or the root).
btDbvtNode* removeLeaf(btDbvt& tree, btDbvtNode* leaf) {
    if (leaf == tree.m_root) {
        tree.m_root = nullptr;
        return nullptr;
    }
    btDbvtNode* parent = leaf->parent;
    btDbvtNode* prev = parent->parent;
    btDbvtNode* sibling = parent->childs[1 - indexOf(leaf)];
    if (!prev) {
        tree.m_root = sibling;
        sibling->parent = nullptr;
        dropNode(tree, parent);
        return tree.m_root;
    }
    prev->childs[indexOf(parent)] = sibling;
    sibling->parent = prev;
    dropNode(tree, parent);
    while (prev) {
        const ATTRIBUTE_ALIGNED16(btDbvtVolume) before = prev->volume;
        merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
        if (!differs(before, prev->volume)) break;
        prev = prev->parent;
    }
    return prev ? prev : tree.m_root;
}

// Puts a leaf in below `root`: down to the nearer child at each node, then a
// new node joining the leaf reached and this one, boxes widened upwards.
void insertLeaf(btDbvt& tree, btDbvtNode* root, btDbvtNode* leaf) {
    if (!tree.m_root) {
        tree.m_root = leaf;
        leaf->parent = nullptr;
        return;
    }
#if TRI_BROADPHASE_LANES
    const __m128 centre = _mm_add_ps(lanes(leaf->volume.Mins()), lanes(leaf->volume.Maxs()));
    while (!root->isleaf()) {
        root = root->childs[nearer(centre, root->childs[0]->volume, root->childs[1]->volume)];
    }
#else
    while (!root->isleaf())
        root = root->childs[Select(leaf->volume, root->childs[0]->volume, root->childs[1]->volume)];
#endif
    btDbvtNode* prev = root->parent;
    btDbvtNode* node = takeNode(tree, prev);
    merge(leaf->volume, root->volume, node->volume);
    if (prev) {
        prev->childs[indexOf(root)] = node;
        node->childs[0] = root;
        root->parent = node;
        node->childs[1] = leaf;
        leaf->parent = node;
        do {
            if (holds(prev->volume, node->volume)) break;
            merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
            node = prev;
        } while ((prev = node->parent) != nullptr);
    } else {
        node->childs[0] = root;
        root->parent = node;
        node->childs[1] = leaf;
        leaf->parent = node;
        tree.m_root = node;
    }
}

// btDbvt::insert: a new leaf, put in from the root.
btDbvtNode* insertNew(btDbvt& tree, const btDbvtVolume& volume, void* data) {
    btDbvtNode* leaf = takeNode(tree, nullptr);
    leaf->volume = volume;
    leaf->data = data;
    insertLeaf(tree, tree.m_root, leaf);
    ++tree.m_leaves;
    return leaf;
}

// btDbvt::remove: the leaf out and given back.
void removeOld(btDbvt& tree, btDbvtNode* leaf) {
    removeLeaf(tree, leaf);
    dropNode(tree, leaf);
    --tree.m_leaves;
}

// btDbvt::update(leaf, volume): out of the tree and back in with its new box.
void reinsert(btDbvt& tree, btDbvtNode* leaf, const btDbvtVolume& volume) {
    btDbvtNode* root = removeLeaf(tree, leaf);
    if (root) {
        if (tree.m_lkhd >= 0) {
            for (int i = 0; i < tree.m_lkhd && root->parent; ++i) root = root->parent;
        } else {
            root = tree.m_root;
        }
    }
    leaf->volume = volume;
    insertLeaf(tree, root, leaf);
}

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

template <class Leaf>
void Broadphase::walk(const btDbvtNode* root, const btDbvtVolume& box, Leaf&& leaf) {
    const HeldBox held(box);
    if (!root || !held.meets(root->volume)) return;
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
        } else {
            leaf(n);
        }
    } while (depth > 0);
}

void Broadphase::pairWith(const btDbvtNode* root, const btDbvtVolume& box, btDbvtProxy* self) {
    btOverlappingPairCache* cache = m_paircache;
    // With no filter of its own the cache turns a pair down by the groups and
    // masks alone (btHashedOverlappingPairCache::needsBroadphaseCollision).
    const bool groupsOnly = cache->getOverlapFilterCallback() == nullptr;
    const btDbvtNode* const selfLeaf = self->leaf;
    walk(root, box, [&](const btDbvtNode* n) {
        if (n == selfLeaf) return;
        auto* other = static_cast<btDbvtProxy*>(n->data);
        if (!groupsOnly || ((other->m_collisionFilterGroup & self->m_collisionFilterMask) != 0 &&
                            (self->m_collisionFilterGroup & other->m_collisionFilterMask) != 0))
            cache->addOverlappingPair(other, self);
        ++m_newpairs;  // Bullet counts every leaf it reaches, turned down or not
    });
}

void Broadphase::objectsMeeting(const btDbvtVolume& box, std::vector<btCollisionObject*>& out) {
    for (const btDbvt& set : m_sets)
        walk(set.m_root, box, [&out](const btDbvtNode* n) {
            out.push_back(static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(n->data)->m_clientObject));
        });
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
    proxy->leaf = insertNew(m_sets[0], box, proxy);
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
        removeOld(m_sets[1], proxy->leaf);
        proxy->leaf = insertNew(m_sets[0], box, proxy);
        moved = true;
    } else {
        ++m_updates_call;
        const btDbvtVolume& fat = proxy->leaf->volume;
        if (!HeldBox(box).meets(fat)) {  // teleported: the bare box
            reinsert(m_sets[0], proxy->leaf, box);
            ++m_updates_done;
            moved = true;
        } else if (!holds(fat, box)) {  // it left its fattened box: fattened anew and stretched ahead
            // (most calls find it still inside, where Bullet works out the
            // stretch only for its tree to throw it away)
            const btVector3 delta = aabbMin - proxy->m_aabbMin;
            btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
            if (delta[0] < 0) velocity[0] = -velocity[0];
            if (delta[1] < 0) velocity[1] = -velocity[1];
            if (delta[2] < 0) velocity[2] = -velocity[2];
            box.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
            box.SignedExpand(velocity);
            reinsert(m_sets[0], proxy->leaf, box);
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
