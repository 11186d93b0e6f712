// Fast trigger bodies. Bullet finds contacts at the poses a step starts from,
// so a shell samples its path once per step: a shell that moves farther in one
// step than its own thickness plus a volume's thickness can jump over that
// volume without ever overlapping it. After Bullet's step each trigger body
// that moved that far sweeps its shape from the pose it started from to the
// pose it reached (a sphere against a sphere, capsule or box by SphereCast.h);
// whatever it crossed and was not already touching gets a contact of one step,
// so the scripts hear the enter in this step and the leave in the next (unless
// the shell stays inside), as for a slow shell.
//
// Only bodies that could have skipped something sweep: the world keeps the
// smallest thickness of any shape it built, and a body sweeps when its step is
// longer than its own thickness plus that. A volley of shells through thick
// volumes costs nothing extra.
//
// What a sweep may cross Bullet has found already: a dynamic body's box in the
// broadphase covers its pose at the step's start and the pose its velocity
// leads to, and Bullet's narrow phase visits every pair of boxes that meet,
// where the pairs of sweeping bodies are noted. A body whose path stayed inside
// that box (it flew straight at the speed it had: a shell) sweeps against its
// noted pairs only. One that did not (a force started it this step, or it
// turned) asks the broadphase tree, as every sweep once did; in a crowd of
// thousands that ray through the whole tree was most of a sweep's cost.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SphereCast.h"

