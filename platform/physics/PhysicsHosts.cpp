// Hosts: the Bullet objects that carry colliders (static, moving, a body's
// compound, a body's riding triggers, the character capsule), and the shared
// shapes they are built from.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/VehicleController.h"

namespace tri {

using namespace physics_internal;

namespace {

bool nearIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(q.w()) - 1) < 1e-6f;
}

// Whether `o` will be active once its scene is switched in.
bool willBeActive(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// Whether a body enabled on `o` or above it will carry o's colliders.
bool bodyAbove(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        for (const auto& comp : p->components())
            if (auto* rb = dynamic_cast<const Rigidbody*>(comp.get()); rb && rb->enabled()) return true;
    return false;
}

// Proxies go into the resting tree in a scattered order: a tree grown from
// objects in scene order (rows of a level) comes out deep and slow to insert into.
constexpr unsigned kStagingSeed = 0x5eed;
// Clock reads are spaced out: one item costs well under a microsecond.
constexpr size_t kItemsPerClockRead = 32;
// How many takes ahead settleTakes asks for the memory it will write.
constexpr size_t kSettleAhead = 12;

}  // namespace

// ---- hosts ----------------------------------------------------------------------------

btTransform PhysicsWorld::framePose(const GameObject& o, bool& ok) const {
    const glm::vec3 p = o.transform().position();
    const glm::quat q = o.transform().rotation();
    ok = finite(p) && finite(q);
    return ok ? toBt(p, q) : btTransform::getIdentity();
}

template <class Desc>
ShapeKey PhysicsWorld::keyOf(const Desc& d) {
    ShapeKey key{};
    key.shape = static_cast<int>(d.shape);
    switch (d.shape) {
        case Collider::Shape::Box:
            key.dims = {d.halfExtents.x, d.halfExtents.y, d.halfExtents.z};
            break;
        case Collider::Shape::Sphere:
            key.dims = {d.radius, 0, 0};
            break;
        case Collider::Shape::Capsule:
            key.dims = {d.radius, d.height, 0};
            key.axis = d.axis;
            break;
    }
    return key;
}

// The versions of o's transform and those above it, summed: they only grow,
// so an unchanged sum means no transform on the way up was written.
static uint64_t chainVersions(const GameObject& o) {
    uint64_t sum = 0;
    for (const GameObject* p = &o; p; p = p->parent()) sum += p->transform().version();
    return sum;
}

bool PhysicsWorld::shapeFor(Collider& c, const glm::vec3& scale, std::shared_ptr<btCollisionShape>& out) {
    Collider::ShapeDesc d;
    std::string why;
    if (!c.describeShape(glm::abs(scale), d, why)) {
        diagnostic("physics: " + where(c) + ": " + why + "; the collider is left out of the physics world");
        c.rejected_ = true;
        return false;
    }
    // Colliders of the same shape and size share one Bullet shape (a volley of
    // shells is one sphere): Bullet never changes a shape it is given, and the
    // step then reads one shape instead of one per body.
    const ShapeKey key = keyOf(d);
    noteShapeThickness(d.shape == Collider::Shape::Box ? 2 * std::min({d.halfExtents.x, d.halfExtents.y, d.halfExtents.z})
                                                       : 2 * d.radius);
    std::weak_ptr<btCollisionShape>& cached = shapeCache_[key];
    if ((out = cached.lock())) return true;
    btCollisionShape* made = nullptr;
    switch (d.shape) {
        case Collider::Shape::Box:
            made = new btBoxShape(toBt(d.halfExtents));
            break;
        case Collider::Shape::Sphere:
            made = new btSphereShape(d.radius);
            break;
        case Collider::Shape::Capsule: {
            const float cyl = d.height - 2 * d.radius;
            if (cyl <= 0)
                made = new btSphereShape(d.radius);
            else if (d.axis == 0)
                made = new btCapsuleShapeX(d.radius, cyl);
            else if (d.axis == 2)
                made = new btCapsuleShapeZ(d.radius, cyl);
            else
                made = new btCapsuleShape(d.radius, cyl);
            break;
        }
    }
    out.reset(made);
    cached = out;
    // Sizes no longer used leave the cache once it has doubled.
    if (shapeCache_.size() > 2 * shapeCacheLive_ + 64) {
        std::erase_if(shapeCache_, [](const auto& e) { return e.second.expired(); });
        shapeCacheLive_ = shapeCache_.size();
    }
    return true;
}


