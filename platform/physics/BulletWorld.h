#pragma once
// One Bullet dynamics world set up the way the game's physics uses it. The
// physics layer owns one; the benchmark builds a second to time Bullet alone.
#include <btBulletDynamicsCommon.h>

namespace tri {

// Collision filter groups. Static colliders (never moved, no body) only pair
// with moving ones; everything that moves pairs with everything. Two static
// colliders never report against each other, and cost nothing per step.
constexpr int kStaticGroup = 1 << 6;
constexpr int kMovingGroup = 1 << 7;
constexpr int kAllGroups = kStaticGroup | kMovingGroup;
constexpr float kDefaultGravity = -9.81f;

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
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace tri
