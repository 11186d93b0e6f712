#pragma once
// The physics world: mirrors the scene's colliders and rigid bodies into Bullet,
// steps it in frame step 4 and sends the notifications.
//
// One physics step (physicsStep, after fixedUpdate):
//   1. flush: transforms written by scripts since the last step move their
//      colliders and bodies; colliders and bodies enabled or changed since are
//      (re)built. Only what changed is touched.
//   2. vehicle inputs, then one Bullet step of the fixed length.
//   3. dynamic bodies that moved write their poses back to their transforms.
//   4. particle systems that play sweep their volume.
//   5. notifications, in the order the contacts changed: trigger enter/leave,
//      collision enter, then particle hits.
//
// Contacts are followed per pair of colliders: Bullet tells us when a contact
// manifold gains its first point or loses its last, we mark that pair, and
// after the step each marked pair is compared with what was last reported.
// Nothing scans all pairs or all objects.
//
// The implementation is one file per concept: PhysicsWorld.cpp (lifetime, the
// step), PhysicsRegistration.cpp, PhysicsHosts.cpp, PhysicsContacts.cpp,
// PhysicsParticles.cpp, PhysicsQueries.cpp (see docs/physics.md).
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/BodyPool.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/HostList.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

class Collider;
class CharacterController;
class PhysicsWorld;
class HandBrakeControl;
class ParticleSystem;
class Rigidbody;
class VehicleController;

// The key of a shape in the world's shape cache: kind, axis and sizes.
struct ShapeKey {
    int shape = 0;
    int axis = 0;
    std::array<float, 3> dims{};
    auto operator<=>(const ShapeKey&) const = default;
};

// A Bullet collision object and the colliders it carries (internal). A body's
// host is also its motion state: the pose Bullet hands back after a step and
// what the write-back reads next to it share one allocation.
struct Host final : KinematicVelocity {
    enum class Kind : uint8_t { Static, Body, Follower, Character };
    // A sweeping body's: its shape's smallest extent, once asked (the shape
    // stays). Beside the poses, which the sweep's first test reads with it.
    float thickness = -1;
    // Body: the pose between Bullet and us. Bullet calls setWorldTransform only
    // for dynamic bodies that moved in the step, which is what makes the
    // write-back per body that moved; for a kinematic body it reads the target
    // pose from here at the start of every step.
    btTransform pose = btTransform::getIdentity();
    // Body: the pose the last step started from, kept as Bullet hands the new
    // one (a fast trigger body sweeps between the two).
    btTransform startPose = btTransform::getIdentity();
    PhysicsWorld* world = nullptr;  // Body
    GameObject* frame = nullptr;  // whose pose it follows
    bool queuedMoved = false;  // Body: in the world's list of moved bodies looked at after the step
    Kind kind = Kind::Static;
    bool moving = false;   // in the moving group
    // Built ahead for a scene not switched in yet: in no filter group (nothing
    // touches or finds it), not counted, carrying no collider until that
    // collider, enabled in the new scene, takes it (see prepareScene).
    bool staged = false;
    bool kinematic = false;  // Body: moved only to the pose it is handed (as its Bullet body's flags say)
    bool sweeps = false;     // Body: a dynamic trigger body, which may sweep its path (as its flags say)
    uint32_t movedStep = 0;  // Body: the physics step in which Bullet last handed it a pose
    // Body: how far that step carried a body that may sweep and went far
    // enough for it; -1 for any other (see PhysicsWorld::bodyMoved).
    float stepTravel = -1;
    btQuaternion writtenRotation{0, 0, 0, 0};  // Body: the rotation last written to the transform
    Rigidbody* body = nullptr;    // Body, Follower
    Host* owner = nullptr;        // Follower: the body's host
    btTransform offset = btTransform::getIdentity();  // shape pose relative to the frame (Follower: to the body)
    BulletObject object;  // a body's from the world's BodyPool
    std::vector<std::shared_ptr<btCollisionShape>> shapes;  // leaves may be shared with other hosts
    std::vector<Collider*> colliders;  // by child index; nullptr where one left
    Collider* stagedFor = nullptr;     // staged: the collider it waits for (never dereferenced)
    uint32_t stagedIndex = 0;          // staged: its place in the world's staged list
    uint32_t stagedRecord = 0;         // staged: its record (what it was built from)
    std::vector<Host*> followers;      // Body

    void getWorldTransform(btTransform& t) const override { t = pose; }
    // A kinematic body is never handed a pose by Bullet, so startPose is free
    // to keep the pose its velocity is worked out from.
    btTransform& velocityFrom() override { return startPose; }
    void setWorldTransform(const btTransform& t) override;
};

