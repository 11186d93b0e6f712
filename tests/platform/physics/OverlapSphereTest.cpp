// Physics::overlapSphere answers by closed forms where it can; what it finds
// must be what Bullet's own contact test finds, probe for probe, among every
// kind of collider the game builds: boxes (turned), spheres, capsules, a
// collider off its body's origin, triggers, a moving one; the same into a
// list kept from query to query.
#include <algorithm>
#include <random>

#include "PhysicsFixture.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri::test {
namespace {

// What Bullet's contact test finds with the sphere: the colliders touching it
// within the queries' slop (every layer, triggers too).
std::vector<Collider*> bulletsOwn(PhysicsWorld& w, const glm::vec3& centre, float radius) {
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    struct Callback final : btCollisionWorld::ContactResultCallback {
        PhysicsWorld* world;
        const btCollisionObject* probe;
        std::vector<Collider*> found;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > 1e-4f) return 0;
            const bool probeFirst = w0->getCollisionObject() == probe;
            if (Collider* c = world->colliderOf((probeFirst ? w1 : w0)->getCollisionObject(), probeFirst ? i1 : i0))
                found.push_back(c);
            return 0;
        }
    } cb;
    cb.world = &w;
    cb.probe = &probe;
    cb.m_collisionFilterGroup = kAllGroups;
    cb.m_collisionFilterMask = kAllGroups;
    w.bullet().contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end());
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    return cb.found;
}

class OverlapSphere : public PhysicsTest {};

TEST_F(OverlapSphere, FindsWhatBulletsContactTestFinds) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-1, 1);
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    for (int i = 0; i < 6; ++i) {
        GameObject& b = staticBox("Box", {6 * u(rng), 0.5f, 6 * u(rng)}, {1 + u(rng) * 0.5f, 1, 2}, i % 2 == 0);
        b.transform().setRotation(glm::quat(glm::vec3(0.3f * u(rng), 3 * u(rng), 0.2f * u(rng))));
        GameObject& s = object("Ball", {6 * u(rng), 0.8f, 6 * u(rng)});
        s.addComponent<SphereCollider>().setRadius(0.3f + 0.2f * u(rng));
        GameObject& c = object("Post", {6 * u(rng), 1, 6 * u(rng)});
        auto& cap = c.addComponent<CapsuleCollider>();
        cap.setRadius(0.35f);
        cap.setHeight(1.8f);
        cap.setTrigger(i % 3 == 0);
        c.transform().setRotation(glm::quat(glm::vec3(u(rng), 0, u(rng))));
    }
    // A walker: a trigger capsule off the origin of its kinematic body.
    GameObject& walker = object("Walker", {1, 0, 1});
    auto& wc = walker.addComponent<CapsuleCollider>();
    wc.setRadius(0.35f);
    wc.setHeight(1.8f);
    wc.setCenter({0, 0.9f, 0});
    wc.setTrigger(true);
    body(walker).setKinematic(true);
    steps(2);

    int probes = 0, hits = 0;
    std::vector<Collider*> kept;  // one list for every probe, as a script asking each frame keeps it
    for (int i = 0; i < 400; ++i) {
        walker.transform().setPosition({4 * u(rng), 0, 4 * u(rng)});
        const glm::vec3 centre(7 * u(rng), 1.2f * u(rng) + 0.6f, 7 * u(rng));
        const float radius = i % 10 == 0 ? 0.0f : 1.5f + 1.4f * u(rng);
        std::vector<Collider*> found = Physics::overlapSphere(engine, centre, radius);
        std::vector<Collider*> expected = bulletsOwn(world(), centre, radius);
        Physics::overlapSphere(engine, centre, radius, kept);
        ASSERT_EQ(kept, found) << "probe " << i << " into a kept list";
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "probe " << i;
        ++probes;
        hits += static_cast<int>(found.size());
    }
    EXPECT_GT(hits, 3 * probes / 2);  // beyond the ground, the probes met others too
}

}  // namespace
}  // namespace tri::test
