// The world's broadphase walks its trees its own way when a moved proxy left
// its fattened box. Driven side by side with Bullet's own broadphase (the same
// velocity prediction and margin) by the same calls in the same order, the two
// must hold the same overlapping pairs in the same order after every step and
// every update: a level's worth of static colliders put straight into the
// resting tree, walkers that mostly stay inside their boxes, fast rounds that
// leave theirs every step and come and go, bodies that fall asleep into the
// resting tree and wake, teleports, a static collider a script moves, and
// bodies with no collider that the group filter turns every pair down for.
// Their trees must come out node for node the same too.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics/BulletWorld.h"

namespace tri::test {
namespace {

constexpr btScalar kStep = btScalar(1) / 60;

// Turns down pairs whose ids add up to a multiple of three: a filter of the
// pair cache's own, in place of the groups.
struct ThirdsFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return (a->m_uniqueId + b->m_uniqueId) % 3 != 0;
    }
};

struct Thing {
    enum class Kind { Static, Walker, Round, Sleeper, NoCollider } kind;
    btVector3 centre, half, velocity;
    int life = -1;       // steps left for a round
    int asleep = 0;      // steps left asleep
    btBroadphaseProxy* proxy[2] = {nullptr, nullptr};  // Bullet's, ours
};

class Scene {
public:
    Scene(unsigned seed, bool filtered, bool grid) : random_(seed), grid_(grid) {
        reference_.setVelocityPrediction(1);
        ours_.setVelocityPrediction(1);
        if (filtered) {
            reference_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
            ours_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
        }
        for (int i = 0; i < 40; ++i) addStatic();
        for (int i = 0; i < 30; ++i) add(Thing::Kind::Walker);
        for (int i = 0; i < 10; ++i) add(Thing::Kind::Sleeper);
        for (int i = 0; i < 4; ++i) add(Thing::Kind::NoCollider);
    }
    ~Scene() {
        for (auto& t : things_) remove(*t);
    }

    // One step: everything awake moves and tells both broadphases, in the
    // same order, then both find and clean their pairs.
    void step() {
        for (auto& t : things_) move(*t);
        std::erase_if(things_, [this](const std::unique_ptr<Thing>& t) {
            if (t->life != 0) return false;
            remove(*t);
            return true;
        });
        if (chance(0.3)) add(Thing::Kind::Round);
        if (chance(0.01)) addStatic();
        if (chance(0.02)) add(Thing::Kind::Walker);
        if (chance(0.01) && !things_.empty()) {
            auto at = things_.begin() + pick(things_.size());
            if ((*at)->kind != Thing::Kind::Static) {
                remove(**at);
                things_.erase(at);
            }
        }
        check("after the updates");
        reference_.calculateOverlappingPairs(&dispatcher_);
        ours_.calculateOverlappingPairs(&dispatcher_);
        check("after the pairs were cleaned");
    }

    size_t pairs() { return ours_.getOverlappingPairCache()->getNumOverlappingPairs(); }

    Broadphase& ours() { return ours_; }
    size_t moves = 0;  // updates that left the proxy's fattened box

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    btScalar within(btScalar lo, btScalar hi) { return std::uniform_real_distribution<btScalar>(lo, hi)(random_); }
    btVector3 anywhere() { return btVector3(within(-25, 25), within(0, 4), within(-25, 25)); }
    btVector3 heading(btScalar speed) {
        btVector3 v(within(-1, 1), within(-0.1f, 0.1f), within(-1, 1));
        if (v.length2() < 1e-4f) v = btVector3(1, 0, 0);
        return v.normalized() * speed;
    }

