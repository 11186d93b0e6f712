// Pairs no solver needs (a trigger in them, or nothing dynamic) are answered by
// closed forms instead of Bullet's general convex test. What the physics layer
// reads of a pair — whether its manifold has a point, and which child it joins
// — must come out the same, step by step: the same shapes moving the same way
// through a world with Bullet's own algorithms and through ours give the same
// contacts in every step, the touches that begin and end in each step in the
// same order, and the dispatcher's manifolds in the same order (compounds of
// one to three children included, on either side of the pair).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "platform/physics/BulletWorld.h"
#include "platform/physics/ClosestPoints.h"

namespace tri::test {
namespace {

// The world as it was before the trigger pairs had closed forms: Bullet's
// defaults and the sphere-box test.
struct ReferenceWorld {
    ReferenceWorld() {
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        broadphase.setVelocityPrediction(1);
    }
    btDefaultCollisionConfiguration config;
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

enum class Shape { Sphere, Capsule, Box, OffsetCapsule, TwoChildren, ThreeChildren };

std::unique_ptr<btCollisionShape> makeShape(Shape s, std::vector<std::unique_ptr<btCollisionShape>>& keep) {
    switch (s) {
        case Shape::Sphere:
            return std::make_unique<btSphereShape>(0.3f);
        case Shape::Capsule:
            return std::make_unique<btCapsuleShape>(0.35f, 1.1f);
        case Shape::Box:
            return std::make_unique<btBoxShape>(btVector3(1.5f, 0.5f, 1.0f));
        case Shape::OffsetCapsule: {  // a walker: a capsule lifted off its object's origin
            auto c = std::make_unique<btCompoundShape>(true, 1);
            keep.push_back(std::make_unique<btCapsuleShape>(0.35f, 1.1f));
            c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)), keep.back().get());
            return c;
        }
        case Shape::TwoChildren: {  // a shell of two colliders
            auto c = std::make_unique<btCompoundShape>(true, 2);
            keep.push_back(std::make_unique<btSphereShape>(0.25f));
            c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0.4f)), keep.back().get());
            keep.push_back(std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f)));
            c->addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(0, 0, -0.4f)),
                             keep.back().get());
            return c;
        }
        case Shape::ThreeChildren: {  // a prop of a capsule, a sphere and a box, spread out
            auto c = std::make_unique<btCompoundShape>(true, 3);
            keep.push_back(std::make_unique<btCapsuleShape>(0.3f, 0.8f));
            c->addChildShape(btTransform(btQuaternion(btVector3(1, 0, 0), 1.2f), btVector3(0.9f, 0, 0)),
                             keep.back().get());
            keep.push_back(std::make_unique<btSphereShape>(0.4f));
            c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.8f, 0.3f, 0)), keep.back().get());
            keep.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.2f, 0.3f)));
            c->addChildShape(btTransform(btQuaternion(btVector3(0, 0, 1), 0.7f), btVector3(0, -0.3f, 0.7f)),
                             keep.back().get());
            return c;
        }
    }
    return nullptr;
}

struct PairCase {
    const char* name;
    Shape mover;        // kinematic
    Shape still;        // static
    bool moverTrigger;  // the mover a trigger
    bool stillTrigger;  // the static ones triggers
    float speed;        // m/s, roughly
    float spin;         // rad/s, roughly
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

// A step's contacts: (object, object, child on 0, child on 1) of each manifold
// with a point.
using Contacts = std::set<std::tuple<int, int, int, int>>;

Contacts contactsOf(btDispatcher& d) {
    Contacts out;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(0);
        int a = m->getBody0()->getUserIndex(), b = m->getBody1()->getUserIndex();
        int ia = pt.m_index0, ib = pt.m_index1;
        if (a > b) std::swap(a, b), std::swap(ia, ib);
        out.insert({a, b, ia, ib});
    }
    return out;
}