class PhysicsWorld final : public Subsystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    static PhysicsWorld& of(Engine& engine);

    void physicsStep(float dt) override;
    void sceneUnloading() override;
    void sceneLoaded() override;
    // Builds the static colliders of an asynchronous load's objects ahead, a
    // slice per call: Bullet objects put straight into the broadphase's resting
    // tree, in no filter group. At the switch each collider, as it is enabled,
    // takes its object if still as it was built (a few compares, no rebuild);
    // the rest are dropped once the scene is in.
    bool prepareScene(const std::vector<std::unique_ptr<GameObject>>& built,
                      std::chrono::steady_clock::time_point deadline) override;
    void preparedSceneDropped() override;

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);

    // Queries (see Physics.h).
    std::vector<Collider*> overlapSphere(const glm::vec3& centre, float radius, LayerMask mask,
                                         QueryTriggers triggers);
    void overlapSphere(const glm::vec3& centre, float radius, LayerMask mask, QueryTriggers triggers,
                       std::vector<Collider*>& out);
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                      LayerMask mask, QueryTriggers triggers);

    // Brings Bullet up to date with the scene (done before every step, query
    // and character move).
    void flush();

    Engine& engine() const { return engine_; }
    btDiscreteDynamicsWorld& bullet() { return bullet_.world; }
    // Pairs of colliders currently in contact (reported or about to be).
    size_t contactPairCount() const { return pairs_.size(); }
    size_t hostCount() const { return hostCount_; }
    // Entries of the per-object table (held or free), for tests and benchmarks.
    size_t slotTableSize() const { return slots_.size(); }

    // ---- for the physics components ---------------------------------------------
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void colliderChanged(Collider& c);
    void bodyEnabled(Rigidbody& b);
    void bodyDisabled(Rigidbody& b);
    void bodyChanged(Rigidbody& b);
    void particleStarted(ParticleSystem& p);
    void particleStopped(ParticleSystem& p);
    void vehicleEnabled(VehicleController& v);
    void vehicleDisabled(VehicleController& v);
    void handBrakeEnabled(HandBrakeControl& h);
    void handBrakeDisabled(HandBrakeControl& h);
    bool handBrakePressedFor(const VehicleController& v) const;
    // The collider behind a Bullet object and child index (-1 for a plain shape).
    Collider* colliderOf(const btCollisionObject* o, int child) const;
    // A sweep of the character's capsule from `from` to `to` against solid
    // colliders other than its own; fills the hit fraction and normal.
    bool sweepCharacter(const CharacterController& cc, const btConvexShape& shape, const glm::vec3& from,
                        const glm::vec3& to, float& fraction, glm::vec3& normal);
    // Called by a body's motion state when Bullet moved it to `t`.
    void bodyMoved(Host& h, const btTransform& t);

