// Components joining and leaving the physics world, and the per-object
// bookkeeping (slots) the world keeps beside the scene.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HandBrakeControl.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/VehicleController.h"

namespace tri {

using namespace physics_internal;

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
    // A collider of a scene just switched in takes what was built ahead for it.
    if (stagedCount_ > 0 && takeStaged(c)) return;
    dirtyColliders_.emplace_back(&c);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
    settleTakes();
    if (stagedCount_ > 0)
        if (Host* h = stagedHostOf(c)) dropStaged(h);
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
    settleTakes();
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


void PhysicsWorld::bodyEnabled(Rigidbody& b) {
    settleTakes();
    b.inWorld_ = true;
    // Colliders staged as static under a body that came up are the body's.
    if (stagedCount_ > 0) {
        std::vector<GameObject*> stack{&b.gameObject()};
        while (!stack.empty()) {
            GameObject* n = stack.back();
            stack.pop_back();
            if (SlotInfo* s = findSlot(*n)) dropStagedOn(*s);
            for (GameObject* ch : n->children()) stack.push_back(ch);
        }
    }
    markBodyDirty(b);
    // A body inside another body's hierarchy takes its colliders from it.
    for (GameObject* o = b.gameObject().parent(); o; o = o->parent())
        if (Rigidbody* p = liveBodyOn(*o); p && p->inWorld_) {
            markBodyDirty(*p);
            break;
        }
}

void PhysicsWorld::bodyDisabled(Rigidbody& b) {
    settleTakes();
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

// ---- slots: per-object bookkeeping, found through the object's tracking slot ----------
//
// Tracking slots are shared by every object and component of the process, so a
// table indexed by them is mostly holes; it holds only a small index into a dense
// table of the objects physics knows, kept in the order they got colliders. A
// street walked object by object then reads one entry after the next. The
// object keeps 1 + its entry as a hint, so the per-frame look-ups (findSlot)
// read only the object and its entry, never the sparse table.

PhysicsWorld::SlotInfo& PhysicsWorld::slot(GameObject& o) {
    const uint32_t s = o.trackSlot();
    if (s >= slotIndex_.size()) slotIndex_.resize(s + 1, 0);
    if (slotIndex_[s] == 0) {
        // Spawned rounds come and go all level long, each on whatever tracking
        // slot is free: a table that only grew would gain an entry for every
        // slot that ever held one. Entries of the dead are taken back first.
        if (freeSlots_.empty() && slots_.size() >= slotSweepAt_) sweepSlots();
        if (!freeSlots_.empty()) {
            slotIndex_[s] = freeSlots_.back() + 1;
            freeSlots_.pop_back();
        } else {
            slots_.emplace_back();
            slotIndex_[s] = static_cast<uint32_t>(slots_.size());
        }
    }
    const uint32_t index = slotIndex_[s];
    SlotInfo& info = slots_[index - 1];
    if (info.gen != o.trackGen() || info.trackSlot != s) {
        info = SlotInfo{};  // the slot's last object died: its entry is this one's now
        info.trackSlot = s;
        info.gen = o.trackGen();
    }
    o.setPhysicsHint(index);
    return info;
}

void PhysicsWorld::releaseSlotIfIdle(SlotInfo& s) {
    // Whether a script moved the object is kept while the object lives: its
    // next static collider is then built moving straight away.
    if (!s.hosts.empty() || s.moved || s.gen == kFreeGen) return;
    for (const Ref<Rigidbody>& r : s.attached)
        if (r.alive()) return;
    releaseSlot(static_cast<uint32_t>(&s - slots_.data()));
}

void PhysicsWorld::releaseSlot(uint32_t entry) {
    SlotInfo& s = slots_[entry];
    if (s.trackSlot < slotIndex_.size() && slotIndex_[s.trackSlot] == entry + 1) slotIndex_[s.trackSlot] = 0;
    s = SlotInfo{};  // gen kFreeGen: a stale hint to it finds nothing
    freeSlots_.push_back(entry);
}

void PhysicsWorld::sweepSlots() {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        SlotInfo& s = slots_[i];
        if (s.gen == kFreeGen || !s.hosts.empty()) continue;
        if (!Tracked::isLive(s.trackSlot, s.gen)) {
            releaseSlot(i);  // its object died
        } else {
            releaseSlotIfIdle(s);
        }
    }
    // The next sweep once the table has doubled over what is held now: growth
    // pays for the sweeps.
    slotSweepAt_ = std::max(kSlotSweepMin, 2 * (slots_.size() - freeSlots_.size()));
}

void PhysicsWorld::prefetchSlot(const GameObject& o) const {
    if (const uint32_t index = o.physicsHint(); index != 0 && index <= slots_.size()) __builtin_prefetch(&slots_[index - 1]);
}

PhysicsWorld::SlotInfo* PhysicsWorld::findSlot(const GameObject& o) {
    // Only slot() sets the hint, so an object without one has no entry; an
    // entry taken over by a later object of the same tracking slot no longer
    // matches the object.
    const uint32_t index = o.physicsHint();
    if (index == 0 || index > slots_.size()) return nullptr;
    SlotInfo& info = slots_[index - 1];
    if (info.trackSlot != o.trackSlot() || info.gen != o.trackGen()) return nullptr;  // a free entry's never matches
    return &info;
}

}  // namespace tri
