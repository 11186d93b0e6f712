#pragma once
// One Bullet dynamics world set up the way the game's physics uses it. The
// physics layer owns one; the benchmark builds a second to time Bullet alone.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <LinearMath/btTransformUtil.h>

#include <vector>

#include "platform/physics/BodySolver.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/IntegrationMemo.h"
#include "platform/physics/UnsolvedCompounds.h"
#include "platform/physics/UnsolvedPairs.h"

namespace tri {

// Collision filter groups. Static colliders (never moved, no body) only pair
// with moving ones; everything that moves pairs with everything. Two static
// colliders never report against each other, and cost nothing per step.
constexpr int kStaticGroup = 1 << 6;
constexpr int kMovingGroup = 1 << 7;
constexpr int kAllGroups = kStaticGroup | kMovingGroup;
constexpr float kDefaultGravity = -9.81f;

// Marks (in the object's second user index) a collider without a body whose
// bounds the physics world refreshes itself, the moment it moves it: static
// colliders, those a script moves, characters.
constexpr int kOwnBounds = 1;
// Marks (likewise) a trigger body that sweeps its path after a fast step (see
// ContinuousTriggers.cpp): the step's narrow phase notes its broadphase pairs.
constexpr int kSweeper = 2;
// The same body, marked for the step by its predicted pose (see
// DynamicsWorld::watchReach) as too slow to sweep in it: with a pair noted in
// the step, and before its first.
constexpr int kSlowSweeper = 4;
constexpr int kSlowUnpairedSweeper = 5;
inline bool isSweeper(int mark) { return mark == kSweeper || mark == kSlowSweeper || mark == kSlowUnpairedSweeper; }
// Marks (likewise) a kinematic body that only triggers: nothing in the step
// reads its velocity (no contact of its own reaches the solver, and the wheel
// rays pass through triggers), so the step saves its pose and leaves Bullet's
// velocity from the two poses to be worked out when something asks for it.
constexpr int kVelocityOnRead = 3;

// The motion state of such a body: what the velocity is worked out from. It
// adds one number in the padding after the motion state's table pointer, so
// the poses of every body's motion state stay where they were in memory.
struct KinematicVelocity : btMotionState {
    btScalar velocityStep = 0;  // the last save's time step; 0 once the body holds its velocity
    // Where the pose the last save moved the body from is kept.
    virtual btTransform& velocityFrom() = 0;