private:
    std::vector<GameObject*> changedScratch_;  // reused each step
    std::vector<GameObject*> syncStack_;       // reused by syncObject
    struct SlotInfo {
        uint32_t trackSlot = 0;  // the object's tracking slot and generation
        uint32_t gen = kFreeGen;
        bool moved = false;    // a script has moved this object: its static colliders are moving ones
        HostList hosts;               // hosts framed on this object
        std::vector<Ref<Rigidbody>> attached;  // bodies on a parent that carry colliders of this object
    };
    struct Pair {
        Collider* a = nullptr;  // lower id
        Collider* b = nullptr;
        int manifolds = 0;      // Bullet manifolds with points
        bool reported = false;  // the touch the scripts were told of
        bool queued = false;
        bool swept = false;     // holds one contact found by a fast body's sweep, for one step
        glm::vec3 point{0}, normal{0};  // first contact: normal from b towards a
    };
    enum class EventKind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
    struct Event {
        EventKind kind;
        uint64_t key;
    };
    struct ParticleHit {
        Ref<GameObject> emitter;
        Ref<GameObject> hit;
    };

    static void onManifoldStarted(btPersistentManifold* const& m);
    static void onManifoldEnded(btPersistentManifold* const& m);
    void manifoldStarted(const btPersistentManifold& m);
    void manifoldEnded(const btPersistentManifold& m);

    SlotInfo& slot(GameObject& o);
    SlotInfo* findSlot(const GameObject& o);
    // An entry holding nothing any more goes back for the next object: at once
    // when its last host leaves (and nothing else is kept in it), and in a sweep
    // for the entries of objects that died (see slot()).
    void releaseSlotIfIdle(SlotInfo& s);
    void releaseSlot(uint32_t entry);
    void sweepSlots();
    // Generation of an entry no object holds: even, which no live object's is.
    static constexpr uint32_t kFreeGen = 0;
    // Entries in use below which the table is never swept.
    static constexpr size_t kSlotSweepMin = 64;
    // A hint to the cache, nothing more: the object's entry (read through the
    // object, which must be in the cache already).
    void prefetchSlot(const GameObject& o) const;
    // How far ahead syncTransforms asks for each link from an object to its
    // broadphase leaf: each link reads what the one before brought in, two
    // objects' syncs earlier (a car's sync, through the broadphase, is long
    // enough for a miss to come in; a pedestrian's is short).
    enum class SyncLink : uint8_t { Host, Bullet, Proxy, Leaf };
    void prefetchSyncLink(const GameObject& o, SyncLink link) const;
    // Fewer moved objects than this (and all they lead to) stay in the cache
    // from step to step: they are synced without asking ahead.
    static constexpr size_t kSyncPrefetchFrom = 256;
    static constexpr size_t kSyncObjectAhead = 14, kSyncSlotAhead = 12, kSyncHostAhead = 9, kSyncBulletAhead = 6,
                            kSyncProxyAhead = 3, kSyncLeafAhead = 1;
    void syncTransforms();
    void syncObject(GameObject& changed);
    void updateHostPose(Host& h);
    void promoteToMoving(Host& h);
    void rebuildDirty();
    void buildStatic(Collider& c);
    // What a staged host was built from, kept apart in build order: the
    // colliders of a scene going live are enabled in about that order, so the
    // take reads these one after another instead of the scattered hosts.
    struct StagedCollider {
        Collider* collider = nullptr;  // never dereferenced
        Host* host = nullptr;          // nullptr once dropped or settled
        // The host's Bullet object and its proxy, so the settle asks for all
        // three from this list instead of finding each through the one before.
        btCollisionObject* bullet = nullptr;
        btBroadphaseProxy* proxy = nullptr;
        GameObject* object = nullptr;
        GameObject* parent = nullptr;
        uint64_t versions = 0;         // transform versions up the chain (see chainVersions)
        uint32_t shapeChanges = 0;     // the collider's count of shape changes as staged
        bool taken = false;
    };
    void stageObject(GameObject& o);
    // Writes the takes since the last call to their hosts, Bullet objects and
    // proxies in one pass; done before anything else reads a host.
    void settleTakes();
    void settleTake(StagedCollider& rec);
    void insertStaged(Host& h);
    Host* stagedHostOf(const Collider& c);
    bool takeStaged(Collider& c);
    void dropStaged(Host* h);
    void dropAllStaged();
    SlotInfo* dropStagedOn(SlotInfo& s);
    void findPairsOfMoving();
    void rebuildBody(Rigidbody& b);
    void addToBullet(Host& h, int group, int mask);
    void removeHost(Host* h);
    void detachFromHost(Collider& c);
    void resetPairs(Collider& c);
    void markBodyDirty(Rigidbody& b);
    void attach(GameObject& child, Rigidbody& body);
    void writeBack();
    // Fast trigger bodies (ContinuousTriggers.cpp): after Bullet's step, before
    // the write-back, sweeps what moved farther than it and the thinnest shape
    // are thick; a collider built notes its thickness.
    void sweepFastTriggers();
    // Bullet's narrow phase hands every broadphase pair through here during our
    // step: a sweeping body's pairs are noted as what its sweep may cross.
    static void onNearPair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
    void noteSweepCandidates(const btBroadphasePair& pair);
    void releaseSweptContacts();
    void noteShapeThickness(float metres);
    void stepParticles(float dt);
    void collectEvents();
    void dispatchEvents();
    void dispatchParticleHits();
    void deliverTrigger(bool enter, Collider& self, Collider& other);
    void deliverCollision(Collider& self, Collider& other, const Collision& info);
    // (A template: called for every trigger and collision event, a function
    // object holding the event's fields would be allocated for each.)
    template <class F>
    void eachScriptTarget(Collider& c, F&& fn);
    uint64_t keyOf(const Collider& a, const Collider& b) const;
    Pair* findPair(uint64_t key);
    void erasePair(uint64_t key);
    void queuePair(uint64_t key, Pair& p);
    template <class Desc>
    static ShapeKey keyOf(const Desc& d);  // d: a Collider::ShapeDesc
    bool shapeFor(Collider& c, const glm::vec3& scale, std::shared_ptr<btCollisionShape>& out);
    btTransform framePose(const GameObject& o, bool& ok) const;
    // Whether a query's result callback could keep anything of `o` (see
    // PhysicsQueries.cpp): false skips its narrow phase.
    bool queryMayFind(const btCollisionObject& o, LayerMask mask, bool withTriggers) const;
    void contactQuery(btCollisionObject& probe, LayerMask mask, QueryTriggers triggers,
                      const std::function<void(Collider&)>& hit);

    Engine& engine_;
    BodyPool bodyPool_;  // the hosts' rigid bodies (outlives them: they go in the destructor's body)
    BulletWorld bullet_;
    std::map<ShapeKey, std::weak_ptr<btCollisionShape>> shapeCache_;
    size_t shapeCacheLive_ = 0;
    std::unordered_set<Host*> hosts_;  // owner
    size_t hostCount_ = 0;

    std::vector<SlotInfo> slots_;       // one per object that has had physics, densely
    std::vector<uint32_t> slotIndex_;   // by tracking slot: 1 + its entry in slots_, 0 for none
    std::vector<uint32_t> freeSlots_;   // entries of slots_ no object holds
    size_t slotSweepAt_ = kSlotSweepMin;  // table size at which a full table is swept before it grows
    std::vector<Ref<Collider>> dirtyColliders_;
    std::vector<Ref<Rigidbody>> dirtyBodies_;
    std::vector<Host*> movedBodies_;

    std::vector<Collider*> colliderById_{nullptr};  // index 0 unused
    std::vector<uint32_t> freeIds_;
    uint64_t nextSerial_ = 1;
    std::unordered_map<uint64_t, Pair> pairs_;
    std::vector<uint64_t> queuedPairs_;
    std::vector<Event> events_;
    std::vector<uint64_t> sweptPairs_;  // pairs holding a swept contact
    struct SweepCandidate {
        btCollisionObject* other;
        uint32_t next;  // the sweeper's previous entry, or kNoCandidate
    };
    static constexpr uint32_t kNoCandidate = ~0u;
    static constexpr uint32_t kNotNoted = ~0u - 1;  // a sweep's first candidate when the body was too slow to note its pairs
    std::vector<SweepCandidate> sweepCandidates_;  // this step's, by sweeper (SweepMark::head)
    // A sweeping body's broadphase pairs in the step numbered `step`: the first
    // of its entries in the candidate list. Kept by the body's slot in the
    // dynamics world (DynamicsWorld::slotOf), a dense array the narrow phase
    // reads in the cache instead of each round's host.
    struct SweepMark {
        uint32_t step = 0;
        uint32_t head = 0;
    };
    std::vector<SweepMark> sweepMarks_;
    // The thickness of the shape last asked about in this step (a volley's
    // shells share one): no shape is freed during a step, so the pointer
    // names the same shape until the step ends.
    struct StepThickness {
        uint32_t step = 0;
        const btCollisionShape* shape = nullptr;
        float metres = 0;
    } stepThickness_;
    float thicknessInStep(const btCollisionShape& shape);
    // Whether a sweeper's predicted step may carry it far enough to sweep.
    bool mayReach(const btCollisionObject& sweeper);
    SweepMark& sweepMarkOf(int slot) {
        if (static_cast<size_t>(slot) >= sweepMarks_.size()) sweepMarks_.resize(static_cast<size_t>(slot) + 1);
        return sweepMarks_[static_cast<size_t>(slot)];
    }
    static void onReachPredicted(void* world, btRigidBody& body);
    // Bodies from which sweepers are marked at their prediction (as the sync
    // asks ahead from kSyncPrefetchFrom moved objects: below, all stays in the cache).
    static constexpr int kReachWatchFrom = 256;
    uint32_t stepSerial_ = 0;                      // physics steps so far
    float thinnestShape_ = std::numeric_limits<float>::infinity();

    std::vector<ParticleSystem*> playing_;
    std::vector<ParticleHit> particleHits_;
    std::vector<VehicleController*> vehicles_;
    std::vector<HandBrakeControl*> handBrakes_;

    glm::vec3 gravity_{0, kDefaultGravity, 0};
    bool unloading_ = false;
    bool flushing_ = false;

    // Colliders of a pending asynchronous load, built ahead (see prepareScene).
    // A staged host is found through its object's slot; the list holds every
    // one still staged (nullptr where one was taken or dropped).
    std::vector<Host*> stagedOrder_;  // in the order they go into Bullet
    std::vector<StagedCollider> stagedRecords_;  // in build order
    size_t stagedCursor_ = 0;         // the record the next take most likely wants
    std::vector<uint32_t> pendingTakes_;  // records taken, not yet settled
    size_t stagedCount_ = 0;          // hosts still staged
    size_t stagedObjects_ = 0;        // built objects looked at so far
    size_t stagedInserted_ = 0;       // stagedOrder_ put into Bullet so far
    size_t stagedTakenCount_ = 0;     // taken since the switch
    bool stagedShuffled_ = false;
    bool stagedReady_ = false;
    // A staged object got its filter group while other hosts were in the world:
    // the next flush tells those that move of it (see findPairsOfMoving).
    bool stagedTaken_ = false;
};

}  // namespace tri
