// The world's rigid bodies come from a pool: built one after another they lie
// one after another, a freed place is taken again before a new chunk, and a
// chunk goes back to the heap with its last body, so a volley of shells fired
// and spent leaves the heap as it found it. A world of pooled bodies steps
// as Bullet's own allocation would (SyncTest, FastTriggerTest and the rest run
// through it); here only the pool's bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/physics/BodyPool.h"

namespace tri::test {
namespace {

btRigidBody* build(BodyPool& pool, btCollisionShape& shape) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &shape, btVector3(1, 1, 1));
    return new (pool.take()) btRigidBody(ci);
}

TEST(BodyPool, BodiesBuiltInTurnLieSideBySideInWholeLines) {
    BodyPool pool;
    btSphereShape shape(0.1f);
    std::vector<BulletObject> bodies;
    for (size_t i = 0; i < 2 * BodyPool::kPerChunk; ++i)
        bodies.emplace_back(build(pool, shape), BulletObjectDelete(&pool));
    EXPECT_EQ(pool.chunks(), 2u);
    EXPECT_EQ(pool.live(), 2 * BodyPool::kPerChunk);
    EXPECT_EQ(BodyPool::kBlock % 64, 0u);
    EXPECT_GE(BodyPool::kBlock, sizeof(btRigidBody));
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bodies[i].get()) % 64, 0u) << i;
        if (i % BodyPool::kPerChunk == 0) continue;  // a new chunk
        EXPECT_EQ(reinterpret_cast<char*>(bodies[i].get()) - reinterpret_cast<char*>(bodies[i - 1].get()),
                  static_cast<std::ptrdiff_t>(BodyPool::kBlock))
            << i;
    }
}

TEST(BodyPool, FreedPlacesAreTakenAgainAndEmptyChunksGoBack) {
    BodyPool pool;
    btSphereShape shape(0.1f);
    std::vector<BulletObject> bodies;
    for (size_t i = 0; i < BodyPool::kPerChunk + 1; ++i)
        bodies.emplace_back(build(pool, shape), BulletObjectDelete(&pool));
    ASSERT_EQ(pool.chunks(), 2u);

    // A place freed in the full first chunk is the next one taken.
    btCollisionObject* freed = bodies[3].get();
    bodies[3].reset();
    EXPECT_EQ(pool.live(), BodyPool::kPerChunk);
    bodies[3] = BulletObject(build(pool, shape), BulletObjectDelete(&pool));
    EXPECT_EQ(bodies[3].get(), freed);
    EXPECT_EQ(pool.chunks(), 2u);

    // The second chunk's one body leaves: the chunk goes with it.
    bodies.back().reset();
    EXPECT_EQ(pool.chunks(), 1u);
    // All leave, in any order: nothing is kept.
    std::reverse(bodies.begin(), bodies.end());
    bodies.clear();
    EXPECT_EQ(pool.chunks(), 0u);
    EXPECT_EQ(pool.live(), 0u);
}

}  // namespace
}  // namespace tri::test