    // The body's velocity as Bullet's own save would have set it: from the
    // same two poses over the same step, by the same arithmetic.
    void settleVelocity(btRigidBody& b) {
        if (velocityStep == 0) return;
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(velocityFrom(), b.getInterpolationWorldTransform(), velocityStep, linear, angular);
        b.setLinearVelocity(linear);
        b.setAngularVelocity(angular);
        b.setInterpolationLinearVelocity(linear);
        b.setInterpolationAngularVelocity(angular);
        velocityStep = 0;
    }
};

// Bullet's step refreshes the bounds of every active object, and a collider a
// script moves is active. Those marked kOwnBounds had theirs refreshed by the
// flush when they moved, so the step leaves them alone: a street of cars is not
// put through the broadphase twice a step (each time its box, its leaf and the
// neighbours in its stage list), nor a car that stood still through it once.
// Bodies (and the triggers that ride along with them) are still refreshed here.
//
// Bullet finds what to refresh, which kinematic bodies to save and which
// bodies make up the islands by walks over every object in the world, each
// object a cache miss in a street of thousands. Here the objects left to
// refresh are kept apart, in the world's own order, with the rigid bodies and
// the dynamic objects among them; they are gathered again only on a step after
// an object came or went (the physics world changes an object's kind only by
// taking it out and putting it back). What Bullet asks of each (active, asleep,
// kinematic) is still asked each step, and everything happens in Bullet's order,
// so the step's results are Bullet's to the bit (DynamicsWorldTest compares).
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void addCollisionObject(btCollisionObject* o, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override {
        membershipChanged_ = true;
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        membershipChanged_ = true;
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }
    void addRigidBody(btRigidBody* b) override {
        membershipChanged_ = true;
        giveMemos(*b);
        btDiscreteDynamicsWorld::addRigidBody(b);
    }
    void addRigidBody(btRigidBody* b, int group, int mask) override {
        membershipChanged_ = true;
        giveMemos(*b);
        btDiscreteDynamicsWorld::addRigidBody(b, group, mask);
    }
    void removeRigidBody(btRigidBody* b) override {
        membershipChanged_ = true;
        takeMemos(*b);
        btDiscreteDynamicsWorld::removeRigidBody(b);
    }

    // A dense index of a body that was dynamic when it came in, taken by
    // another such body after it leaves; -1 for every other object.
    static int slotOf(const btCollisionObject& o) { return o.getUserIndex3(); }

    // Called for each sweeping body (isSweeper) the moment its pose is
    // predicted (its two poses and its marks are in the cache then): nothing
    // moves a dynamic body's poses again before the narrow phase, so what is
    // worked out from them here is what the narrow phase would work out.
    // Only in a world of `fromBodies` bodies or more: in a smaller one the
    // narrow phase finds a body's poses in the cache, and a body with no pair
    // would be asked for nothing; there each sweeper's mark is put back to
    // kSweeper, and the narrow phase marks it at its first pair.
    using ReachWatch = void (*)(void* context, btRigidBody& body);
    void watchReach(ReachWatch watch, void* context, int fromBodies) {
        reachWatch_ = watch;
        reachContext_ = context;
        reachWatchFrom_ = fromBodies;
    }

    // Bullet's hand-over of each awake body's pose to its motion state, with
    // the integration through the body's memo.
    void synchronizeMotionStates() override {
        if (m_synchronizeAllMotionStates) {
            btDiscreteDynamicsWorld::synchronizeMotionStates();
            return;
        }
        const bool latency = m_latencyMotionStateInterpolation && m_fixedTimeStep != 0;
        btTransform t;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (!b->isActive() || !b->getMotionState() || b->isStaticOrKinematicObject()) continue;
            const btScalar time = latency ? m_localTime - m_fixedTimeStep : m_localTime * b->getHitFraction();
            memosOf(*b).handOver.integrate(b->getInterpolationWorldTransform(), b->getInterpolationLinearVelocity(),
                                           b->getInterpolationAngularVelocity(), time, t);
            b->getMotionState()->setWorldTransform(t);
        }
    }

    // The bounds the save (below) did not refresh already.
    void updateAabbs() override {
        if (walking()) {
            for (int i = 0; i < m_collisionObjects.size(); ++i)
                if (needsRefresh(*m_collisionObjects[i])) updateSingleAabb(m_collisionObjects[i]);
            return;
        }
        const size_t from = fused_ ? fusedUpTo_ : 0;
        fused_ = false;
        const size_t n = refreshed_.size();
        for (size_t i = from; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(refreshed_[i + kAhead]);
            btCollisionObject* o = refreshed_[i];
            if (needsRefresh(*o)) updateSingleAabb(o);
        }
    }

protected:
    // Bullet's save of the kinematic bodies, and in the same pass (each body is
    // in the cache once) the bounds of the objects in front of the first awake
    // dynamic body: their bounds read nothing the rest of the step changes
    // before the collision detection (a dynamic body's also read its predicted
    // pose), so they are refreshed here instead, in the same order.
    void saveKinematicState(btScalar timeStep) override {
        // A step after objects came or went (shells fired and spent, a crowd's
        // rounds) walks the world as Bullet does: gathering the lists again
        // would cost that walk and more. They are gathered on the first step
        // of a quiet spell, and used until the next change.
        fused_ = false;
        if (membershipChanged_) {
            membershipChanged_ = false;
            listsValid_ = false;
            for (int i = 0; i < m_collisionObjects.size(); ++i)  // Bullet's own walk
                if (btRigidBody* b = btRigidBody::upcast(m_collisionObjects[i])) save(*b, timeStep);
            return;
        }
        if (!listsValid_) gather();
        const size_t n = refreshed_.size();
        size_t i = 0;
        for (; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(refreshed_[i + kAhead]);
            btCollisionObject* o = refreshed_[i];
            btRigidBody* b = btRigidBody::upcast(o);
            if (b && !b->isStaticOrKinematicObject() && needsRefresh(*o)) break;
            if (b) save(*b, timeStep);
            if (needsRefresh(*o)) updateSingleAabb(o);
        }
        fused_ = true;
        fusedUpTo_ = i;
        for (; i < n; ++i)
            if (btRigidBody* b = btRigidBody::upcast(refreshed_[i])) save(*b, timeStep);
    }

