// The engine's random numbers: seeded runs repeat, ranges hold their bounds.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

using namespace tri;

TEST(Random, TheSameSeedPlaysTheSameNumbersAndRangesHoldTheirBounds) {
    Engine a({{}, {}, 42}), b({{}, {}, 42}), c({{}, {}, 43});
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        const float x = a.random().range(-2.0f, 3.0f);
        EXPECT_EQ(x, b.random().range(-2.0f, 3.0f));
        differs |= x != c.random().range(-2.0f, 3.0f);
        EXPECT_GE(x, -2.0f);
        EXPECT_LE(x, 3.0f);
        const int k = a.random().range(0, 4);
        EXPECT_EQ(k, b.random().range(0, 4));
        c.random().range(0, 4);
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 4);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.random().range(5, 5), 5);  // an empty range gives its start
    EXPECT_EQ(a.random().range(1.0f, -1.0f), 1.0f);
}
