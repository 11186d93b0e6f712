// The physics world's lifetime and its step: flush what the scene changed,
// step Bullet, write moved bodies back, then hand over to the notifications.
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/VehicleController.h"

namespace tri {

using namespace physics_internal;

TRI_SUBSYSTEM(PhysicsWorld)

namespace {

// The world whose step is running: Bullet's manifold callbacks are global, so
// they are installed only for the duration of our own step.
PhysicsWorld* gStepping = nullptr;

}  // namespace

// ---- construction ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
    bullet_.dispatcher.setNearCallback(&PhysicsWorld::onNearPair);
    bullet_.world.watchReach(&PhysicsWorld::onReachPredicted, this, kReachWatchFrom);
}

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

void PhysicsWorld::sceneLoaded() {
    unloading_ = false;
    // Switched in: every collider that came up with the scene has taken its
    // staged object or dropped it; what is left was staged for a collider that
    // did not (disabled, or on an inactive object).
    dropAllStaged();
}

// ---- flush: transforms and rebuilds ------------------------------------------------------

void PhysicsWorld::flush() {
    if (flushing_) return;
    flushing_ = true;
    settleTakes();  // colliders taken since the last flush
    syncTransforms();
    rebuildDirty();
    if (stagedTaken_) {
        stagedTaken_ = false;
        findPairsOfMoving();
    }
    flushing_ = false;
}

