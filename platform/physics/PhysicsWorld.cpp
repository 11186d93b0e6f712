#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HandBrakeControl.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/VehicleController.h"

namespace tri {

TRI_SUBSYSTEM(PhysicsWorld)

namespace {

// The world whose step is running: Bullet's manifold callbacks are global, so
// they are installed only for the duration of our own step.
PhysicsWorld* gStepping = nullptr;

// Closer than this counts as touching for queries (metres).
constexpr float kTouchSlop = 1e-4f;

std::string where(const Component& c) { return c.typeName() + " on '" + c.gameObject().path() + "'"; }

bool isScriptLive(const Component& c) { return c.type().isScript && !c.destroyed() && c.isActiveAndEnabled(); }

bool isAncestorOrSelf(const GameObject* ancestor, const GameObject* o) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Calls fn for every live script on `o`, by index: a hook may add components.
template <class F>
void forEachLiveScript(GameObject& o, F&& fn) {
    const auto& comps = o.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (isScriptLive(*c)) fn(static_cast<Script&>(*c));
    }
}

bool nearIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(q.w()) - 1) < 1e-6f;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}

PhysicsWorld::~PhysicsWorld() {
    for (VehicleController* v : vehicles_) v->release();
    for (Host* h : hosts_) {
        if (auto* rb = btRigidBody::upcast(h->object.get()))
            bullet_.world.removeRigidBody(rb);
        else
            bullet_.world.removeCollisionObject(h->object.get());
        for (Collider* c : h->colliders)
            if (c) c->host_ = nullptr;
        if (h->body && h->kind == Host::Kind::Body) h->body->host_ = nullptr;
    }
    for (Host* h : hosts_) delete h;
    hosts_.clear();
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    auto* w = engine.subsystem<PhysicsWorld>();
    if (!w) throw std::logic_error("the engine has no physics world");
    return *w;
}

glm::vec3 PhysicsWorld::gravity() const { return gravity_; }

void PhysicsWorld::setGravity(const glm::vec3& g) {
    if (!finite(g)) {
        diagnostic("physics: gravity must be finite; it stays as it was");
        return;
    }
    gravity_ = g;
    bullet_.world.setGravity(toBt(g));
    for (Host* h : hosts_)
        if (h->kind == Host::Kind::Body && h->body && h->body->useGravity() && !h->body->isKinematic())
            btRigidBody::upcast(h->object.get())->setGravity(toBt(g));
}

void PhysicsWorld::sceneUnloading() {
    unloading_ = true;
    events_.clear();
    particleHits_.clear();
}

void PhysicsWorld::sceneLoaded() { unloading_ = false; }

// ---- registration -----------------------------------------------------------------

void PhysicsWorld::colliderEnabled(Collider& c) {
    if (c.id_) return;
    uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        colliderById_[id] = &c;
    } else {
        id = static_cast<uint32_t>(colliderById_.size());
        colliderById_.push_back(&c);
    }
    c.id_ = id;
    c.serial_ = nextSerial_++;
    c.rejected_ = false;
    dirtyColliders_.emplace_back(&c);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
    if (!c.id_) return;
    // Every reported trigger overlap of this collider ends now. The leave goes
    // to the other side only: the scripts of this collider's object are the ones
    // going away.
    std::vector<Collider*> leaving;
    const auto keys = std::move(c.pairs_);
    c.pairs_.clear();
    for (uint64_t key : keys) {
        Pair* p = findPair(key);
        if (!p) continue;
        Collider* other = p->a == &c ? p->b : p->a;
        if (other->host_ && other->host_ != c.host_) other->host_->object->activate(true);  // what rested on it falls
        const bool told = p->reported && (p->a->isTrigger() || p->b->isTrigger());
        auto& op = other->pairs_;
        op.erase(std::remove(op.begin(), op.end(), key), op.end());
        pairs_.erase(key);
        if (told) leaving.push_back(other);
    }
    detachFromHost(c);
    colliderById_[c.id_] = nullptr;
    freeIds_.push_back(c.id_);
    c.id_ = 0;
    if (unloading_) return;
    for (Collider* other : leaving)
        if (other->id_) deliverTrigger(false, *other, c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    c.rejected_ = false;
    if (!c.id_) return;
    Host* h = c.host_;
    if (!h) {
        dirtyColliders_.emplace_back(&c);
    } else if (h->kind == Host::Kind::Body || h->kind == Host::Kind::Follower) {
        markBodyDirty(*h->body);
    } else {
        removeHost(h);
        dirtyColliders_.emplace_back(&c);
    }
}