void PhysicsWorld::addToBullet(Host& h, int group, int mask) {
    // A host of one collider keeps that collider's id on the Bullet object, so
    // the contact callbacks find it without reading the host (see colliderOf).
    h.object->setUserIndex(h.colliders.size() == 1 && h.colliders[0] ? static_cast<int>(h.colliders[0]->id_) : -1);
    // Bounds refreshed by the flush when it moves them (see DynamicsWorld).
    if (h.kind == Host::Kind::Static || h.kind == Host::Kind::Character) h.object->setUserIndex2(kOwnBounds);
    // A dynamic trigger body (a shell) may sweep its path after a fast step.
    h.sweeps = h.kind == Host::Kind::Body && !h.object->isStaticOrKinematicObject() &&
               (h.object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (h.sweeps) h.object->setUserIndex2(kSweeper);
    // A kinematic trigger body's velocity is worked out when read.
    if (h.kind == Host::Kind::Body && h.object->isKinematicObject() &&
        (h.object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
        h.object->setUserIndex2(kVelocityOnRead);
    if (auto* rb = btRigidBody::upcast(h.object.get()))
        bullet_.world.addRigidBody(rb, group, mask);
    else
        bullet_.world.addCollisionObject(h.object.get(), group, mask);
    if (!h.moving)
        h.object->setActivationState(ISLAND_SLEEPING);  // keeps its bounds; costs nothing per step
    else if (h.object->isKinematicObject())
        h.object->setActivationState(DISABLE_DEACTIVATION);
    // Colliders on one object never report against each other.
    for (Host* other : slot(*h.frame).hosts) {
        if (other == &h) continue;
        h.object->setIgnoreCollisionCheck(other->object.get(), true);
        other->object->setIgnoreCollisionCheck(h.object.get(), true);
    }
}

void PhysicsWorld::buildStatic(Collider& c) {
    GameObject& o = c.gameObject();
    bool ok;
    const btTransform pose = framePose(o, ok);
    if (!ok) {
        diagnostic("physics: " + where(c) + ": the object's position or rotation is not finite; the collider is left out");
        c.rejected_ = true;
        return;
    }
    const glm::vec3 scale = o.transform().lossyScale();
    std::shared_ptr<btCollisionShape> shape;
    if (!shapeFor(c, scale, shape)) return;

    auto* cc = dynamic_cast<CharacterController*>(&c);

    auto* h = new Host;
    hosts_.insert(h);
    ++hostCount_;
    h->kind = cc ? Host::Kind::Character : Host::Kind::Static;
    h->frame = &o;
    h->moving = cc || slot(o).moved;
    h->offset = btTransform(btQuaternion::getIdentity(), toBt(glm::abs(scale) * c.center()));
    h->object = std::make_unique<btCollisionObject>();
    h->object->setCollisionShape(shape.get());
    h->object->setUserPointer(h);
    int flags = h->moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    h->object->setCollisionFlags(flags);
    h->object->setWorldTransform(cc ? characterPose(*cc, pose) : pose * h->offset);
    h->shapes.push_back(std::move(shape));
    h->colliders = {&c};
    c.host_ = h;
    c.child_ = 0;
    addToBullet(*h, h->moving ? kMovingGroup : kStaticGroup, h->moving ? kAllGroups : kMovingGroup);
    slot(o).hosts.push_back(h);
}

// ---- colliders built ahead for an asynchronous load -----------------------------------

bool PhysicsWorld::prepareScene(const std::vector<std::unique_ptr<GameObject>>& built,
                                std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    if (stagedReady_) return true;
    // First the hosts and their Bullet objects, out of the world...
    while (stagedObjects_ < built.size()) {
        if (stagedObjects_ % kItemsPerClockRead == 0 && Clock::now() >= deadline) return false;
        stageObject(*built[stagedObjects_++]);
    }
    if (!stagedShuffled_) {
        std::erase(stagedOrder_, nullptr);
        std::shuffle(stagedOrder_.begin(), stagedOrder_.end(), std::minstd_rand(kStagingSeed));
        for (size_t i = 0; i < stagedOrder_.size(); ++i) stagedOrder_[i]->stagedIndex = static_cast<uint32_t>(i);
        stagedShuffled_ = true;
    }
    // ...then into its resting tree.
    while (stagedInserted_ < stagedOrder_.size()) {
        if (stagedInserted_ % kItemsPerClockRead == 0 && Clock::now() >= deadline) return false;
        if (Host* h = stagedOrder_[stagedInserted_++]) insertStaged(*h);
    }
    stagedReady_ = true;
    return true;
}

void PhysicsWorld::stageObject(GameObject& o) {
    // What would be a static collider: an enabled collider, no character, on an
    // object that will be active, under no body. Anything else (and anything
    // refused) is built at the first flush as always.
    if (!willBeActive(o) || bodyAbove(o)) return;
    for (const auto& comp : o.components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !c->enabled() || dynamic_cast<CharacterController*>(c)) continue;
        bool ok;
        const btTransform pose = framePose(o, ok);
        const glm::vec3 scale = o.transform().lossyScale();
        Collider::ShapeDesc d;
        std::string why;
        if (!ok || !c->describeShape(glm::abs(scale), d, why)) continue;
        std::shared_ptr<btCollisionShape> shape;
        if (!shapeFor(*c, scale, shape)) continue;

        auto* h = new Host;
        hosts_.insert(h);
        h->staged = true;
        h->stagedFor = c;
        h->kind = Host::Kind::Static;
        h->frame = &o;
        h->offset = btTransform(btQuaternion::getIdentity(), toBt(glm::abs(scale) * c->center()));
        h->object = std::make_unique<btCollisionObject>();
        h->object->setCollisionShape(shape.get());
        h->object->setUserPointer(h);
        h->object->setUserIndex(-1);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        h->object->setCollisionFlags(flags);
        h->object->setWorldTransform(pose * h->offset);
        h->shapes.push_back(std::move(shape));
        h->colliders.reserve(1);  // the take then allocates nothing
        StagedCollider rec;
        rec.collider = c;
        rec.host = h;
        rec.bullet = h->object.get();
        rec.object = &o;
        rec.parent = o.parent();
        rec.versions = chainVersions(o);
        rec.shapeChanges = c->shapeChanges_;
        h->stagedRecord = static_cast<uint32_t>(stagedRecords_.size());
        stagedRecords_.push_back(rec);
        // Colliders on one object never report against each other.
        SlotInfo& s = slot(o);
        for (Host* other : s.hosts) {
            h->object->setIgnoreCollisionCheck(other->object.get(), true);
            other->object->setIgnoreCollisionCheck(h->object.get(), true);
        }
        s.hosts.push_back(h);
        h->stagedIndex = static_cast<uint32_t>(stagedOrder_.size());
        stagedOrder_.push_back(h);
        ++stagedCount_;
    }
}

void PhysicsWorld::insertStaged(Host& h) {
    // In no group and with no mask: no pair, query or sweep sees it.
    bullet_.world.addCollisionObject(h.object.get(), 0, 0);
    h.object->setActivationState(ISLAND_SLEEPING);
    restInFixedSet(bullet_.broadphase, h.object->getBroadphaseHandle());
    if (h.staged) stagedRecords_[h.stagedRecord].proxy = h.object->getBroadphaseHandle();
}

Host* PhysicsWorld::stagedHostOf(const Collider& c) {
    SlotInfo* s = findSlot(c.gameObject());
    if (!s) return nullptr;
    for (Host* h : s->hosts)
        if (h->staged && h->stagedFor == &c) return h;
    return nullptr;
}

bool PhysicsWorld::takeStaged(Collider& c) {
    // The record after the last one taken is nearly always this collider's;
    // anything else is found through the object's slot.
    uint32_t r;
    if (stagedCursor_ < stagedRecords_.size() && stagedRecords_[stagedCursor_].collider == &c)
        r = static_cast<uint32_t>(stagedCursor_);
    else if (Host* h = stagedHostOf(c))
        r = h->stagedRecord;
    else
        return false;
    StagedCollider& rec = stagedRecords_[r];
    if (!rec.host || rec.taken) return false;
    // Taken only if it is what buildStatic would make now: the collider, its
    // object and its pose may have changed since (an awake moving it). A pose,
    // and with it the scale, is unchanged while no transform on the way up was
    // written (a moved object's slot is marked only after such a write); the
    // shape, its centre and the trigger flag while the collider counted no
    // change (every setter of them counts one): no shape is described again.
    GameObject& o = c.gameObject();
    if (rec.object != &o || rec.parent != o.parent() || rec.versions != chainVersions(o) || rec.shapeChanges != c.shapeChanges_) {
        dropStaged(rec.host);
        return false;
    }
    // The collider is carried from now on; the host, its Bullet object and its
    // proxy learn of it in settleTakes, before anything reads them.
    rec.taken = true;
    c.host_ = rec.host;
    c.child_ = 0;
    stagedCursor_ = r + 1;
    pendingTakes_.push_back(r);
    return true;
}

void PhysicsWorld::settleTakes() {
    if (pendingTakes_.empty()) return;
    // The hosts, their Bullet objects and proxies lie scattered (the proxies
    // in the shuffled order they went into the tree): the record of a take a
    // few ahead names all three, so their misses overlap instead of queueing.
    const size_t n = pendingTakes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kSettleAhead < n) {
            const StagedCollider& ahead = stagedRecords_[pendingTakes_[i + kSettleAhead]];
            __builtin_prefetch(ahead.host);
            __builtin_prefetch(ahead.bullet);
            __builtin_prefetch(ahead.proxy);
        }
        settleTake(stagedRecords_[pendingTakes_[i]]);
    }
    pendingTakes_.clear();
}