    // Bullet's islands, walking the dynamic objects only: a static or kinematic
    // object is in no island, and what Bullet writes on it each step (no island,
    // no solver body, a whole time of impact) it holds already from the walk
    // over every object done on the step after it came in.
    void calculateSimulationIslands() override {
        if (walking() || islandsFull_) {
            islandsFull_ = false;
            btDiscreteDynamicsWorld::calculateSimulationIslands();
            return;
        }
        btSimulationIslandManager& islands = *getSimulationIslandManager();
        int index = 0;
        for (btCollisionObject* o : dynamic_) {
            o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        islands.initUnionFind(index);
        islands.findUnions(getDispatcher(), this);
        btUnionFind& uf = islands.getUnionFind();
        for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
            const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
            const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
            if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject())
                uf.unite(a->getIslandTag(), b->getIslandTag());
        }
        for (int i = 0; i < m_constraints.size(); ++i) {
            const btTypedConstraint* c = m_constraints[i];
            if (!c->isEnabled()) continue;
            const btRigidBody& a = c->getRigidBodyA();
            const btRigidBody& b = c->getRigidBodyB();
            if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject())
                uf.unite(a.getIslandTag(), b.getIslandTag());
        }
        index = 0;
        for (btCollisionObject* o : dynamic_) {
            o->setIslandTag(uf.find(index));
            uf.getElement(index).m_sz = o->getWorldArrayIndex();
            o->setCompanionId(-1);
            ++index;
        }
    }

    // Bullet's damping and predicted pose, both through the body's memos.
    void predictUnconstraintMotion(btScalar timeStep) override {
        const bool sweepers = reachWatch_ != nullptr;  // none in a world nobody watches
        const bool watching = sweepers && m_nonStaticRigidBodies.size() >= reachWatchFrom_;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isStaticOrKinematicObject()) continue;
            Memos& m = memosOf(*b);
            damp(*b, m, timeStep);
            m.step.integrate(b->getWorldTransform(), b->getLinearVelocity(), b->getAngularVelocity(), timeStep,
                             b->getInterpolationWorldTransform());
            if (const int mark = sweepers ? b->getUserIndex2() : 0; isSweeper(mark)) {
                if (watching)
                    reachWatch_(reachContext_, *b);
                else if (mark != kSweeper)
                    b->setUserIndex2(kSweeper);
            }
        }
    }

    // Bullet predicts every awake body's pose again here only to see whether
    // it moves far enough for a continuous-collision check; a body without a
    // motion threshold never is, and its prediction (the one just made, from
    // the same pose and velocities) is thrown away. Only those with one are
    // handed to Bullet, one by one in the same order.
    void createPredictiveContacts(btScalar timeStep) override {
        releasePredictiveContacts();
        const bool continuous = getDispatchInfo().m_useContinuous;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (continuous && b->getCcdSquareMotionThreshold() != 0)
                createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
            else
                b->setHitFraction(1);
        }
    }

    // Bullet's move of each awake body to its new pose, the integration through
    // the memo: a body no contact touched integrates the same pose and
    // velocities as its prediction did. A body with a motion threshold goes
    // through Bullet's own (its continuous-collision check).
    void integrateTransforms(btScalar timeStep) override {
        if (m_applySpeculativeContactRestitution) {
            btDiscreteDynamicsWorld::integrateTransforms(timeStep);
            return;
        }
        const bool continuous = getDispatchInfo().m_useContinuous;
        btTransform predicted;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (continuous && b->getCcdSquareMotionThreshold() != 0) {
                integrateTransformsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
                continue;
            }
            b->setHitFraction(1);
            if (!b->isActive() || b->isStaticOrKinematicObject()) continue;
            Memos& m = memosOf(*b);
            m.step.integrate(b->getWorldTransform(), b->getLinearVelocity(), b->getAngularVelocity(), timeStep,
                             predicted);
            proceedTo(*b, m, predicted);
        }
    }