static Rigidbody* liveBodyOn(const GameObject& o) {
    for (Rigidbody* rb : o.getComponents<Rigidbody>())
        if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void PhysicsWorld::bodyEnabled(Rigidbody& b) {
    b.inWorld_ = true;
    markBodyDirty(b);
    // A body inside another body's hierarchy takes its colliders from it.
    for (GameObject* o = b.gameObject().parent(); o; o = o->parent())
        if (Rigidbody* p = liveBodyOn(*o); p && p->inWorld_) {
            markBodyDirty(*p);
            break;
        }
}

void PhysicsWorld::bodyDisabled(Rigidbody& b) {
    b.inWorld_ = false;
    if (Host* h = b.host_) {
        std::vector<Collider*> carried;
        for (Collider* c : h->colliders)
            if (c) carried.push_back(c);
        for (Host* f : h->followers)
            for (Collider* c : f->colliders)
                if (c) carried.push_back(c);
        removeHost(h);
        for (Collider* c : carried)
            if (c->id_) dirtyColliders_.emplace_back(c);
    }
    for (GameObject* o = b.gameObject().parent(); o; o = o->parent())
        if (Rigidbody* p = liveBodyOn(*o); p && p->inWorld_) {
            markBodyDirty(*p);
            break;
        }
}

void PhysicsWorld::bodyChanged(Rigidbody& b) {
    if (b.inWorld_) markBodyDirty(b);
}

void PhysicsWorld::markBodyDirty(Rigidbody& b) {
    if (b.dirty_) return;
    b.dirty_ = true;
    dirtyBodies_.emplace_back(&b);
}

void PhysicsWorld::particleStarted(ParticleSystem& p) {
    if (std::find(playing_.begin(), playing_.end(), &p) == playing_.end()) playing_.push_back(&p);
}

void PhysicsWorld::particleStopped(ParticleSystem& p) {
    playing_.erase(std::remove(playing_.begin(), playing_.end(), &p), playing_.end());
}

void PhysicsWorld::vehicleEnabled(VehicleController& v) {
    if (std::find(vehicles_.begin(), vehicles_.end(), &v) == vehicles_.end()) vehicles_.push_back(&v);
}

void PhysicsWorld::vehicleDisabled(VehicleController& v) {
    v.release();
    vehicles_.erase(std::remove(vehicles_.begin(), vehicles_.end(), &v), vehicles_.end());
}

void PhysicsWorld::handBrakeEnabled(HandBrakeControl& h) {
    if (std::find(handBrakes_.begin(), handBrakes_.end(), &h) == handBrakes_.end()) handBrakes_.push_back(&h);
}

void PhysicsWorld::handBrakeDisabled(HandBrakeControl& h) {
    handBrakes_.erase(std::remove(handBrakes_.begin(), handBrakes_.end(), &h), handBrakes_.end());
}

bool PhysicsWorld::handBrakePressedFor(const VehicleController& v) const {
    for (HandBrakeControl* h : handBrakes_) {
        if (!h->pressed()) continue;
        VehicleController* target = h->vehicle.get();
        if (!target || target == &v) return true;
    }
    return false;
}

// ---- slots: per-object bookkeeping, indexed by the object's tracking slot ----------

PhysicsWorld::SlotInfo& PhysicsWorld::slot(GameObject& o) {
    const uint32_t s = o.trackSlot();
    if (s >= slots_.size()) slots_.resize(s + 1);
    SlotInfo& info = slots_[s];
    if (info.gen != o.trackGen()) {
        info = SlotInfo{};
        info.gen = o.trackGen();
    }
    return info;
}

PhysicsWorld::SlotInfo* PhysicsWorld::findSlot(const GameObject& o) {
    const uint32_t s = o.trackSlot();
    if (s >= slots_.size() || slots_[s].gen != o.trackGen()) return nullptr;
    return &slots_[s];
}

// ---- hosts ----------------------------------------------------------------------------

btTransform PhysicsWorld::framePose(const GameObject& o, bool& ok) const {
    const glm::vec3 p = o.transform().position();
    const glm::quat q = o.transform().rotation();
    ok = finite(p) && finite(q);
    return ok ? toBt(p, q) : btTransform::getIdentity();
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

static btTransform characterPose(const CharacterController& cc, const btTransform& frame) {
    // The capsule stays upright whatever the object's rotation.
    const glm::vec3 scale = glm::abs(cc.gameObject().transform().lossyScale());
    const btVector3 centre = frame * toBt(scale * cc.center());
    return btTransform(btQuaternion::getIdentity(), centre);
}

void PhysicsWorld::addToBullet(Host& h, int group, int mask) {
    // A host of one collider keeps that collider's id on the Bullet object, so
    // the contact callbacks find it without reading the host (see colliderOf).
    h.object->setUserIndex(h.colliders.size() == 1 && h.colliders[0] ? static_cast<int>(h.colliders[0]->id_) : -1);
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

    auto* h = new Host;
    hosts_.insert(h);
    ++hostCount_;
    auto* cc = dynamic_cast<CharacterController*>(&c);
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
    btRigidBody::btRigidBodyConstructionInfo ci(mass, h, root, inertia);
    ci.m_linearDamping = std::clamp(std::isfinite(rb.drag_) ? rb.drag_ : 0.0f, 0.0f, 1.0f);
    ci.m_angularDamping = std::clamp(std::isfinite(rb.angularDrag_) ? rb.angularDrag_ : 0.0f, 0.0f, 1.0f);
    auto body = std::make_unique<btRigidBody>(ci);
    body->setUserPointer(h);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int flags = body->getCollisionFlags();
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (triggerBody) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    if (rb.freezeRotation_) body->setAngularFactor(0);
    h->object = std::move(body);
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
        hs.erase(std::remove(hs.begin(), hs.end(), h), hs.end());
        for (Host* other : hs) other->object->setIgnoreCollisionCheck(h->object.get(), false);
    }
    if (h->queuedMoved) movedBodies_.erase(std::remove(movedBodies_.begin(), movedBodies_.end(), h), movedBodies_.end());
    if (auto* rb = btRigidBody::upcast(h->object.get()))
        bullet_.world.removeRigidBody(rb);
    else
        bullet_.world.removeCollisionObject(h->object.get());
    hosts_.erase(h);
    --hostCount_;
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

// ---- flush: transforms and rebuilds ------------------------------------------------------

void PhysicsWorld::flush() {
    if (flushing_) return;
    flushing_ = true;
    syncTransforms();
    rebuildDirty();
    flushing_ = false;
}

void PhysicsWorld::syncTransforms() {
    engine_.takeChangedTransforms(changedScratch_);
    // Our own write-back is quiet (see writeBack): only what scripts moved is here.
    for (GameObject* x : changedScratch_) syncObject(*x);
}

void PhysicsWorld::syncObject(GameObject& changed) {
    // Everything under the changed object moved with it.
    std::vector<GameObject*> stack{&changed};
    while (!stack.empty()) {
        GameObject* n = stack.back();
        stack.pop_back();
        if (SlotInfo* s = findSlot(*n)) {
            s->moved = true;
            const auto hosts = s->hosts;
            for (Host* h : hosts) updateHostPose(*h);
            // A child that moved relative to its body changes the body's shape.
            for (const Ref<Rigidbody>& r : s->attached)
                if (Rigidbody* b = r.get(); b && b->inWorld_ && !isAncestorOrSelf(&changed, &b->gameObject()))
                    markBodyDirty(*b);
        }
        for (GameObject* ch : n->children())
            if (ch->activeInHierarchy()) stack.push_back(ch);
    }
}

void PhysicsWorld::updateHostPose(Host& h) {
    bool ok;
    const btTransform pose = framePose(*h.frame, ok);
    if (!ok) {
        diagnostic("physics: object '" + h.frame->path() +
                   "' has a non-finite position or rotation; its colliders keep their last pose");
        return;
    }
    switch (h.kind) {
        case Host::Kind::Static:
            if (!h.moving) promoteToMoving(h);
            h.object->setWorldTransform(pose * h.offset);
            bullet_.world.updateSingleAabb(h.object.get());
            break;
        case Host::Kind::Character:
            h.object->setWorldTransform(characterPose(static_cast<CharacterController&>(*h.colliders[0]), pose));
            bullet_.world.updateSingleAabb(h.object.get());
            break;
        case Host::Kind::Body: {
            auto* rb = btRigidBody::upcast(h.object.get());
            h.pose = pose;  // a kinematic body moves there in the next step
            h.writtenRotation = pose.getRotation();  // the transform holds it now
            if (!rb->isKinematicObject()) {
                rb->setWorldTransform(pose);
                rb->setInterpolationWorldTransform(pose);
                bullet_.world.updateSingleAabb(rb);
                rb->activate(true);
            }
            for (Host* f : h.followers) f->object->setWorldTransform(pose * f->offset);
            break;
        }
        case Host::Kind::Follower:
            break;  // moved with its body
    }
}

void PhysicsWorld::rebuildDirty() {
    // Rebuilding a body can hand colliders back; a few rounds settle it.
    for (int round = 0; round < 8 && (!dirtyColliders_.empty() || !dirtyBodies_.empty()); ++round) {
        auto cols = std::move(dirtyColliders_);
        dirtyColliders_.clear();
        for (auto& r : cols) {
            Collider* c = r.get();
            if (!c || !c->id_ || c->host_ || c->rejected_) continue;
            if (dynamic_cast<CharacterController*>(c)) {
                buildStatic(*c);
            } else if (Rigidbody* rb = c->attachedRigidbody()) {
                markBodyDirty(*rb);
            } else {
                buildStatic(*c);
            }
        }
        auto bodies = std::move(dirtyBodies_);
        dirtyBodies_.clear();
        for (auto& r : bodies) {
            Rigidbody* rb = r.get();
            if (!rb) continue;
            rb->dirty_ = false;
            if (rb->inWorld_) rebuildBody(*rb);
        }
    }
}

void Host::setWorldTransform(const btTransform& t) {
    pose = t;
    world->bodyMoved(*this);
}

void PhysicsWorld::bodyMoved(Host& h) {
    if (h.queuedMoved) return;
    h.queuedMoved = true;
    movedBodies_.push_back(&h);
}

void PhysicsWorld::writeBack() {
    for (Host* h : movedBodies_) {
        h->queuedMoved = false;
        const btTransform& t = h->pose;
        // Quiet writes: Bullet already has this pose, so the engine need not hand
        // the object back to the next flush as moved.
        Transform& tr = h->frame->transform();
        tr.setPositionQuietly(toGlm(t.getOrigin()));
        // A shell in straight flight keeps its rotation: skip the write.
        const btQuaternion q = t.getRotation();
        if (!(q == h->writtenRotation)) {
            tr.setRotationQuietly(toGlm(q));
            h->writtenRotation = q;
        }
        for (Host* f : h->followers) f->object->setWorldTransform(t * f->offset);
    }
    movedBodies_.clear();
}

// ---- the step -------------------------------------------------------------------------

void PhysicsWorld::onManifoldStarted(btPersistentManifold* const& m) {
    if (gStepping) gStepping->manifoldStarted(*m);
}

void PhysicsWorld::onManifoldEnded(btPersistentManifold* const& m) {
    if (gStepping) gStepping->manifoldEnded(*m);
}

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

void PhysicsWorld::physicsStep(float dt) {
    flush();
    const auto vehicles = vehicles_;
    for (VehicleController* v : vehicles) v->prestep(dt);

    gStepping = this;
    gContactStartedCallback = &PhysicsWorld::onManifoldStarted;
    gContactEndedCallback = &PhysicsWorld::onManifoldEnded;
    bullet_.world.stepSimulation(dt, 0);
    gContactStartedCallback = nullptr;
    gContactEndedCallback = nullptr;
    gStepping = nullptr;

    writeBack();
    stepParticles(dt);
    collectEvents();
    dispatchEvents();
    dispatchParticleHits();
}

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

void PhysicsWorld::eachScriptTarget(Collider& c, const std::function<void(Script&)>& fn) {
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

// ---- particles --------------------------------------------------------------------------

static bool related(const GameObject& a, const GameObject& b) {
    return isAncestorOrSelf(&a, &b) || isAncestorOrSelf(&b, &a);
}

void PhysicsWorld::stepParticles(float dt) {
    const auto list = playing_;
    for (ParticleSystem* ps : list) {
        if (!ps->playing_) continue;
        GameObject& e = ps->gameObject();
        bool ok;
        const btTransform pose = framePose(e, ok);
        std::unique_ptr<btConvexShape> shape;
        btTransform at = pose;
        if (ps->shape_ == "Sphere") {
            if (ps->radius_ > 0 && std::isfinite(ps->radius_)) shape = std::make_unique<btSphereShape>(ps->radius_);
        } else if (ps->length_ > 0 && std::isfinite(ps->length_) && ps->angle_ > 0 && ps->angle_ < 90) {
            // Bullet's cone has its apex at +z/2; turn it so the apex sits on the
            // emitter and the cone opens along the emitter's forward axis.
            const float baseRadius = ps->length_ * std::tan(glm::radians(ps->angle_));
            shape = std::make_unique<btConeShapeZ>(baseRadius, ps->length_);
            at = pose * btTransform(btQuaternion(btVector3(1, 0, 0), SIMD_PI), btVector3(0, 0, ps->length_ / 2));
        }
        if (ok && shape) {
            btCollisionObject probe;
            probe.setCollisionShape(shape.get());
            probe.setWorldTransform(at);
            std::vector<GameObject*> hits;
            contactQuery(probe, ps->collidesWith_, QueryTriggers::Include, [&](Collider& c) {
                GameObject& t = c.gameObject();
                if (related(e, t) || std::find(hits.begin(), hits.end(), &t) != hits.end()) return;
                hits.push_back(&t);
            });
            for (GameObject* t : hits) particleHits_.push_back({Ref<GameObject>(&e), Ref<GameObject>(t)});
        }
        ps->time_ += dt;
        if (ps->time_ >= ps->duration_) {
            if (ps->loop_ && ps->duration_ > 0)
                ps->time_ = std::fmod(ps->time_, ps->duration_);
            else
                ps->stop();
        }
    }
}

void PhysicsWorld::dispatchParticleHits() {
    const auto hits = std::move(particleHits_);
    particleHits_.clear();
    for (const ParticleHit& h : hits) {
        GameObject* e = h.emitter.get();
        GameObject* t = h.hit.get();
        if (!e || !t) continue;
        forEachLiveScript(*t, [&](Script& s) { engine_.guard(s, "onParticleCollision", [&] { s.onParticleCollision(*e); }); });
        forEachLiveScript(*e, [&](Script& s) { engine_.guard(s, "onParticleCollision", [&] { s.onParticleCollision(*t); }); });
    }
}

// ---- queries ---------------------------------------------------------------------------

void PhysicsWorld::contactQuery(btCollisionObject& probe, LayerMask mask, QueryTriggers triggers,
                                const std::function<void(Collider&)>& hit) {
    struct Callback final : btCollisionWorld::ContactResultCallback {
        PhysicsWorld* world;
        const btCollisionObject* probe;
        LayerMask mask;
        bool withTriggers;
        const std::function<void(Collider&)>* hit;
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
    if (!finite(centre) || !std::isfinite(radius) || radius < 0) {
        diagnostic("physics: overlapSphere needs a finite centre and a radius of 0 or more; nothing found");
        return out;
    }
    if (mask.value == 0) return out;
    flush();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    contactQuery(probe, mask, triggers, [&](Collider& c) { out.push_back(&c); });
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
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