namespace tri {

using namespace physics_internal;

namespace {

// Collects every object the sweep touches, with the child shape hit.
struct SweepHits final : btCollisionWorld::ConvexResultCallback {
    struct Hit {
        const btCollisionObject* object;
        int child;
        btScalar fraction;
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
        out->push_back({r.m_hitCollisionObject, child, r.m_hitFraction, r.m_hitPointLocal, r.m_hitNormalLocal});
        return m_closestHitFraction;  // keep every hit, not only the nearest
    }
};

// How far from 1 the dot product of two rotations may be for a sweep to take
// them as one (a shell in straight flight, its rotation renormalised by Bullet).
constexpr btScalar kSameRotation = 1e-6f;

float thickness(const btCollisionShape& s) {
    btVector3 lo, hi;
    s.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 e = hi - lo;
    return std::min({e.x(), e.y(), e.z()});
}

// A sweeping body's thickness, worked out the first time it is asked (a
// body's shape stays as it was built), so a step reads the shape of none.
float thicknessOf(Host& h) {
    if (h.thickness < 0) h.thickness = thickness(*h.object->getCollisionShape());
    return h.thickness;
}

bool within(const btVector3& lo, const btVector3& hi, const btVector3& outerLo, const btVector3& outerHi) {
    return lo.x() >= outerLo.x() && lo.y() >= outerLo.y() && lo.z() >= outerLo.z() && hi.x() <= outerHi.x() &&
           hi.y() <= outerHi.y() && hi.z() <= outerHi.z();
}

bool meets(const btVector3& lo, const btVector3& hi, const btDbvtVolume& v) {
    const btVector3 &vlo = v.Mins(), &vhi = v.Maxs();
    return lo.x() <= vhi.x() && lo.y() <= vhi.y() && lo.z() <= vhi.z() && vlo.x() <= hi.x() && vlo.y() <= hi.y() &&
           vlo.z() <= hi.z();
}

// The sphere's cast against one object, as btCollisionWorld::objectQuerySingle
// hands Bullet's cast result on; false when the object's shape has no closed
// form (Bullet's own cast answers then).
bool castOne(const btSphereShape& sphere, const btTransform& from, const btTransform& to, btCollisionObject& o,
             SweepHits& cb) {
    SphereCastHit hit;
    switch (castSphere(sphere, from, to, *o.getCollisionShape(), o.getWorldTransform(), hit)) {
        case SphereCast::NoClosedForm:
            return false;
        case SphereCast::Miss:
            return true;
        case SphereCast::Hit:
            break;
    }
    if (hit.normal.length2() > btScalar(0.0001) && hit.fraction < cb.m_closestHitFraction) {
        hit.normal.normalize();
        btCollisionWorld::LocalConvexResult r(&o, nullptr, hit.normal, hit.point, hit.fraction);
        cb.addSingleResult(r, true);
    }
    return true;
}

}  // namespace

void PhysicsWorld::noteShapeThickness(float metres) {
    if (metres > 0) thinnestShape_ = std::min(thinnestShape_, metres);
}

float PhysicsWorld::thicknessInStep(const btCollisionShape& shape) {
    StepThickness& t = stepThickness_;
    if (t.step != stepSerial_ || t.shape != &shape) {
        t.step = stepSerial_;
        t.shape = &shape;
        t.metres = thickness(shape);
    }
    return t.metres;
}

bool PhysicsWorld::mayReach(const btCollisionObject& sweeper) {
    // A body whose speed will not carry it far enough to sweep notes nothing
    // (a volley of slow shells); should the step carry it that far after all,
    // it sweeps through the tree. Its thickness comes from its shape (one for
    // all the shells), not from its host.
    const btScalar reach =
        (sweeper.getInterpolationWorldTransform().getOrigin() - sweeper.getWorldTransform().getOrigin()).length();
    return reach > thinnestShape_ + thicknessInStep(*sweeper.getCollisionShape());
}

void PhysicsWorld::onReachPredicted(void* world, btRigidBody& body) {
    // Marked as its pose is predicted, in the body's own mark (read by the
    // narrow phase with the pair anyway): the narrow phase then passes over a
    // slow body's pairs without its poses, its shape or its sweep mark.
    auto& w = *static_cast<PhysicsWorld*>(world);
    const int slot = DynamicsWorld::slotOf(body);
    if (slot < 0) return;
    if (!w.mayReach(body)) {
        body.setUserIndex2(kSlowUnpairedSweeper);
        return;
    }
    body.setUserIndex2(kSweeper);
    SweepMark& mark = w.sweepMarkOf(slot);
    mark.step = w.stepSerial_;
    mark.head = kNoCandidate;
}

void PhysicsWorld::noteSweepCandidates(const btBroadphasePair& pair) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto note = [this](btCollisionObject& sweeper, btCollisionObject* other) {
        // A body without a slot (none is dynamic without one) notes nothing:
        // should it sweep, it sweeps through the tree.
        const int slot = DynamicsWorld::slotOf(sweeper);
        if (slot < 0) return;
        SweepMark& mark = sweepMarkOf(slot);
        // Marked when its pose was predicted (in a world of many bodies);
        // otherwise at its first pair.
        if (mark.step != stepSerial_) {
            mark.step = stepSerial_;
            mark.head = kNoCandidate;
            if (!mayReach(sweeper)) {
                sweeper.setUserIndex2(kSlowSweeper);
                return;
            }
        }
        sweepCandidates_.push_back({other, mark.head});
        mark.head = static_cast<uint32_t>(sweepCandidates_.size() - 1);
    };
    auto visit = [&note](btCollisionObject& o, btCollisionObject* other) {
        switch (o.getUserIndex2()) {
            case kSweeper:
                note(o, other);
                break;
            case kSlowUnpairedSweeper:  // should it sweep after all, through the tree
                o.setUserIndex2(kSlowSweeper);
                break;
            default:
                break;
        }
    };
    visit(*o0, o1);
    visit(*o1, o0);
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
        // The step's travel was measured as Bullet handed the pose over, and
        // what went too short a way for a sweep is not here (bodyMoved): a
        // body that may not sweep, or (its thickness known) went no farther
        // than the thinnest shape and it are thick.
        const btTransform& from = h->startPose;
        const btTransform& to = h->pose;
        const btScalar travel = h->stepTravel;
        if (travel < 0) continue;  // here for its riders
        if (h->kind != Host::Kind::Body || h->colliders.empty()) continue;
        auto* body = btRigidBody::upcast(h->object.get());
        if (!body || !(body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
        if (travel <= thinnestShape_ + thicknessOf(*h)) continue;
        const btCollisionShape* root = body->getCollisionShape();

        // A path that stayed inside the body's box in the broadphase and kept
        // its rotation (but for rounding; the box has Bullet's contact
        // threshold to spare) can only cross what the body's noted pairs hold.
        // A body with no pair noted in this step has none.
        btBroadphaseProxy* proxy = body->getBroadphaseHandle();
        const bool straight = std::abs(from.getRotation().dot(to.getRotation())) > 1 - kSameRotation;
        const int slot = DynamicsWorld::slotOf(*body);
        uint32_t first = kNotNoted;
        if (slot >= 0) {
            const int marked = body->getUserIndex2();
            const SweepMark* mark =
                static_cast<size_t>(slot) < sweepMarks_.size() ? &sweepMarks_[static_cast<size_t>(slot)] : nullptr;
            if (marked == kSlowSweeper)
                first = kNotNoted;  // too slow to note its pairs, and it had some
            else if (marked == kSlowUnpairedSweeper)
                first = kNoCandidate;  // no pair noted: it has none
            else
                first = mark && mark->step == stepSerial_ ? mark->head : kNoCandidate;
        }
        // Each convex part of the body sweeps on its own, so a hit names the
        // body's collider that made it.
        // A part at the body's origin (a shell's one sphere) has no offset.
        auto sweepPart = [&](const btConvexShape& shape, const btTransform* offset, Collider* own) {
            if (!own) return;
            hits.clear();
            btTransform partFrom = from, partTo = to;
            if (offset) {
                partFrom = from * *offset;
                partTo = to * *offset;
            }
            btVector3 lo, hi, lo2, hi2;
            shape.getAabb(partFrom, lo, hi);
            shape.getAabb(partTo, lo2, hi2);
            lo.setMin(lo2);
            hi.setMax(hi2);
            auto touching = [this, own](const btCollisionObject* o) {
                // One collider on the object: its pair is known without the child hit.
                const Collider* other = o->getUserIndex() > 0 ? colliderOf(o, -1) : nullptr;
                return other && other != own && findPair(keyOf(*own, *other)) != nullptr;
            };
            // A shell's sphere against a sphere, capsule or box by the closed
            // form of Bullet's cast (SphereCast.h); other shapes by Bullet's.
            const auto* sphere = shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE
                                     ? static_cast<const btSphereShape*>(&shape)
                                     : nullptr;
            SweepHits cb;
            cb.self = body;
            cb.out = &hits;
            cb.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
            cb.m_collisionFilterMask = proxy->m_collisionFilterMask;
            if (straight && first != kNotNoted && within(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) {
                for (uint32_t i = first; i != kNoCandidate; i = sweepCandidates_[i].next) {
                    btCollisionObject* o = sweepCandidates_[i].other;
                    btBroadphaseProxy* p = o->getBroadphaseHandle();
                    // What the tree's ray would have left out: boxes off the path.
                    if (!p || !meets(lo, hi, static_cast<btDbvtProxy*>(p)->leaf->volume)) continue;
                    if (!cb.ConvexResultCallback::needsCollision(p) || touching(o)) continue;
                    if (sphere && castOne(*sphere, partFrom, partTo, *o, cb)) continue;
                    btCollisionWorld::objectQuerySingle(&shape, partFrom, partTo, o, o->getCollisionShape(),
                                                        o->getWorldTransform(), cb, 0);
                }
            } else {  // it left its box: the broadphase's ray through the tree
                cb.touching = touching;
                bullet_.world.convexSweepTest(&shape, partFrom, partTo, cb);
            }
            // Nearest first, as the shell meets them.
            std::stable_sort(hits.begin(), hits.end(),
                             [](const SweepHits::Hit& x, const SweepHits::Hit& y) { return x.fraction < y.fraction; });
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
            sweepPart(*static_cast<const btConvexShape*>(root), nullptr, h->colliders[0]);
        } else if (root->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(root);
            for (int i = 0; i < compound->getNumChildShapes() && static_cast<size_t>(i) < h->colliders.size(); ++i)
                if (compound->getChildShape(i)->isConvex())
                    sweepPart(*static_cast<const btConvexShape*>(compound->getChildShape(i)),
                              &compound->getChildTransform(i), h->colliders[static_cast<size_t>(i)]);
        }
    }
}

}  // namespace tri