void PhysicsWorld::settleTake(StagedCollider& rec) {
    Host* h = rec.host;
    rec.host = nullptr;
    auto* c = static_cast<Collider*>(rec.collider);
    stagedOrder_[h->stagedIndex] = nullptr;
    --stagedCount_;
    if (!rec.proxy) insertStaged(*h);
    h->staged = false;
    h->stagedFor = nullptr;
    h->colliders.assign(1, c);
    rec.bullet->setUserIndex(static_cast<int>(c->id_));
    btBroadphaseProxy* proxy = rec.proxy;
    proxy->m_collisionFilterGroup = kStaticGroup;
    proxy->m_collisionFilterMask = kMovingGroup;
    // Moving objects added from now on find it as Bullet adds them; only one
    // already in the world needs telling (hosts other than those taken).
    if (hostCount_ > stagedTakenCount_) stagedTaken_ = true;
    ++hostCount_;
    ++stagedTakenCount_;
}

void PhysicsWorld::dropStaged(Host* h) {
    if (h->staged) {
        stagedRecords_[h->stagedRecord].host = nullptr;
        stagedOrder_[h->stagedIndex] = nullptr;
        --stagedCount_;
    }
    removeHost(h);
}

void PhysicsWorld::dropAllStaged() {
    settleTakes();
    auto left = std::move(stagedOrder_);
    stagedOrder_.clear();
    stagedRecords_.clear();
    stagedCursor_ = 0;
    for (Host* h : left)
        if (h) removeHost(h);
    stagedCount_ = 0;
    stagedObjects_ = stagedInserted_ = stagedTakenCount_ = 0;
    stagedShuffled_ = stagedReady_ = false;
}

