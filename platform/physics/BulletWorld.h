#pragma once
// One Bullet dynamics world set up the way the game's physics uses it. The
// physics layer owns one; the benchmark builds a second to time Bullet alone.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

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

// Bullet's step refreshes the bounds of every active object, and a collider a
// script moves is active. Those marked kOwnBounds had theirs refreshed by the
// flush when they moved, so the step leaves them alone: a street of cars is not
// put through the broadphase twice a step (each time its box, its leaf and the
// neighbours in its stage list), nor a car that stood still through it once.
// Bodies (and the triggers that ride along with them) are still refreshed here.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (o->getUserIndex2() == kOwnBounds) continue;
            if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
        }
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
        // Pairs no solver needs (a trigger in them, or nothing dynamic) among
        // spheres, capsules and boxes by their closed forms too
        // (UnsolvedPairs.h): only whether they touch is read.
        registerUnsolvedPairs(dispatcher, unsolvedPairs, [this](int t0, int t1) -> btCollisionAlgorithmCreateFunc* {
            if (t0 == SPHERE_SHAPE_PROXYTYPE && t1 == BOX_SHAPE_PROXYTYPE) return &sphereBox;
            if (t0 == BOX_SHAPE_PROXYTYPE && t1 == SPHERE_SHAPE_PROXYTYPE) return &boxSphere;
            return config.getCollisionAlgorithmCreateFunc(t0, t1);
        });
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDefaultCollisionConfiguration config;
    // The dispatcher's pool hands out blocks sized for the default algorithms.
    static_assert(sizeof(btSphereBoxCollisionAlgorithm) <= sizeof(btConvexConvexAlgorithm));
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    std::array<UnsolvedPairAlgorithm::CreateFunc, kUnsolvedPairShapes.size()> unsolvedPairs;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace tri