// What the physics layer makes of a step's manifold starts and ends: the
// touches (two objects and their children, either way round) that began or
// ended over the step, in the order of each one's first start or end in it
// (its notifications are queued in that order). A start and end of the same
// touch within a step (Bullet's sphere test clears and refills its manifold)
// changes nothing a script hears, and drops out.
using Touch = std::tuple<int, int, int, int>;
struct StepTouches {
    std::vector<Touch> order;        // first seen in this step
    std::map<Touch, int> change;     // starts less ends
    std::vector<std::pair<Touch, int>> changed() const {
        std::vector<std::pair<Touch, int>> out;
        for (const Touch& t : order)
            if (int c = change.at(t)) out.emplace_back(t, c);
        return out;
    }
};
StepTouches* gTouches = nullptr;
std::map<const btPersistentManifold*, Touch>* gStarts = nullptr;

void noteTouch(const Touch& t, int delta) {
    if (!gTouches->change.count(t)) gTouches->order.push_back(t);
    gTouches->change[t] += delta;
}
void noteStart(btPersistentManifold* const& m) {
    const btManifoldPoint& pt = m->getContactPoint(0);
    Touch t{m->getBody0()->getUserIndex(), pt.m_index0, m->getBody1()->getUserIndex(), pt.m_index1};
    if (std::get<0>(t) > std::get<2>(t)) t = {std::get<2>(t), std::get<3>(t), std::get<0>(t), std::get<1>(t)};
    (*gStarts)[m] = t;
    noteTouch(t, 1);
}
void noteEnd(btPersistentManifold* const& m) { noteTouch((*gStarts)[m], -1); }

// The dispatcher's manifolds in its order (which the solver's sort starts
// from): the two objects of each.
std::vector<std::pair<int, int>> manifoldOrder(btDispatcher& d) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int a = m->getBody0()->getUserIndex(), b = m->getBody1()->getUserIndex();
        out.emplace_back(std::min(a, b), std::max(a, b));
    }
    return out;
}

class TriggerPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(TriggerPair, ContactsInEveryStepAreBulletsOwn) {
    const PairCase& c = GetParam();
    ReferenceWorld ref;
    BulletWorld ours;
    std::vector<std::unique_ptr<btCollisionShape>> keep;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::unique_ptr<btCollisionShape> moverShape = makeShape(c.mover, keep), stillShape = makeShape(c.still, keep);