void PhysicsWorld::preparedSceneDropped() { dropAllStaged(); }

void PhysicsWorld::findPairsOfMoving() {
    // A moving object finds its pairs when it is added or moves; one that was
    // added before static objects got their groups, and keeps still, is told of
    // them here, as Bullet would have on adding them.
    struct Finder final : btBroadphaseAabbCallback {
        btBroadphaseProxy* self = nullptr;
        btOverlappingPairCache* cache = nullptr;
        bool process(const btBroadphaseProxy* p) override {
            if (p != self) cache->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(p));
            return true;
        }
    } finder;
    finder.cache = bullet_.world.getPairCache();
    for (Host* h : hosts_) {
        if (!h->moving || h->staged) continue;
        btBroadphaseProxy* p = h->object->getBroadphaseHandle();
        if (!p) continue;
        finder.self = p;
        bullet_.broadphase.aabbTest(p->m_aabbMin, p->m_aabbMax, finder);
    }
}

void PhysicsWorld::rebuildBody(Rigidbody& rb) {
    GameObject& o = rb.gameObject();
    glm::vec3 v = rb.pendingVelocity_, w = rb.pendingAngular_;
    std::vector<Collider*> before;
    if (Host* old = rb.host_) {
        // A kinematic body's velocity is only its scripted motion: coming back
        // to dynamics starts from rest.
        auto* body = btRigidBody::upcast(old->object.get());
        const bool wasKinematic = body->isKinematicObject();
        v = wasKinematic ? glm::vec3(0) : toGlm(body->getLinearVelocity());
        w = wasKinematic ? glm::vec3(0) : toGlm(body->getAngularVelocity());
        for (Collider* c : old->colliders)
            if (c) before.push_back(c);
        for (Host* f : old->followers)
            for (Collider* c : f->colliders)
                if (c) before.push_back(c);
        removeHost(old);
    }

    // Gather the colliders that move with this body: on its object and on
    // children down to the next object with a body of its own.
    std::vector<Collider*> solids, triggers;
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* n = stack.back();
        stack.pop_back();
        for (const auto& comp : n->components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || !c->id_ || c->rejected_ || dynamic_cast<CharacterController*>(c)) continue;
            if (Host* h = c->host_) {
                if (h->kind == Host::Kind::Body) {  // it belonged to a body above us
                    h->colliders[static_cast<size_t>(c->child_)] = nullptr;
                    c->host_ = nullptr;
                    resetPairs(*c);
                    markBodyDirty(*h->body);
                } else {
                    if (h->kind == Host::Kind::Follower && h->owner) {
                        auto& fl = h->owner->followers;
                        fl.erase(std::remove(fl.begin(), fl.end(), h), fl.end());
                    }
                    removeHost(h);
                }
            }
            (c->isTrigger() ? triggers : solids).push_back(c);
        }
        for (GameObject* ch : n->children())
            if (ch->activeInHierarchy() && !liveBodyOn(*ch)) stack.push_back(ch);
    }

    bool ok;
    const btTransform pose = framePose(o, ok);
    if (!ok) {
        diagnostic("physics: " + where(rb) + ": the object's position or rotation is not finite; the body is left out");
        return;
    }
    const btTransform inv = pose.inverse();
    auto relPose = [&](Collider& c, bool& fine) {
        const btTransform cp = framePose(c.gameObject(), fine);
        const glm::vec3 scale = glm::abs(c.gameObject().transform().lossyScale());
        return inv * cp * btTransform(btQuaternion::getIdentity(), toBt(scale * c.center()));
    };

    auto* h = new Host;
    hosts_.insert(h);
    ++hostCount_;
    h->kind = Host::Kind::Body;
    h->moving = true;
    h->frame = &o;
    h->body = &rb;

    // The body's own shape: its solid colliders, or its triggers when it has no
    // solid one (a shell), which makes the whole body a trigger.
    const bool triggerBody = solids.empty();
    std::vector<Collider*>& own = triggerBody ? triggers : solids;
    std::vector<std::pair<std::shared_ptr<btCollisionShape>, btTransform>> parts;
    for (Collider* c : own) {
        std::shared_ptr<btCollisionShape> s;
        bool fine;
        const btTransform rel = relPose(*c, fine);
        if (!fine || !shapeFor(*c, c->gameObject().transform().lossyScale(), s)) continue;
        parts.emplace_back(std::move(s), rel);
        c->host_ = h;
        c->child_ = static_cast<int>(h->colliders.size());
        h->colliders.push_back(c);
    }
    btCollisionShape* root = nullptr;
    if (parts.size() == 1 && nearIdentity(parts[0].second)) {
        root = parts[0].first.get();
        h->shapes.push_back(std::move(parts[0].first));
    } else if (!parts.empty()) {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
        for (auto& [s, rel] : parts) {
            compound->addChildShape(rel, s.get());
            h->shapes.push_back(std::move(s));
        }
        root = compound.get();
        h->shapes.push_back(std::move(compound));
    } else {
        // No collider: the body still falls and takes forces, and touches nothing.
        h->shapes.push_back(std::make_unique<btSphereShape>(0.1f));
        root = h->shapes.back().get();
    }

    if (!(rb.mass_ > 0 && std::isfinite(rb.mass_))) {
        diagnostic("physics: " + where(rb) + ": mass must be positive and finite; using 1 kg");
        rb.mass_ = 1;
    }
    const bool kinematic = rb.isKinematic_;
    const float mass = kinematic ? 0.0f : rb.mass_;
    btVector3 inertia(0, 0, 0);
    if (!kinematic) root->calculateLocalInertia(mass, inertia);

    h->world = this;
    h->pose = pose;
    h->kinematic = kinematic;
    btRigidBody::btRigidBodyConstructionInfo ci(mass, h, root, inertia);
    ci.m_linearDamping = std::clamp(std::isfinite(rb.drag_) ? rb.drag_ : 0.0f, 0.0f, 1.0f);
    ci.m_angularDamping = std::clamp(std::isfinite(rb.angularDrag_) ? rb.angularDrag_ : 0.0f, 0.0f, 1.0f);
    BulletObject built(new (bodyPool_.take()) btRigidBody(ci), BulletObjectDelete(&bodyPool_));
    auto* body = static_cast<btRigidBody*>(built.get());
    body->setUserPointer(h);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int flags = body->getCollisionFlags();
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (triggerBody) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    if (rb.freezeRotation_) body->setAngularFactor(0);
    h->object = std::move(built);
    auto* bt = btRigidBody::upcast(h->object.get());
    const bool touches = !h->colliders.empty();
    addToBullet(*h, touches ? kMovingGroup : 0, touches ? kAllGroups : 0);
    bt->setGravity(rb.useGravity_ && !kinematic ? toBt(gravity_) : btVector3(0, 0, 0));
    if (!kinematic) {
        bt->setLinearVelocity(toBt(v));
        bt->setAngularVelocity(toBt(w));
        if (rb.pendingForce_ != glm::vec3(0)) bt->applyCentralForce(toBt(rb.pendingForce_));
        if (rb.pendingTorque_ != glm::vec3(0)) bt->applyTorque(toBt(rb.pendingTorque_));
    }
    rb.pendingVelocity_ = rb.pendingAngular_ = rb.pendingForce_ = rb.pendingTorque_ = glm::vec3(0);
    rb.host_ = h;
    slot(o).hosts.push_back(h);
    for (Collider* c : h->colliders)
        if (&c->gameObject() != &o) attach(c->gameObject(), rb);

    // Triggers of a body that also has solid colliders ride along as their own
    // objects, moved with the body after every step.
    if (!triggerBody) {
        for (Collider* c : triggers) {
            std::shared_ptr<btCollisionShape> s;
            bool fine;
            const btTransform rel = relPose(*c, fine);
            if (!fine || !shapeFor(*c, c->gameObject().transform().lossyScale(), s)) continue;
            auto* f = new Host;
            hosts_.insert(f);
            ++hostCount_;
            f->kind = Host::Kind::Follower;
            f->moving = true;
            f->frame = &o;
            f->body = &rb;
            f->owner = h;
            f->offset = rel;
            f->object = std::make_unique<btCollisionObject>();
            f->object->setCollisionShape(s.get());
            f->object->setUserPointer(f);
            f->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
            f->object->setWorldTransform(pose * rel);
            f->shapes.push_back(std::move(s));
            f->colliders = {c};
            c->host_ = f;
            c->child_ = 0;
            addToBullet(*f, kMovingGroup, kAllGroups);
            h->followers.push_back(f);
            slot(o).hosts.push_back(f);
            if (&c->gameObject() != &o) attach(c->gameObject(), rb);
        }
    }

    // Colliders that were on this body and are no longer gathered find a new home.
    for (Collider* c : before)
        if (c->id_ && !c->host_) dirtyColliders_.emplace_back(c);
}

