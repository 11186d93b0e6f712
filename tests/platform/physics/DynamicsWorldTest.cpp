// The game's Bullet world keeps its own lists of what the step refreshes, saves
// and puts into islands instead of walking every object. Stepped side by side
// with Bullet's own world (refreshing every object Bullet's way, skipping only
// what refreshes its own bounds), the two must agree to the bit: poses,
// velocities, sleep, islands, and the broadphase pairs and contacts in order.
// The game's world integrates poses, damps velocities, works out inertia and
// converts bodies for its solver through memos; the scene flies rounds,
// spinning and straight, damped or not, for them to be used.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/physics/BulletWorld.h"

namespace tri::test {
namespace {

// Bullet's own walk over every object, as the game's world did before it kept lists.
class ReferenceWorld final : public btDiscreteDynamicsWorld {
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

// A kinematic body's pose, handed to Bullet at the start of a step.
struct Pose final : btMotionState {
    btTransform t = btTransform::getIdentity();
    void getWorldTransform(btTransform& out) const override { out = t; }
    void setWorldTransform(const btTransform& in) override { t = in; }
};

template <class World>
struct Setup {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    // The game's world solves with its own body conversion (BodySolver.h).
    std::conditional_t<std::is_same_v<World, DynamicsWorld>, BodySolver, btSequentialImpulseConstraintSolver> solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape ground{btVector3(50, 1, 50)};
    btSphereShape ball{0.4f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;  // in creation order
    std::vector<std::unique_ptr<Pose>> poses;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    Setup() {
        world.setGravity(btVector3(0, kDefaultGravity, 0));
        world.setForceUpdateAllAabbs(false);
        broadphase.setVelocityPrediction(1);
    }
    ~Setup() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& o : objects)
            if (o->getBroadphaseHandle()) {
                if (auto* b = btRigidBody::upcast(o.get()))
                    world.removeRigidBody(b);
                else
                    world.removeCollisionObject(o.get());
            }
    }

    btRigidBody& dynamic(btCollisionShape& s, const btVector3& at, bool additionalDamping = false) {
        btVector3 inertia;
        s.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &s, inertia);
        ci.m_additionalDamping = additionalDamping;
        auto b = std::make_unique<btRigidBody>(ci);
        b->setWorldTransform(btTransform(btQuaternion(0.1f, 0.2f, 0.05f), at));
        world.addRigidBody(b.get(), kMovingGroup, kAllGroups);
        objects.push_back(std::move(b));
        return static_cast<btRigidBody&>(*objects.back());
    }
    // A round in flight: a trigger body off gravity, with a pose handed to a
    // motion state as the game's bodies have, spinning or not.
    btRigidBody& round(const btVector3& at, const btVector3& velocity, const btVector3& spin) {
        poses.push_back(std::make_unique<Pose>());
        Pose& p = *poses.back();
        p.t.setOrigin(at);
        btVector3 inertia;
        ball.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(1, &p, &ball, inertia);
        ci.m_angularDamping = 0.05f;
        auto b = std::make_unique<btRigidBody>(ci);
        b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(b.get(), kMovingGroup, kAllGroups);
        b->setGravity(btVector3(0, 0, 0));
        b->setLinearVelocity(velocity);
        b->setAngularVelocity(spin);
        objects.push_back(std::move(b));
        return static_cast<btRigidBody&>(*objects.back());
    }
    Pose& kinematic(btCollisionShape& s, const btVector3& at, bool trigger) {
        poses.push_back(std::make_unique<Pose>());
        Pose& p = *poses.back();
        p.t.setOrigin(at);
        auto b = std::make_unique<btRigidBody>(0, &p, &s);
        int flags = b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b->setCollisionFlags(flags);
        world.addRigidBody(b.get(), kMovingGroup, kAllGroups);
        b->setActivationState(DISABLE_DEACTIVATION);
        objects.push_back(std::move(b));
        return p;
    }
    // A collider without a body: static and asleep, or moved by us (refreshing
    // its own bounds, or riding along as a trigger the step refreshes).
    btCollisionObject& plain(btCollisionShape& s, const btVector3& at, bool moving, bool ownBounds) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&s);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        o->setCollisionFlags(moving ? btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                    : btCollisionObject::CF_STATIC_OBJECT);
        if (ownBounds) o->setUserIndex2(kOwnBounds);
        world.addCollisionObject(o.get(), moving ? kMovingGroup : kStaticGroup, moving ? kAllGroups : kMovingGroup);
        o->setActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        objects.push_back(std::move(o));
        return *objects.back();
    }
    int indexOf(const void* o) const {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].get() == o) return static_cast<int>(i);
        return -1;
    }
};

