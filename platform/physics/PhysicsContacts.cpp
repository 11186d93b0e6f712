// Contact pairs: Bullet's manifold start and end mark a pair, and after the
// step each marked pair is compared with what the scripts were last told,
// which yields the trigger enter/leave and collision enter notifications.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using namespace physics_internal;

// ---- contact pairs ---------------------------------------------------------------------

uint64_t PhysicsWorld::keyOf(const Collider& a, const Collider& b) const {
    const uint64_t x = std::min(a.id_, b.id_), y = std::max(a.id_, b.id_);
    return x << 32 | y;
}

PhysicsWorld::Pair* PhysicsWorld::findPair(uint64_t key) {
    auto it = pairs_.find(key);
    return it == pairs_.end() ? nullptr : &it->second;
}

void PhysicsWorld::erasePair(uint64_t key) {
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    for (Collider* c : {it->second.a, it->second.b}) {
        auto& v = c->pairs_;
        v.erase(std::remove(v.begin(), v.end(), key), v.end());
    }
    pairs_.erase(it);
}

void PhysicsWorld::queuePair(uint64_t key, Pair& p) {
    if (p.queued) return;
    p.queued = true;
    queuedPairs_.push_back(key);
}

void PhysicsWorld::resetPairs(Collider& c) {
    // The Bullet object is leaving (a rebuild): its manifolds go without Bullet
    // telling us. If the collider is back in place by the next step the touch
    // continues unreported; otherwise it ends.
    for (uint64_t key : c.pairs_)
        if (Pair* p = findPair(key)) {
            p->manifolds = 0;
            queuePair(key, *p);
        }
}

void PhysicsWorld::manifoldStarted(const btPersistentManifold& m) {
    if (m.getNumContacts() == 0) return;
    const btManifoldPoint& pt = m.getContactPoint(0);
    Collider* c0 = colliderOf(m.getBody0(), pt.m_index0);
    Collider* c1 = colliderOf(m.getBody1(), pt.m_index1);
    if (!c0 || !c1 || c0 == c1) return;
    const uint64_t key = keyOf(*c0, *c1);
    auto [it, fresh] = pairs_.try_emplace(key);
    Pair& p = it->second;
    if (fresh) {
        p.a = c0->id_ < c1->id_ ? c0 : c1;
        p.b = p.a == c0 ? c1 : c0;
        c0->pairs_.push_back(key);
        c1->pairs_.push_back(key);
    }
    ++p.manifolds;
    // Bullet's normal points from body 1 towards body 0.
    const glm::vec3 n = toGlm(pt.m_normalWorldOnB);
    p.normal = p.a == c0 ? n : -n;
    p.point = toGlm(pt.getPositionWorldOnB());
    // The manifold remembers its pair in the two companion ids, which the
    // discrete pipeline leaves alone; its end is then found without a lookup.
    auto& mm = const_cast<btPersistentManifold&>(m);
    mm.m_companionIdA = static_cast<int>(c0->id_);
    mm.m_companionIdB = static_cast<int>(c1->id_);
    queuePair(key, p);
}

void PhysicsWorld::manifoldEnded(const btPersistentManifold& m) {
    // Trust the ids only if they still name colliders carried by this
    // manifold's two objects.
    const auto a = static_cast<uint32_t>(m.m_companionIdA), b = static_cast<uint32_t>(m.m_companionIdB);
    if (a == 0 || b == 0 || a >= colliderById_.size() || b >= colliderById_.size()) return;
    Collider* c0 = colliderById_[a];
    Collider* c1 = colliderById_[b];
    // A host's Bullet object points back at it.
    if (!c0 || !c1 || !c0->host_ || !c1->host_ || c0->host_ != m.getBody0()->getUserPointer() ||
        c1->host_ != m.getBody1()->getUserPointer())
        return;
    auto& mm = const_cast<btPersistentManifold&>(m);
    mm.m_companionIdA = mm.m_companionIdB = 0;
    const uint64_t key = keyOf(*c0, *c1);
    if (Pair* p = findPair(key)) {
        if (p->manifolds > 0) --p->manifolds;
        queuePair(key, *p);
    }
}

// ---- notifications ---------------------------------------------------------------------

void PhysicsWorld::collectEvents() {
    for (uint64_t key : queuedPairs_) {
        Pair* p = findPair(key);
        if (!p) continue;
        p->queued = false;
        const bool touching = p->manifolds > 0;
        const bool trigger = p->a->isTrigger() || p->b->isTrigger();
        if (touching != p->reported) {
            const EventKind k = trigger ? (touching ? EventKind::TriggerEnter : EventKind::TriggerExit)
                                        : (touching ? EventKind::CollisionEnter : EventKind::CollisionExit);
            events_.push_back({k, key});
        } else if (!touching) {
            erasePair(key);
        }
    }
    queuedPairs_.clear();
}

void PhysicsWorld::dispatchEvents() {
    const auto events = std::move(events_);
    events_.clear();
    for (const Event& e : events) {
        Pair* p = findPair(e.key);
        if (!p) continue;  // one of the colliders left meanwhile
        const bool touching = p->manifolds > 0;
        if (touching == p->reported) continue;
        p->reported = touching;
        Collider* a = p->a;
        Collider* b = p->b;
        switch (e.kind) {
            case EventKind::TriggerEnter:
                deliverTrigger(true, *a, *b);
                if (findPair(e.key)) deliverTrigger(true, *b, *a);
                break;
            case EventKind::TriggerExit:
                erasePair(e.key);
                deliverTrigger(false, *a, *b);
                if (a->id_ && b->id_) deliverTrigger(false, *b, *a);
                break;
            case EventKind::CollisionEnter: {
                Rigidbody* ra = a->attachedRigidbody();
                Rigidbody* rb = b->attachedRigidbody();
                const glm::vec3 va = ra ? ra->velocity() : glm::vec3(0);
                const glm::vec3 vb = rb ? rb->velocity() : glm::vec3(0);
                Collision ca{b, rb, p->point, p->normal, va - vb};
                Collision cb{a, ra, p->point, -p->normal, vb - va};
                deliverCollision(*a, *b, ca);
                if (findPair(e.key)) deliverCollision(*b, *a, cb);
                break;
            }
            case EventKind::CollisionExit:
                erasePair(e.key);
                break;
        }
    }
}

template <class F>
void PhysicsWorld::eachScriptTarget(Collider& c, F&& fn) {
    GameObject& own = c.gameObject();
    forEachLiveScript(own, fn);
    // Also the object of the rigid body the collider moves with.
    if (Host* h = c.host_; h && h->body && &h->body->gameObject() != &own) forEachLiveScript(h->body->gameObject(), fn);
}

void PhysicsWorld::deliverTrigger(bool enter, Collider& self, Collider& other) {
    GameObject* exclude = &other.gameObject();
    eachScriptTarget(self, [&](Script& s) {
        if (&s.gameObject() == exclude) return;
        if (enter)
            engine_.guard(s, "onTriggerEnter", [&] { s.onTriggerEnter(other); });
        else
            engine_.guard(s, "onTriggerExit", [&] { s.onTriggerExit(other); });
    });
}

void PhysicsWorld::deliverCollision(Collider& self, Collider& other, const Collision& info) {
    GameObject* exclude = &other.gameObject();
    eachScriptTarget(self, [&](Script& s) {
        if (&s.gameObject() == exclude) return;
        engine_.guard(s, "onCollisionEnter", [&] { s.onCollisionEnter(info); });
    });
}

}  // namespace tri