void PhysicsWorld::removeHost(Host* h) {
    if (!h) return;
    for (Host* f : h->followers) {
        f->owner = nullptr;
        removeHost(f);
    }
    h->followers.clear();
    for (Collider* c : h->colliders) {
        if (!c) continue;
        // What rested on it wakes up and falls.
        for (uint64_t key : c->pairs_)
            if (Pair* p = findPair(key)) {
                Collider* other = p->a == c ? p->b : p->a;
                if (other->host_ && other->host_ != h) other->host_->object->activate(true);
            }
        resetPairs(*c);
        c->host_ = nullptr;
    }
    if (h->kind == Host::Kind::Body) {
        for (VehicleController* v : vehicles_)
            if (v->chassis_ == h->object.get()) v->release();
        if (h->body && h->body->host_ == h) h->body->host_ = nullptr;
    }
    if (SlotInfo* s = findSlot(*h->frame)) {
        auto& hs = s->hosts;
        hs.remove(h);
        for (Host* other : hs) other->object->setIgnoreCollisionCheck(h->object.get(), false);
        releaseSlotIfIdle(*s);
    }
    if (h->queuedMoved) movedBodies_.erase(std::remove(movedBodies_.begin(), movedBodies_.end(), h), movedBodies_.end());
    if (auto* rb = btRigidBody::upcast(h->object.get()))
        bullet_.world.removeRigidBody(rb);
    else if (h->object->getBroadphaseHandle())  // a staged host may not be in Bullet yet
        bullet_.world.removeCollisionObject(h->object.get());
    hosts_.erase(h);
    if (!h->staged) --hostCount_;
    delete h;
}