// Everything one step leaves that the game or Bullet's next step reads.
template <class World>
std::vector<float> snapshot(Setup<World>& s) {
    std::vector<float> out;
    auto put = [&](const btVector3& v) { out.insert(out.end(), {v.x(), v.y(), v.z()}); };
    for (auto& o : s.objects) {
        const btTransform& t = o->getWorldTransform();
        put(t.getOrigin());
        for (int r = 0; r < 3; ++r) put(t.getBasis()[r]);
        out.push_back(static_cast<float>(o->getActivationState()));
        out.push_back(static_cast<float>(o->getIslandTag()));
        if (auto* b = btRigidBody::upcast(o.get())) {
            put(b->getLinearVelocity());
            put(b->getAngularVelocity());
            put(b->getInterpolationWorldTransform().getOrigin());
            for (int r = 0; r < 3; ++r) put(b->getInterpolationWorldTransform().getBasis()[r]);
            put(b->getInterpolationLinearVelocity());
            put(b->getInterpolationAngularVelocity());
            for (int r = 0; r < 3; ++r) put(b->getInvInertiaTensorWorld()[r]);
        }
        if (auto* h = o->getBroadphaseHandle()) {
            put(h->m_aabbMin);
            put(h->m_aabbMax);
        }
    }
    for (auto& p : s.poses) {
        put(p->t.getOrigin());
        for (int r = 0; r < 3; ++r) put(p->t.getBasis()[r]);
    }
    const btBroadphasePairArray& pairs = s.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    out.push_back(static_cast<float>(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
        out.push_back(static_cast<float>(s.indexOf(pairs[i].m_pProxy0->m_clientObject)));
        out.push_back(static_cast<float>(s.indexOf(pairs[i].m_pProxy1->m_clientObject)));
    }
    for (int i = 0; i < s.dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = s.dispatcher.getManifoldByIndexInternal(i);
        out.push_back(static_cast<float>(s.indexOf(m->getBody0())));
        out.push_back(static_cast<float>(s.indexOf(m->getBody1())));
        out.push_back(static_cast<float>(m->getNumContacts()));
        for (int c = 0; c < m->getNumContacts(); ++c) put(m->getContactPoint(c).m_positionWorldOnB);
    }
    return out;
}

// One scene built and played the same way in a world of either kind: a pile
// falling onto the ground and going to sleep, two of its boxes jointed, a
// kinematic pusher and a kinematic trigger walking through it (one pausing),
// a trigger moved by hand with its own bounds, another refreshed by the step,
// bodies coming and going.
template <class World>
struct Play {
    Setup<World> s;
    std::vector<Pose*> walkers;
    btCollisionObject* ownBounds = nullptr;
    btCollisionObject* rider = nullptr;
    btRigidBody* leaving = nullptr;
    std::vector<btRigidBody*> rounds;

    Play() {
        s.plain(s.ground, {0, -1, 0}, false, false);
        for (int i = 0; i < 12; ++i)
            s.dynamic(i % 3 ? static_cast<btCollisionShape&>(s.box) : s.ball,
                      {static_cast<float>(i % 3) * 1.1f - 1, 0.6f + static_cast<float>(i / 3) * 1.2f, 0.2f * static_cast<float>(i % 2)});
        auto& a = static_cast<btRigidBody&>(*s.objects[2]);
        auto& b = static_cast<btRigidBody&>(*s.objects[3]);
        s.joints.push_back(std::make_unique<btPoint2PointConstraint>(a, b, btVector3(0.5f, 0, 0), btVector3(-0.6f, 0, 0)));
        s.world.addConstraint(s.joints.back().get());
        walkers.push_back(&s.kinematic(s.box, {-8, 0.5f, 0}, false));
        walkers.push_back(&s.kinematic(s.ball, {8, 0.6f, 0.3f}, true));
        ownBounds = &s.plain(s.box, {0, 3, -6}, true, true);
        rider = &s.plain(s.ball, {0, 1, 6}, true, false);
        leaving = &static_cast<btRigidBody&>(*s.objects[5]);
        // Rounds crossing the scene through the walker triggers, straight or
        // tumbling, put back to the start as the game's spent shells are; one
        // slow enough to fall asleep in flight; a ball thrown at the pile with
        // a continuous-collision threshold, too fast for the ground without it.
        for (int i = 0; i < 6; ++i) {
            const btVector3 spin = i % 3 == 0 ? btVector3(0, 0, 0) : btVector3(0.3f * static_cast<float>(i), 2, -1);
            rounds.push_back(&s.round({-2.5f + static_cast<float>(i), 0.8f, -10}, {0, 0, 15}, spin));
        }
        rounds.push_back(&s.round({4, 2, 2}, {0, 0, 0.01f}, {0, 0, 0}));
        // Damped bodies: a round slowed by drag, a box with Bullet's
        // additional damping (damped by Bullet's own code), both tumbling.
        rounds[4]->setDamping(0.3f, 0.2f);
        auto& extra = s.dynamic(s.box, {-5, 4, 3}, true);
        extra.setDamping(0.1f, 0.4f);
        extra.setAngularVelocity({1, 3, -2});
        auto& thrown = s.dynamic(s.ball, {6, 5, 0});
        thrown.setCcdMotionThreshold(0.05f);
        thrown.setCcdSweptSphereRadius(0.2f);
        thrown.setLinearVelocity({0, -1000, 0});
    }

    void putBack() {
        for (int i = 0; i < 6; ++i) {
            btRigidBody* r = rounds[static_cast<size_t>(i)];
            btTransform t = r->getWorldTransform();
            if (t.getOrigin().z() < 10) continue;
            t.getOrigin() -= btVector3(0, 0, 20);
            r->setWorldTransform(t);
            r->setInterpolationWorldTransform(t);
            s.world.updateSingleAabb(r);
        }
    }

    void step(int n) {
        const float x = static_cast<float>(n) * 0.08f;
        walkers[0]->t.setOrigin({-8 + x, 0.5f, 0});
        if (n < 40 || n > 70) walkers[1]->t.setOrigin({8 - x, 0.6f, 0.3f});  // stands still a while
        ownBounds->setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 3, -6 + x}));
        s.world.updateSingleAabb(ownBounds);
        rider->setWorldTransform(btTransform(btQuaternion(x, 0, 0), {0, 1, 6 - x}));
        if (n == 50) s.dynamic(s.box, {0.3f, 5, 0.1f});
        if (n == 90) s.world.removeRigidBody(leaving);
        if (n == 120) s.plain(s.box, {3, 0.5f, 0}, false, false);
        s.world.stepSimulation(1.0f / 50, 0);
        putBack();
    }
};

TEST(DynamicsWorld, StepsToTheBitAsBulletsOwnWalkOverEveryObject) {
    Play<ReferenceWorld> reference;
    Play<DynamicsWorld> ours;
    bool slept = false, pushed = false;
    for (int n = 0; n < 600; ++n) {
        reference.step(n);
        ours.step(n);
        const std::vector<float> a = snapshot(reference.s), b = snapshot(ours.s);
        ASSERT_EQ(a.size(), b.size()) << "step " << n;
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << "step " << n;
        for (auto& o : reference.s.objects)
            slept = slept || (btRigidBody::upcast(o.get()) && !o->isStaticOrKinematicObject() &&
                              o->getActivationState() == ISLAND_SLEEPING);
        pushed = pushed || reference.s.dispatcher.getNumManifolds() > 0;
    }
    // The scene did what it is for: contacts, and a pile that went to sleep.
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(slept);
}

}  // namespace
}  // namespace tri::test
