// Queries against the world as Bullet holds it: overlap and ray queries for
// scripts, the particle volume's contact query, the character's sweep.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/engine/Log.h"
#include "platform/physics/ClosestPoints.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using namespace physics_internal;

namespace {

// Closer than this counts as touching for queries (metres).
constexpr float kTouchSlop = 1e-4f;

}  // namespace

// ---- queries ---------------------------------------------------------------------------

bool PhysicsWorld::queryMayFind(const btCollisionObject& o, LayerMask mask, bool withTriggers) const {
    // What the result callbacks would drop anyway, told from the object alone
    // before Bullet's narrow phase runs on it: an object carrying only
    // triggers when triggers are left out, and one collider on a layer outside
    // the mask. Objects of several colliders are decided per hit as before.
    if (!withTriggers && !o.hasContactResponse()) return false;
    if (o.getUserIndex() > 0)
        if (const Collider* c = colliderOf(&o, -1); c && !mask.contains(c->layer())) return false;
    return true;
}

void PhysicsWorld::contactQuery(btCollisionObject& probe, LayerMask mask, QueryTriggers triggers,
                                const std::function<void(Collider&)>& hit) {
    struct Callback final : btCollisionWorld::ContactResultCallback {
        PhysicsWorld* world;
        const btCollisionObject* probe;
        LayerMask mask;
        bool withTriggers;
        const std::function<void(Collider&)>* hit;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return world->queryMayFind(*static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, withTriggers) &&
                   ContactResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > kTouchSlop) return 0;
            const bool probeFirst = w0->getCollisionObject() == probe;
            Collider* c = world->colliderOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                                            probeFirst ? i1 : i0);
            if (!c || !mask.contains(c->layer()) || (!withTriggers && c->isTrigger())) return 0;
            (*hit)(*c);
            return 0;
        }
    } cb;
    cb.world = this;
    cb.probe = &probe;
    cb.mask = mask;
    cb.withTriggers = triggers == QueryTriggers::Include;
    cb.hit = &hit;
    cb.m_collisionFilterGroup = kAllGroups;
    cb.m_collisionFilterMask = kAllGroups;
    bullet_.world.contactTest(&probe, cb);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& centre, float radius, LayerMask mask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlapSphere(centre, radius, mask, triggers, out);
    return out;
}