    // Three still shapes side by side (one tilted), the mover wandering over
    // and through them: slowly along a surface, grazing, leaving.
    const btTransform stills[] = {
        btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0)),
        btTransform(btQuaternion(btVector3(1, 0, 1).normalized(), 0.6f), btVector3(3.2f, 0.2f, 0)),
        btTransform(btQuaternion(btVector3(0, 1, 0), 0.8f), btVector3(-3.0f, -0.1f, 0.5f)),
    };
    struct Twin {
        btCollisionObject *ref, *ours;
    };
    auto add = [&](btCollisionShape* shape, const btTransform& pose, int flags, int id) {
        Twin t{};
        for (btCollisionWorld* w : {&ref.world, static_cast<btCollisionWorld*>(&ours.world)}) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shape);
            o->setWorldTransform(pose);
            o->setCollisionFlags(flags);
            o->setUserIndex(id);
            o->setActivationState(DISABLE_DEACTIVATION);
            w->addCollisionObject(o.get());
            (w == &ref.world ? t.ref : t.ours) = o.get();
            objects.push_back(std::move(o));
        }
        return t;
    };
    const int stillFlags = btCollisionObject::CF_STATIC_OBJECT |
                           (c.stillTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
    for (int i = 0; i < 3; ++i) add(stillShape.get(), stills[i], stillFlags, 10 + i);
    const Twin mover = add(moverShape.get(), btTransform::getIdentity(),
                           btCollisionObject::CF_KINEMATIC_OBJECT |
                               (c.moverTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0),
                           1);

    std::map<const btPersistentManifold*, Touch> refStarts, ourStarts;
    gContactStartedCallback = &noteStart;
    gContactEndedCallback = &noteEnd;
    struct Unhook {
        ~Unhook() {
            gContactStartedCallback = nullptr;
            gContactEndedCallback = nullptr;
        }
    } unhook;
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1, 1);
    int steps = 0, touchingSteps = 0, changes = 0;
    Contacts last;
    for (int path = 0; path < 40; ++path) {
        // A path from one random point near the shapes to another, with a
        // steady turn and a slow bob across their surfaces.
        const btVector3 from(4 * u(rng), 1.2f * u(rng), 1.5f * u(rng)), to(4 * u(rng), 1.2f * u(rng), 1.5f * u(rng));
        const btVector3 axis = btVector3(u(rng), u(rng), u(rng)).normalized();
        const float length = (to - from).length();
        const int n = std::max(2, static_cast<int>(length / (c.speed * 0.02f)));
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            const float time = static_cast<float>(i) * 0.02f;
            btVector3 p = from.lerp(to, t);
            p.setY(p.y() + 0.05f * std::sin(time * 3.0f));
            const btTransform pose(btQuaternion(axis, c.spin * time), p);
            mover.ref->setWorldTransform(pose);
            mover.ours->setWorldTransform(pose);
            StepTouches refTouches, ourTouches;
            gTouches = &refTouches;
            gStarts = &refStarts;
            ref.world.performDiscreteCollisionDetection();
            gTouches = &ourTouches;
            gStarts = &ourStarts;
            ours.world.performDiscreteCollisionDetection();
            const Contacts a = contactsOf(ref.dispatcher), b = contactsOf(ours.dispatcher);
            ASSERT_EQ(a, b) << "path " << path << " step " << i;
            ASSERT_EQ(refTouches.changed(), ourTouches.changed()) << "path " << path << " step " << i;
            ASSERT_EQ(manifoldOrder(ref.dispatcher), manifoldOrder(ours.dispatcher)) << "path " << path << " step " << i;
            ++steps;
            if (!a.empty()) ++touchingSteps;
            if (a != last) ++changes;
            last = a;
        }
    }
    // The paths did touch and leave, many times.
    EXPECT_GT(touchingSteps, steps / 20);
    EXPECT_GT(changes, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerPair,
    ::testing::Values(PairCase{"WalkerOnBoxes", Shape::OffsetCapsule, Shape::Box, true, false, 1.0f, 0.0f},
                      PairCase{"TurningWalkerOnBoxes", Shape::OffsetCapsule, Shape::Box, true, false, 1.5f, 0.7f},
                      PairCase{"CapsuleThroughTriggerBoxes", Shape::Capsule, Shape::Box, true, true, 2.0f, 1.3f},
                      PairCase{"SlowSphereThroughBoxes", Shape::Sphere, Shape::Box, true, true, 0.5f, 0.0f},
                      PairCase{"FastSphereThroughBoxes", Shape::Sphere, Shape::Box, true, false, 30.0f, 0.0f},
                      PairCase{"SphereAmongSpheres", Shape::Sphere, Shape::Sphere, true, false, 1.0f, 0.0f},
                      PairCase{"SphereAmongCapsules", Shape::Sphere, Shape::Capsule, true, true, 1.0f, 0.0f},
                      PairCase{"CapsuleAmongSpheres", Shape::Capsule, Shape::Sphere, true, false, 1.0f, 2.0f},
                      PairCase{"CapsuleAmongCapsules", Shape::Capsule, Shape::Capsule, true, false, 1.2f, 1.0f},
                      PairCase{"TwoChildrenThroughBoxes", Shape::TwoChildren, Shape::Box, true, true, 3.0f, 2.0f},
                      PairCase{"ThreeChildrenAmongBoxes", Shape::ThreeChildren, Shape::Box, true, false, 1.0f, 1.5f},
                      PairCase{"ThreeChildrenAmongSpheres", Shape::ThreeChildren, Shape::Sphere, true, false, 1.5f, 1.0f},
                      PairCase{"ThreeChildrenAmongCapsules", Shape::ThreeChildren, Shape::Capsule, false, true, 1.0f, 0.8f},
                      // The compound standing still, the other moving: the pair the other way round.
                      PairCase{"CapsuleThroughStillCompounds", Shape::Capsule, Shape::ThreeChildren, false, true, 1.2f, 1.0f},
                      PairCase{"BoxThroughStillCompounds", Shape::Box, Shape::ThreeChildren, true, false, 1.0f, 0.6f},
                      PairCase{"SphereThroughStillWalkers", Shape::Sphere, Shape::OffsetCapsule, true, false, 2.0f, 0.0f},
                      PairCase{"BoxAmongCapsules", Shape::Box, Shape::Capsule, true, false, 1.0f, 0.5f},
                      // Solid, but nothing dynamic: a hero's capsule walking on the ground.
                      PairCase{"SolidCapsuleOnSolidBoxes", Shape::Capsule, Shape::Box, false, false, 1.5f, 0.0f},
                      PairCase{"SolidWalkerOnSolidBoxes", Shape::OffsetCapsule, Shape::Box, false, false, 1.0f, 0.4f},
                      PairCase{"SolidSphereAmongSolidCapsules", Shape::Sphere, Shape::Capsule, false, false, 1.0f, 0.0f}));

