#pragma once
// One Bullet dynamics world set up the way the game's physics uses it. The
// physics layer owns one; the benchmark builds a second to time Bullet alone.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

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

// Bullet's step refreshes the bounds of every active object, and a collider a
// script moves is active. Those marked kOwnBounds had theirs refreshed by the
// flush when they moved, so the step leaves them alone: a street of cars is not
// put through the broadphase twice a step (each time its box, its leaf and the
// neighbours in its stage list), nor a car that stood still through it once.
// Bodies (and the triggers that ride along with them) are still refreshed here.
//
// A shell's box covers where it is and where its speed takes it in the step
// (as Bullet does for every dynamic body). At the speed of a round that box
// leaves the one held in the tree every step, and the round was taken out of
// the tree and put back, and collided with both trees, every step. When it has
// to be put back its box is stretched ahead by a few steps of its flight, so it
// stays put that long. Pairs found early cost a narrow-phase test; contacts
// still come from real touches.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Steps of flight a sweeping body's box is stretched ahead by.
    static constexpr btScalar kStepsAhead = 3;

    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            const int mark = o->getUserIndex2();
            if (mark == kOwnBounds) continue;
            if (!(m_forceUpdateAllAabbs || o->isActive())) continue;
            if (mark == kSweeper)
                updateSweeperAabb(*o);
            else
                updateSingleAabb(o);
        }
    }

private:
    void updateSweeperAabb(btCollisionObject& o) {
        const btCollisionShape& shape = *o.getCollisionShape();
        const btTransform& now = o.getWorldTransform();
        const btTransform& next = o.getInterpolationWorldTransform();  // where its speed takes it
        btVector3 lo, hi, lo2, hi2;
        shape.getAabb(now, lo, hi);
        shape.getAabb(next, lo2, hi2);
        lo.setMin(lo2);
        hi.setMax(hi2);
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        lo -= threshold;
        hi += threshold;
        auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
        if (!proxy || !((hi - lo).length2() < btScalar(1e12))) {
            updateSingleAabb(&o);  // Bullet's own handling of a body flung out of range
            return;
        }
        if (proxy->stage != btDbvtBroadphase::STAGECOUNT && !proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi))) {
            const btVector3 ahead = (next.getOrigin() - now.getOrigin()) * kStepsAhead;
            lo.setMin(lo + ahead);
            hi.setMax(hi + ahead);
        }
        m_broadphasePairCache->setAabb(proxy, lo, hi, m_dispatcher1);
    }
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
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDefaultCollisionConfiguration config;
    // The dispatcher's pool hands out blocks sized for the default algorithms.
    static_assert(sizeof(btSphereBoxCollisionAlgorithm) <= sizeof(btConvexConvexAlgorithm));
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace tri