void PhysicsWorld::overlapSphere(const glm::vec3& centre, float radius, LayerMask mask, QueryTriggers triggers,
                                 std::vector<Collider*>& out) {
    out.clear();
    if (!finite(centre) || !std::isfinite(radius) || radius < 0) {
        diagnostic("physics: overlapSphere needs a finite centre and a radius of 0 or more; nothing found");
        return;
    }
    if (mask.value == 0) return;
    flush();
    // What Bullet's contact test would find, without its machinery per object
    // (an algorithm and a manifold made and dropped for each): the broadphase's
    // boxes that meet the sphere's, then each sphere, capsule and box by its
    // closed form (ClosestPoints.h), with the rules of Bullet's own tests.
    // Other shapes go through Bullet's pair test.
    const bool withTriggers = triggers == QueryTriggers::Include;
    btSphereShape sphere(std::max(radius, 1e-4f));
    const btTransform at(btQuaternion::getIdentity(), toBt(centre));
    ShapeCore probeCore;
    coreOf(sphere, at, probeCore);
    btVector3 lo, hi;
    sphere.getAabb(at, lo, hi);

    // The broadphase's two trees walked for the boxes that meet the sphere's,
    // into a list kept from call to call: ParticlDetec asks every frame. (No
    // script runs inside this query, so it is free again when it ends.)
    static thread_local std::vector<btCollisionObject*> candidates;
    candidates.clear();
    {
        const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(lo, hi);
        bullet_.broadphase.objectsMeeting(bounds, candidates);
    }

    // Kept: a collider on the mask's layers, a trigger only when asked for.
    struct Keep {
        const PhysicsWorld* world;
        LayerMask mask;
        bool withTriggers;
        std::vector<Collider*>* out;
        void operator()(const btCollisionObject& o, int child) const {
            Collider* c = world->colliderOf(&o, child);
            if (c && mask.contains(c->layer()) && (withTriggers || !c->isTrigger())) out->push_back(c);
        }
    };
    const Keep keep{this, mask, withTriggers, &out};
    const btScalar probeThreshold = sphere.getContactBreakingThreshold(gContactBreakingThreshold);
    // Whether one convex part touches the probe as Bullet's contact test tells
    // it: two spheres once they overlap; the rest within the manifold's
    // breaking threshold; and all within the queries' slop.
    auto touches = [&](const btCollisionShape& part, const btTransform& pose, const btCollisionObject& o,
                       bool& answered) {
        ShapeCore core;
        ClosestPoints cp;
        answered = coreOf(part, pose, core) && closestPoints(probeCore, core, cp);
        if (!answered || cp.distance > kTouchSlop) return false;
        if (core.kind == ShapeCore::Kind::Point) return cp.distance <= 0;
        // A threshold is a shape's size times a positive factor, never below
        // zero: parts that overlap are within it, whichever the two are.
        if (cp.distance < 0) return true;
        const btScalar threshold = std::min(probeThreshold,
                                            o.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold));
        return core.kind == ShapeCore::Kind::Box ? cp.distance <= threshold : cp.distance < threshold;
    };
    // The probe as an object, for Bullet's pair test of the shapes without a
    // closed form: made only when one is met.
    std::optional<btCollisionObject> probe;
    for (btCollisionObject* o : candidates) {
        btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        // The filter groups and the objects left out before the narrow phase,
        // as the contact test's callback has them.
        if (!(proxy->m_collisionFilterGroup & kAllGroups) || !(kAllGroups & proxy->m_collisionFilterMask)) continue;
        if (!queryMayFind(*o, mask, withTriggers)) continue;
        const btCollisionShape* root = o->getCollisionShape();
        bool answered = false;
        if (!root->isCompound()) {
            if (touches(*root, o->getWorldTransform(), *o, answered)) keep(*o, -1);
        } else if (const auto* compound = static_cast<const btCompoundShape*>(root);
                   compound->getNumChildShapes() == 1 && compound->getChildShape(0)->isConvex()) {
            // One child (a collider off its body's origin): Bullet's compound
            // test first asks whether the child's box meets the probe's, in the
            // compound's frame (its tree) and then in the world.
            const btTransform& pose = o->getWorldTransform();
            const btTransform childPose = pose * compound->getChildTransform(0);
            const btCollisionShape& child = *compound->getChildShape(0);
            btVector3 clo, chi, llo, lhi;
            child.getAabb(childPose, clo, chi);
            sphere.getAabb(pose.inverse() * at, llo, lhi);
            const btDbvt* tree = compound->getDynamicAabbTree();
            const bool inTree = !tree || !tree->m_root ||
                                Intersect(tree->m_root->volume, btDbvtVolume::FromMM(llo, lhi));
            if (!inTree || !TestAabbAgainstAabb2(clo, chi, lo, hi)) continue;
            if (touches(child, childPose, *o, answered)) keep(*o, 0);
        }
        if (answered) continue;
        // No closed form: Bullet's own test of the pair.
        struct Pair final : btCollisionWorld::ContactResultCallback {
            const btCollisionObject* probe;
            const Keep* keep;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                     const btCollisionObjectWrapper* w1, int, int i1) override {
                if (cp.getDistance() > kTouchSlop) return 0;
                const bool probeFirst = w0->getCollisionObject() == probe;
                (*keep)(*(probeFirst ? w1 : w0)->getCollisionObject(), probeFirst ? i1 : i0);
                return 0;
            }
        } pair;
        if (!probe) {
            probe.emplace();
            probe->setCollisionShape(&sphere);
            probe->setWorldTransform(at);
        }
        pair.probe = &*probe;
        pair.keep = &keep;
        bullet_.world.contactPairTest(&*probe, o, pair);
    }
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
    const float len = glm::length(direction);
    if (!finite(origin) || !std::isfinite(len) || len < 1e-9f || !(maxDistance >= 0)) {
        diagnostic("physics: raycast needs a finite origin, a non-zero direction and a distance of 0 or more");
        return std::nullopt;
    }
    flush();
    const float dist = std::min(maxDistance, 1e7f);
    const btVector3 from = toBt(origin), to = toBt(origin + direction / len * dist);
    struct Callback final : btCollisionWorld::RayResultCallback {
        PhysicsWorld* world;
        LayerMask mask;
        bool withTriggers;
        Collider* best = nullptr;
        btVector3 normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return world->queryMayFind(*static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, withTriggers) &&
                   RayResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = world->colliderOf(r.m_collisionObject, idx);
            if (!c || !mask.contains(c->layer()) || (!withTriggers && c->isTrigger())) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = c;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.world = this;
    cb.mask = mask;
    cb.withTriggers = triggers == QueryTriggers::Include;
    cb.m_collisionFilterGroup = kAllGroups;
    cb.m_collisionFilterMask = kAllGroups;
    bullet_.world.rayTest(from, to, cb);
    if (!cb.best) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.best;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = origin + direction / len * hit.distance;
    hit.normal = glm::normalize(toGlm(cb.normal));
    return hit;
}

bool PhysicsWorld::sweepCharacter(const CharacterController& cc, const btConvexShape& shape, const glm::vec3& from,
                                  const glm::vec3& to, float& fraction, glm::vec3& normal) {
    struct Callback final : btCollisionWorld::ConvexResultCallback {
        PhysicsWorld* world;
        const btCollisionObject* self;
        const GameObject* selfObject;
        btVector3 dir;
        btVector3 normal{0, 0, 0};
        bool hit = false;
        // Its own capsule and objects carrying only triggers (which never stop
        // it) are passed over before Bullet's narrow phase: a capsule walking
        // inside a fighter's walk volume would otherwise run the penetration
        // search against it on every sweep, only for the hit to be dropped.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != self && o->hasContactResponse() && ConvexResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            if (r.m_hitCollisionObject == self) return m_closestHitFraction;
            const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = world->colliderOf(r.m_hitCollisionObject, idx);
            if (!c || c->isTrigger() || &c->gameObject() == selfObject) return m_closestHitFraction;
            const btVector3 n = normalInWorldSpace
                                    ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.dot(dir) >= 0) return m_closestHitFraction;  // touching, but moving away
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            hit = true;
            return r.m_hitFraction;
        }
    } cb;
    cb.world = this;
    cb.self = cc.host_ ? cc.host_->object.get() : nullptr;
    cb.selfObject = &cc.gameObject();
    cb.dir = toBt(to - from);
    cb.m_collisionFilterGroup = kAllGroups;
    cb.m_collisionFilterMask = kAllGroups;
    const btTransform a(btQuaternion::getIdentity(), toBt(from)), b(btQuaternion::getIdentity(), toBt(to));
    bullet_.world.convexSweepTest(&shape, a, b, cb, 0);
    if (!cb.hit) return false;
    fraction = cb.m_closestHitFraction;
    normal = glm::normalize(toGlm(cb.normal));
    return true;
}

}  // namespace tri
