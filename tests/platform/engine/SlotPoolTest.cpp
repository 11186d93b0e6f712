// The generation-checked slot table behind references, sequences and calls.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/SlotPool.h"

using namespace tri;

TEST(SlotPool, AReleasedSlotIsReusedAndItsOldHandlesReadStale) {
    SlotPool<int> pool;
    const uint32_t a = pool.acquire();
    const uint32_t genA = pool.gen(a);
    pool[a] = 7;
    const uint32_t b = pool.acquire();
    EXPECT_NE(a, b);
    EXPECT_TRUE(pool.isLive(a, genA));
    pool.release(a);
    EXPECT_FALSE(pool.isLive(a, genA));
    EXPECT_FALSE(pool.isLive(a));
    pool.release(a);  // twice: nothing more happens
    EXPECT_EQ(pool.liveCount(), 1u);

    const uint32_t c = pool.acquire();
    EXPECT_EQ(c, a);  // reused before the table grows
    EXPECT_EQ(pool[c], 0);  // a fresh value
    EXPECT_FALSE(pool.isLive(a, genA));  // the old handle does not name the new occupant
    EXPECT_TRUE(pool.isLive(c, pool.gen(c)));
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_FALSE(pool.isLive(99, 0));
}

TEST(SlotPool, ReleasingFreesWhatTheValueOwnedAtOnce) {
    SlotPool<std::shared_ptr<int>> pool;
    auto held = std::make_shared<int>(1);
    const uint32_t s = pool.acquire();
    pool[s] = held;
    EXPECT_EQ(held.use_count(), 2);
    pool.release(s);
    EXPECT_EQ(held.use_count(), 1);
}