void PhysicsWorld::syncTransforms() {
    engine_.takeChangedTransforms(changedScratch_);
    // Our own write-back is quiet (see writeBack): only what scripts moved is here.
    // A street moves thousands of objects a frame, and at that size every link
    // from an object to its broadphase leaf is a miss in the cache: the object,
    // its slot entry (which holds its one host), the host, the host's Bullet object,
    // its proxy and its leaf, each found through the one before. So each is
    // asked for some objects ahead of the sync, a few places after the link it
    // is read through (which has come in by then): the misses of several
    // objects overlap instead of queueing one after another.
    const size_t n = changedScratch_.size();
    GameObject* const* changed = changedScratch_.data();
    if (n < kSyncPrefetchFrom) {
        for (size_t i = 0; i < n; ++i) syncObject(*changed[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        if (i + kSyncObjectAhead < n) {
            const GameObject* ahead = changed[i + kSyncObjectAhead];
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->transform());
        }
        if (i + kSyncSlotAhead < n) prefetchSlot(*changed[i + kSyncSlotAhead]);
        if (i + kSyncHostAhead < n) prefetchSyncLink(*changed[i + kSyncHostAhead], SyncLink::Host);
        if (i + kSyncBulletAhead < n) prefetchSyncLink(*changed[i + kSyncBulletAhead], SyncLink::Bullet);
        if (i + kSyncProxyAhead < n) prefetchSyncLink(*changed[i + kSyncProxyAhead], SyncLink::Proxy);
        if (i + kSyncLeafAhead < n) prefetchSyncLink(*changed[i + kSyncLeafAhead], SyncLink::Leaf);
        syncObject(*changed[i]);
    }
}

void PhysicsWorld::prefetchSyncLink(const GameObject& o, SyncLink link) const {
    // Only reads, and only of what an earlier link asked for; no link is
    // followed that is not there (an object with no entry, an entry with no
    // host, a body whose Bullet object the sync does not touch).
    const uint32_t index = o.physicsHint();
    if (index == 0 || index > slots_.size()) return;
    const SlotInfo& info = slots_[index - 1];
    if (info.hosts.empty()) return;
    const Host& h = *info.hosts.front();
    if (link == SyncLink::Host) {
        // The fields the sync reads: the pose a body is handed, the frame and
        // kind, the offset and the Bullet object of a collider.
        __builtin_prefetch(&h.pose);
        __builtin_prefetch(&h.frame);
        __builtin_prefetch(&h.offset);
        __builtin_prefetch(&h.object);
        return;
    }
    // A body's Bullet object is read by the step, not here.
    if (h.kind != Host::Kind::Static && h.kind != Host::Kind::Character) return;
    const btCollisionObject* bt = h.object.get();
    if (link == SyncLink::Bullet) {
        const char* const at = reinterpret_cast<const char*>(bt);
        for (size_t off = 0; off < sizeof(btCollisionObject); off += 64) __builtin_prefetch(at + off);
        return;
    }
    const btBroadphaseProxy* proxy = bt->getBroadphaseHandle();
    if (!proxy) return;
    if (link == SyncLink::Proxy) {
        __builtin_prefetch(proxy);
        __builtin_prefetch(reinterpret_cast<const char*>(proxy) + 64);
        return;
    }
    // Leaf: the tree node the move starts from.
    if constexpr (std::is_base_of_v<btDbvtBroadphase, decltype(bullet_.broadphase)>)
        if (const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf) __builtin_prefetch(leaf);
}

void PhysicsWorld::syncObject(GameObject& changed) {
    // Everything under the changed object moved with it. Called for every
    // object a script moved, so it allocates nothing: the stack is reused, and
    // moving a host neither adds nor drops hosts (nor slots) on the way.
    auto visit = [this, &changed](GameObject& n) {
        SlotInfo* s = findSlot(n);
        if (s && stagedCount_ > 0) s = dropStagedOn(*s);
        if (!s) return;
        s->moved = true;
        for (Host* h : s->hosts) updateHostPose(*h);
        // A child that moved relative to its body changes the body's shape.
        for (const Ref<Rigidbody>& r : s->attached)
            if (Rigidbody* b = r.get(); b && b->inWorld_ && !isAncestorOrSelf(&changed, &b->gameObject()))
                markBodyDirty(*b);
    };
    // Nothing below was ever given an entry: only drawn parts (a car's hull
    // and wheels, a pedestrian's limbs), which physics does not follow.
    if (changed.physicsBelow() == 0) {
        visit(changed);
        return;
    }
    std::vector<GameObject*>& stack = syncStack_;
    stack.assign(1, &changed);
    while (!stack.empty()) {
        GameObject* n = stack.back();
        stack.pop_back();
        visit(*n);
        if (n->physicsBelow() == 0) continue;
        for (GameObject* ch : n->children())
            if (ch->activeInHierarchy()) stack.push_back(ch);
    }
}

PhysicsWorld::SlotInfo* PhysicsWorld::dropStagedOn(SlotInfo& s) {
    // An object moved before its staged colliders were taken: they are built at
    // the new pose by the flush, as for an object with nothing built yet.
    bool had = false;
    for (size_t i = s.hosts.size(); i-- > 0;)
        if (i < s.hosts.size() && s.hosts[i]->staged) {
            had = true;
            dropStaged(s.hosts[i]);
        }
    return had && s.hosts.empty() && s.attached.empty() && !s.moved ? nullptr : &s;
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
            h.pose = pose;  // a kinematic body moves there in the next step
            // A kinematic body is not read here (the step's save reads it, once),
            // nor written back.
            if (!h.kinematic) {
                h.writtenRotation = pose.getRotation();  // the transform holds it now
                auto* rb = btRigidBody::upcast(h.object.get());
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

void Host::setWorldTransform(const btTransform& t) { world->bodyMoved(*this, t); }

void PhysicsWorld::bodyMoved(Host& h, const btTransform& t) {
    // Bullet hands over the poses of the bodies it moved at the very end of
    // its step, each body's just after its own integration: the host is in
    // the cache now, and nothing reads the transforms before the write-back
    // would have written them (the sweeps read Bullet's poses), so each pose
    // goes to its transform here. Quiet writes: Bullet already has this pose,
    // so the engine need not hand the object back to the next flush as moved.
    if (h.movedStep != stepSerial_) {
        h.movedStep = stepSerial_;
        h.startPose = h.pose;  // the pose the step started from
    }
    h.pose = t;
    Transform& tr = h.frame->transform();
    tr.setPositionQuietly(toGlm(t.getOrigin()));
    // A shell in straight flight keeps its rotation: skip the write.
    const btQuaternion q = t.getRotation();
    if (!(q == h.writtenRotation)) {
        tr.setRotationQuietly(toGlm(q));
        h.writtenRotation = q;
    }
    // Only a body that may sweep (see sweepFastTriggers, whose first tests
    // these are) or carries riders is looked at again after the step.
    btScalar travel = -1;
    if (h.sweeps && std::isfinite(thinnestShape_)) {
        travel = (t.getOrigin() - h.startPose.getOrigin()).length();
        if (travel <= thinnestShape_ || (h.thickness >= 0 && travel <= thinnestShape_ + h.thickness)) travel = -1;
    }
    h.stepTravel = travel;
    if (h.queuedMoved || (travel < 0 && h.followers.empty())) return;
    h.queuedMoved = true;
    movedBodies_.push_back(&h);
}

void PhysicsWorld::writeBack() {
    // The transforms were written as Bullet handed the poses over; the riders
    // follow their bodies once the sweeps are done.
    for (Host* h : movedBodies_) {
        h->queuedMoved = false;
        for (Host* f : h->followers) f->object->setWorldTransform(h->pose * f->offset);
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

namespace {

// A static collider (not one a script moves, nor a kinematic body).
bool staticCollider(const btCollisionObject& o) {
    return (o.getCollisionFlags() & (btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT)) ==
           btCollisionObject::CF_STATIC_OBJECT;
}

}  // namespace

void PhysicsWorld::onNearPair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    // Bullet passes over a pair of two sleeping objects, and a static collider
    // is built asleep; but one is woken, for good, when something that touched
    // it leaves (what rested on that wakes). Its pairs with bodies asleep on it
    // are still passed over: a crate resting on the ground costs nothing per
    // step, and its contact stays as it was until the crate wakes.
    const auto& o0 = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto& o1 = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if ((!o1.isActive() && staticCollider(o0)) || (!o0.isActive() && staticCollider(o1))) return;
    if (gStepping) gStepping->noteSweepCandidates(pair);
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

void PhysicsWorld::physicsStep(float dt) {
    flush();
    ++stepSerial_;
    sweepCandidates_.clear();
    const auto vehicles = vehicles_;
    for (VehicleController* v : vehicles) v->prestep(dt);

    gStepping = this;
    gContactStartedCallback = &PhysicsWorld::onManifoldStarted;
    gContactEndedCallback = &PhysicsWorld::onManifoldEnded;
    bullet_.world.stepSimulation(dt, 0);
    gContactStartedCallback = nullptr;
    gContactEndedCallback = nullptr;
    gStepping = nullptr;

    sweepFastTriggers();
    writeBack();
    stepParticles(dt);
    collectEvents();
    dispatchEvents();
    dispatchParticleHits();
}

}  // namespace tri
