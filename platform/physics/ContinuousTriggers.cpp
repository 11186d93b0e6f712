// Fast trigger bodies. Bullet finds contacts at the poses a step starts from,
// so a shell samples its path once per step: a shell that moves farther in one
// step than its own thickness plus a volume's thickness can jump over that
// volume without ever overlapping it. After Bullet's step each trigger body
// that moved that far sweeps its shape from the pose it started from to the
// pose it reached; whatever it crossed and was not already touching gets a
// contact of one step, so the scripts hear the enter in this step and the
// leave in the next (unless the shell stays inside), as for a slow shell.
//
// Only bodies that could have skipped something sweep: the world keeps the
// smallest thickness of any shape it built, and a body sweeps when its step is
// longer than its own thickness plus that. A volley of shells through thick
// volumes costs nothing extra.
#include <algorithm>
#include <functional>
#include <limits>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace tri {

using namespace physics_internal;

namespace {

// Collects every object the sweep touches, with the child shape hit.
struct SweepHits final : btCollisionWorld::ConvexResultCallback {
    struct Hit {
        const btCollisionObject* object;
        int child;
        btVector3 point, normal;
    };
    const btCollisionObject* self = nullptr;
    std::vector<Hit>* out = nullptr;
    // Objects the sweeper already touches: a hit on them would be dropped, and
    // sweeping against them is the costly case (a shell flying inside a
    // fighter's walk volume runs Bullet's penetration search every step).
    std::function<bool(const btCollisionObject*)> touching;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ConvexResultCallback::needsCollision(proxy) &&
               !touching(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        out->push_back({r.m_hitCollisionObject, child, r.m_hitPointLocal, r.m_hitNormalLocal});
        return m_closestHitFraction;  // keep every hit, not only the nearest
    }
};

float thickness(const btCollisionShape& s) {
    btVector3 lo, hi;
    s.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 e = hi - lo;
    return std::min({e.x(), e.y(), e.z()});
}

}  // namespace

void PhysicsWorld::noteShapeThickness(float metres) {
    if (metres > 0) thinnestShape_ = std::min(thinnestShape_, metres);
}

void PhysicsWorld::releaseSweptContacts() {
    for (uint64_t key : sweptPairs_)
        if (Pair* p = findPair(key); p && p->swept) {
            p->swept = false;
            if (p->manifolds > 0) --p->manifolds;
            queuePair(key, *p);
        }
    sweptPairs_.clear();
}

void PhysicsWorld::sweepFastTriggers() {
    releaseSweptContacts();
    if (!std::isfinite(thinnestShape_)) return;
    std::vector<SweepHits::Hit> hits;
    for (Host* h : movedBodies_) {
        if (h->kind != Host::Kind::Body || h->colliders.empty()) continue;
        auto* body = btRigidBody::upcast(h->object.get());
        if (!body || !(body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
        bool ok;
        const btTransform from = framePose(*h->frame, ok);  // not yet written back: the step's start
        if (!ok) continue;
        const btTransform& to = h->pose;
        const btScalar travel = (to.getOrigin() - from.getOrigin()).length();
        if (travel <= thinnestShape_) continue;
        const btCollisionShape* root = body->getCollisionShape();
        if (travel <= thinnestShape_ + thickness(*root)) continue;

        // Each convex part of the body sweeps on its own, so a hit names the
        // body's collider that made it.
        auto sweepPart = [&](const btConvexShape& shape, const btTransform& offset, Collider* own) {
            if (!own) return;
            hits.clear();
            SweepHits cb;
            cb.self = body;
            cb.out = &hits;
            cb.touching = [this, own](const btCollisionObject* o) {
                // One collider on the object: its pair is known without the child hit.
                const Collider* other = o->getUserIndex() > 0 ? colliderOf(o, -1) : nullptr;
                return other && other != own && findPair(keyOf(*own, *other)) != nullptr;
            };
            cb.m_collisionFilterGroup = body->getBroadphaseHandle()->m_collisionFilterGroup;
            cb.m_collisionFilterMask = body->getBroadphaseHandle()->m_collisionFilterMask;
            bullet_.world.convexSweepTest(&shape, from * offset, to * offset, cb);
            for (const SweepHits::Hit& hit : hits) {
                Collider* other = colliderOf(hit.object, hit.child);
                if (!other || other == own || other->host_ == h || (other->host_ && other->host_->owner == h)) continue;
                if (&other->gameObject() == &own->gameObject()) continue;
                const uint64_t key = keyOf(*own, *other);
                if (findPair(key)) continue;  // touching already, or its change is pending
                Pair& p = pairs_[key];
                p.a = own->id_ < other->id_ ? own : other;
                p.b = p.a == own ? other : own;
                own->pairs_.push_back(key);
                other->pairs_.push_back(key);
                p.manifolds = 1;
                p.swept = true;
                const glm::vec3 n = toGlm(hit.normal);  // from the other towards the sweeper
                p.normal = p.a == own ? n : -n;
                p.point = toGlm(hit.point);
                queuePair(key, p);
                sweptPairs_.push_back(key);
            }
        };
        if (root->isConvex()) {
            sweepPart(*static_cast<const btConvexShape*>(root), btTransform::getIdentity(), h->colliders[0]);
        } else if (root->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(root);
            for (int i = 0; i < compound->getNumChildShapes() && static_cast<size_t>(i) < h->colliders.size(); ++i)
                if (compound->getChildShape(i)->isConvex())
                    sweepPart(*static_cast<const btConvexShape*>(compound->getChildShape(i)),
                              compound->getChildTransform(i), h->colliders[static_cast<size_t>(i)]);
        }
    }
}

}  // namespace tri