private:
    static constexpr size_t kAhead = 8;

    // Each dynamic body's memos, found by the slot in its third user index.
    // A body without one (kinematic when it came in: a crowd's walkers need
    // none) integrates through a spare; a memo answers only the question it was
    // asked, so sharing one costs time, never a wrong pose.
    struct Memos {
        IntegrationMemo step;      // over the step's time
        IntegrationMemo handOver;  // the motion state's pose
        DampingMemo damping;
        InertiaMemo inertia;
        bool memoDamping = false;  // DampingMemo::suits(body)
    };
    static void damp(btRigidBody& b, Memos& m, btScalar timeStep) {
        if (m.memoDamping)
            m.damping.apply(b, timeStep);
        else
            b.applyDamping(timeStep);
    }
    // btRigidBody::proceedToTransform for an awake dynamic body, its inertia
    // through the memo (fields written in place, as Bullet writes them).
    static void proceedTo(btRigidBody& b, Memos& m, const btTransform& t) {
        b.getInterpolationWorldTransform() = t;
        const_cast<btVector3&>(b.getInterpolationLinearVelocity()) = b.getLinearVelocity();
        const_cast<btVector3&>(b.getInterpolationAngularVelocity()) = b.getAngularVelocity();
        b.getWorldTransform() = t;
        m.inertia.update(b);
    }
    void giveMemos(btRigidBody& b) {
        b.setUserIndex3(-1);
        if (b.isStaticOrKinematicObject()) return;
        int slot;
        if (!freeMemos_.empty()) {
            slot = freeMemos_.back();
            freeMemos_.pop_back();
            memos_[static_cast<size_t>(slot)] = Memos{};
        } else {
            slot = static_cast<int>(memos_.size());
            memos_.emplace_back();
        }
        memos_[static_cast<size_t>(slot)].memoDamping = DampingMemo::suits(b);
        b.setUserIndex3(slot);
    }
    void takeMemos(btRigidBody& b) {
        const int slot = b.getUserIndex3();
        if (slot < 0 || static_cast<size_t>(slot) >= memos_.size()) return;
        freeMemos_.push_back(slot);
        b.setUserIndex3(-1);
    }
    Memos& memosOf(const btRigidBody& b) {
        const int slot = b.getUserIndex3();
        if (slot < 0 || static_cast<size_t>(slot) >= memos_.size()) return spare_;
        return memos_[static_cast<size_t>(slot)];
    }

    // This step uses Bullet's own walks over every object (the lists are stale).
    bool walking() const { return membershipChanged_ || !listsValid_; }

    bool needsRefresh(const btCollisionObject& o) const {
        return o.getUserIndex2() != kOwnBounds && (m_forceUpdateAllAabbs || o.isActive());
    }
    static void save(btRigidBody& b, btScalar timeStep) {
        if (b.getActivationState() == ISLAND_SLEEPING || !b.isKinematicObject()) return;
        if (b.getUserIndex2() != kVelocityOnRead || timeStep == 0) {
            b.saveKinematicState(timeStep);
            return;
        }
        // Bullet's save without the velocity (see kVelocityOnRead).
        auto& m = static_cast<KinematicVelocity&>(*b.getMotionState());
        m.velocityFrom() = b.getInterpolationWorldTransform();
        m.velocityStep = timeStep;
        m.getWorldTransform(b.getWorldTransform());
        b.setInterpolationWorldTransform(b.getWorldTransform());
    }

    // Every object not refreshing its own bounds (a superset is harmless: the
    // step asks each one again), and the dynamic ones, in the world's order.
    // Every rigid body is among them: only plain colliders refresh their own.
    void gather() {
        listsValid_ = true;
        islandsFull_ = true;
        refreshed_.clear();
        dynamic_.clear();
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (o->getUserIndex2() != kOwnBounds || btRigidBody::upcast(o)) refreshed_.push_back(o);
            if (!o->isStaticOrKinematicObject()) dynamic_.push_back(o);
        }
    }

    ReachWatch reachWatch_ = nullptr;
    void* reachContext_ = nullptr;
    int reachWatchFrom_ = 0;
    bool membershipChanged_ = true;  // an object came or went since the last step began
    bool listsValid_ = false;
    bool islandsFull_ = true;  // the next islands walk every object
    bool fused_ = false;       // the save refreshed refreshed_[0, fusedUpTo_)
    size_t fusedUpTo_ = 0;
    std::vector<btCollisionObject*> refreshed_;
    std::vector<btCollisionObject*> dynamic_;
    std::vector<Memos> memos_;
    std::vector<int> freeMemos_;
    Memos spare_;
};