void PhysicsWorld::detachFromHost(Collider& c) {
    Host* h = c.host_;
    if (!h) return;
    c.host_ = nullptr;
    h->colliders[static_cast<size_t>(c.child_)] = nullptr;
    switch (h->kind) {
        case Host::Kind::Body:
            // The shape stays in Bullet until the rebuild; its contacts map to no
            // collider and are ignored.
            markBodyDirty(*h->body);
            break;
        case Host::Kind::Follower:
            if (h->owner) {
                auto& fl = h->owner->followers;
                fl.erase(std::remove(fl.begin(), fl.end(), h), fl.end());
            }
            removeHost(h);
            break;
        case Host::Kind::Static:
        case Host::Kind::Character:
            removeHost(h);
    }
}

void PhysicsWorld::attach(GameObject& child, Rigidbody& body) {
    auto& a = slot(child).attached;
    for (const Ref<Rigidbody>& r : a)
        if (r.get() == &body) return;
    a.emplace_back(&body);
}

void PhysicsWorld::promoteToMoving(Host& h) {
    for (Collider* c : h.colliders)
        if (c) resetPairs(*c);
    bullet_.world.removeCollisionObject(h.object.get());
    h.object->setCollisionFlags((h.object->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
    h.moving = true;
    h.object->setUserIndex2(kOwnBounds);  // updateHostPose refreshes its bounds as it moves
    bullet_.world.addCollisionObject(h.object.get(), kMovingGroup, kAllGroups);
    h.object->setActivationState(DISABLE_DEACTIVATION);
}

Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int child) const {
    const auto* h = static_cast<const Host*>(o->getUserPointer());
    // The id kept on the object holds while that collider is still carried by
    // this host (ids are reused, and a collider may have left since).
    if (const int id = o->getUserIndex(); id > 0 && static_cast<size_t>(id) < colliderById_.size())
        if (Collider* c = colliderById_[static_cast<size_t>(id)]; h && c && c->host_ == h && c->child_ == 0) return c;
    if (!h || h->colliders.empty()) return nullptr;
    if (h->colliders.size() == 1) return h->colliders[0];
    if (child < 0 || static_cast<size_t>(child) >= h->colliders.size()) return nullptr;
    return h->colliders[static_cast<size_t>(child)];
}

}  // namespace tri