// The closed forms themselves, against the plain geometry of a few poses.
struct DistanceCase {
    const char* name;
    Shape a, b;
    btVector3 at;  // b's position, a at the origin
    float expected;
};
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

class ClosedForm : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(ClosedForm, MeasuresTheGapBetweenTheSurfaces) {
    const DistanceCase& c = GetParam();
    std::vector<std::unique_ptr<btCollisionShape>> keep;
    auto sa = makeShape(c.a, keep), sb = makeShape(c.b, keep);
    ShapeCore a, b;
    ASSERT_TRUE(coreOf(*sa, btTransform::getIdentity(), a));
    ASSERT_TRUE(coreOf(*sb, btTransform(btQuaternion::getIdentity(), c.at), b));
    ClosestPoints cp;
    ASSERT_TRUE(closestPoints(a, b, cp));
    EXPECT_NEAR(cp.distance, c.expected, 1e-4f);
    // The points lie the gap apart along the normal, which points at a.
    EXPECT_NEAR((cp.onA - cp.onB).dot(cp.normal), cp.distance, 1e-4f);
}

// Sphere r 0.3; capsule r 0.35, half height 0.55 along y; box half 1.5 × 0.5 × 1
// with a 0.04 margin rounding its edges.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedForm,
    ::testing::Values(DistanceCase{"SphereOverBoxFace", Shape::Box, Shape::Sphere, {0.2f, 1.0f, 0}, 0.2f},
                      DistanceCase{"SphereInsideBox", Shape::Box, Shape::Sphere, {0, 0.3f, 0}, -0.5f},
                      DistanceCase{"SphereOffBoxEdgeSeesTheRounding", Shape::Box, Shape::Sphere,
                                   {1.5f + 0.3f, 0.5f + 0.3f, 0}, 0.3f * std::sqrt(2.0f) - 0.3f + 0.04f * (std::sqrt(2.0f) - 1)},
                      DistanceCase{"CapsuleStandingOnBox", Shape::Box, Shape::Capsule, {1.0f, 0.5f + 0.9f + 0.01f, 0}, 0.01f},
                      DistanceCase{"CapsuleBesideBox", Shape::Box, Shape::Capsule, {1.5f + 0.35f + 0.2f, 0.3f, 0}, 0.2f},
                      DistanceCase{"CapsuleEndOverBoxEdge", Shape::Box, Shape::Capsule, {1.76f, 1.31f, 0},
                                   0.3f * std::sqrt(2.0f) - 0.35f - 0.04f},
                      DistanceCase{"CapsuleOverCapsule", Shape::Capsule, Shape::Capsule, {0, 2.0f, 0}, 2.0f - 1.1f - 0.7f},
                      DistanceCase{"CapsuleBesideCapsule", Shape::Capsule, Shape::Capsule, {1.0f, 0.3f, 0}, 0.3f},
                      DistanceCase{"SphereBesideCapsule", Shape::Capsule, Shape::Sphere, {0.8f, 0.4f, 0}, 0.15f},
                      DistanceCase{"SphereOnSphere", Shape::Sphere, Shape::Sphere, {0, 0.5f, 0}, -0.1f}));

TEST(ClosedForm, LeavesBoxAgainstBoxToBullet) {
    std::vector<std::unique_ptr<btCollisionShape>> keep;
    auto box = makeShape(Shape::Box, keep);
    ShapeCore a, b;
    ASSERT_TRUE(coreOf(*box, btTransform::getIdentity(), a));
    ASSERT_TRUE(coreOf(*box, btTransform::getIdentity(), b));
    ClosestPoints cp;
    EXPECT_FALSE(closestPoints(a, b, cp));
    btCylinderShape cylinder(btVector3(1, 1, 1));
    EXPECT_FALSE(coreOf(cylinder, btTransform::getIdentity(), a));
}

}  // namespace
}  // namespace tri::test