struct BulletWorld {
    BulletWorld() {
        world.setGravity(btVector3(0, kDefaultGravity, 0));
        // Static objects are put to sleep and keep their bounds; only what moves
        // is updated each step.
        world.setForceUpdateAllAabbs(false);
        // A moving object's box in the broadphase tree is stretched ahead of it
        // by its own half size: a car or a pedestrian walking its path stays
        // inside it for many steps instead of being taken out of the tree and
        // put back every step. Pairs found early only cost a narrow-phase test;
        // contacts, and so the notifications, still come from real touches.
        broadphase.setVelocityPrediction(1);
        // A sphere against a box by their closed form. Bullet's default sends
        // the pair through GJK, and a sphere deep inside a box (a shell in a
        // fighter's 14 m walk volume) then runs the expanding-polytope search
        // every step; the closed form answers the same contact at a fraction.
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        // The same for the queries' closest points (a contact test: an overlap
        // sphere against the ground and the boxes round it), which Bullet
        // otherwise sends through GJK whatever the contact pairs use.
        dispatcher.registerClosestPointsCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        // Pairs no solver needs (a trigger in them, or nothing dynamic) among
        // spheres, capsules and boxes by their closed forms too
        // (UnsolvedPairs.h): only whether they touch is read.
        registerUnsolvedPairs(dispatcher, unsolvedPairs, [this](int t0, int t1) -> btCollisionAlgorithmCreateFunc* {
            if (t0 == SPHERE_SHAPE_PROXYTYPE && t1 == BOX_SHAPE_PROXYTYPE) return &sphereBox;
            if (t0 == BOX_SHAPE_PROXYTYPE && t1 == SPHERE_SHAPE_PROXYTYPE) return &boxSphere;
            return config.getCollisionAlgorithmCreateFunc(t0, t1);
        });
        // And a compound's children in such pairs (a walker's lifted capsule
        // on the ground) through a leaner run of Bullet's compound test
        // (UnsolvedCompounds.h), which hands each child to the closed forms.
        registerUnsolvedCompounds(dispatcher, config, unsolvedCompounds);
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDefaultCollisionConfiguration config;
    // The dispatcher's pool hands out blocks sized for the default algorithms.
    static_assert(sizeof(btSphereBoxCollisionAlgorithm) <= sizeof(btConvexConvexAlgorithm));
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    std::array<UnsolvedPairAlgorithm::CreateFunc, kUnsolvedPairShapes.size()> unsolvedPairs;
    std::array<UnsolvedCompoundAlgorithm::CreateFunc, 2 * kUnsolvedCompoundOthers.size()> unsolvedCompounds;
    btCollisionDispatcher dispatcher{&config};
    Broadphase broadphase;  // Bullet's dynamic trees, with a cheaper walk for what moved (Broadphase.h)
    BodySolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace tri