    btVector3 snapped(const btVector3& v) const {
        if (!grid_) return v;
        return btVector3(std::round(v.x() * 4) / 4, std::round(v.y() * 4) / 4, std::round(v.z() * 4) / 4);
    }
    void create(Thing& t, int group, int mask) {
        if (grid_) t.half = snapped(t.half) + btVector3(0.25f, 0.25f, 0.25f);
        const btVector3 lo = snapped(t.centre) - t.half, hi = snapped(t.centre) + t.half;
        t.proxy[0] = reference_.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, &t, group, mask, &dispatcher_);
        t.proxy[1] = ours_.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, &t, group, mask, &dispatcher_);
    }
    void addStatic() {
        auto t = std::make_unique<Thing>();
        t->kind = Thing::Kind::Static;
        t->centre = anywhere();
        // Some are a fighter's big trigger volumes, most are walls and crates.
        t->half = chance(0.25) ? btVector3(7, 2, 7) : btVector3(within(0.3f, 4), within(0.3f, 2), within(0.3f, 4));
        create(*t, kStaticGroup, kMovingGroup);
        restInFixedSet(reference_, t->proxy[0]);
        restInFixedSet(ours_, t->proxy[1]);
        things_.push_back(std::move(t));
    }
    void add(Thing::Kind kind) {
        auto t = std::make_unique<Thing>();
        t->kind = kind;
        t->centre = anywhere();
        switch (kind) {
            case Thing::Kind::Round:
                t->half = btVector3(0.15f, 0.15f, 0.15f);
                t->velocity = heading(within(10, 40));
                t->life = 240;
                break;
            case Thing::Kind::Walker:
            case Thing::Kind::Sleeper:
                t->half = btVector3(within(0.2f, 1), within(0.5f, 1), within(0.2f, 2));
                t->velocity = heading(within(0.5f, 6));
                break;
            default:
                t->half = btVector3(0.5f, 0.5f, 0.5f);
                t->velocity = heading(2);
                break;
        }
        const bool touches = kind != Thing::Kind::NoCollider;
        create(*t, touches ? kMovingGroup : 0, touches ? kAllGroups : 0);
        things_.push_back(std::move(t));
    }
    void remove(Thing& t) {
        reference_.destroyProxy(t.proxy[0], &dispatcher_);
        ours_.destroyProxy(t.proxy[1], &dispatcher_);
    }

    void setBox(Thing& t) {
        const btVector3 lo = snapped(t.centre) - t.half, hi = snapped(t.centre) + t.half;
        const auto* leaf = static_cast<btDbvtProxy*>(t.proxy[1])->leaf;
        const btDbvtVolume before = leaf->volume;
        reference_.setAabb(t.proxy[0], lo, hi, &dispatcher_);
        ours_.setAabb(t.proxy[1], lo, hi, &dispatcher_);
        if (static_cast<btDbvtProxy*>(t.proxy[1])->leaf != leaf || NotEqual(before, leaf->volume)) ++moves;
    }
    void move(Thing& t) {
        switch (t.kind) {
            case Thing::Kind::Static:
                // Now and then a script moves a static collider a little.
                if (!chance(0.002)) return;
                t.centre += btVector3(within(-0.5f, 0.5f), 0, within(-0.5f, 0.5f));
                break;
            case Thing::Kind::Sleeper:
                if (t.asleep > 0) {
                    --t.asleep;
                    return;
                }
                if (chance(0.02)) t.asleep = static_cast<int>(pick(120)) + 1;
                [[fallthrough]];
            case Thing::Kind::Walker:
            case Thing::Kind::NoCollider:
                if (chance(0.02)) t.velocity = heading(within(0.5f, 6));
                t.centre += t.velocity * kStep;
                // Now and then one is put somewhere else entirely.
                if (chance(0.003)) t.centre = anywhere();
                break;
            case Thing::Kind::Round:
                t.centre += t.velocity * kStep;
                --t.life;
                break;
        }
        setBox(t);
    }

    void check(const char* when) {
        const btBroadphasePairArray& a = reference_.getOverlappingPairCache()->getOverlappingPairArray();
        const btBroadphasePairArray& b = ours_.getOverlappingPairCache()->getOverlappingPairArray();
        ASSERT_EQ(a.size(), b.size()) << when;
        for (int i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].m_pProxy0->m_uniqueId, b[i].m_pProxy0->m_uniqueId) << when << ", pair " << i;
            ASSERT_EQ(a[i].m_pProxy1->m_uniqueId, b[i].m_pProxy1->m_uniqueId) << when << ", pair " << i;
        }
        // What the next clean-up reads.
        ASSERT_EQ(reference_.m_newpairs, ours_.m_newpairs) << when;
        ASSERT_EQ(reference_.m_updates_call, ours_.m_updates_call) << when;
        ASSERT_EQ(reference_.m_updates_done, ours_.m_updates_done) << when;
        // And the same trees, node for node: the queries walk them, and the
        // order of the pairs a later move finds follows them.
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(reference_.m_sets[s].m_leaves, ours_.m_sets[s].m_leaves) << when;
            ASSERT_TRUE(sameTree(reference_.m_sets[s].m_root, ours_.m_sets[s].m_root)) << when << ", tree " << s;
        }
    }
    static bool sameTree(const btDbvtNode* a, const btDbvtNode* b) {
        if (!a || !b) return a == b;
        if (a->isleaf() != b->isleaf() || NotEqual(a->volume, b->volume)) return false;
        if (a->isleaf())
            return static_cast<btBroadphaseProxy*>(a->data)->m_uniqueId ==
                   static_cast<btBroadphaseProxy*>(b->data)->m_uniqueId;
        return sameTree(a->childs[0], b->childs[0]) && sameTree(a->childs[1], b->childs[1]);
    }

    std::minstd_rand random_;
    bool grid_;
    ThirdsFilter filter_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase reference_;
    Broadphase ours_;
    std::vector<std::unique_ptr<Thing>> things_;
};

struct Case {
    unsigned seed;
    bool filtered = false;
    bool grid = false;  // everything on a quarter-metre grid: ties in the trees' choices
};

class BroadphaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(BroadphaseTest, SamePairsInTheSameOrderAsBulletsEveryStep) {
    Scene scene(GetParam().seed, GetParam().filtered, GetParam().grid);
    size_t most = 0;
    for (int i = 0; i < 900; ++i) {
        scene.step();
        if (HasFatalFailure()) {
            ADD_FAILURE() << "at step " << i;
            return;
        }
        most = std::max(most, scene.pairs());
    }
    // The scene did put leaves back and did pair them.
    EXPECT_GT(scene.moves, 5000u);
    EXPECT_GT(most, 50u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BroadphaseTest,
                         ::testing::Values(Case{1}, Case{2}, Case{3}, Case{4, true}, Case{5, false, true}));

}  // namespace
}  // namespace tri::test
