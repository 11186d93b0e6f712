// The globals registry: each class's globals join it where the class is written.
#include <gtest/gtest.h>

#include "core/Globals.h"

namespace {
// A stand-in for a script class that owns globals.
struct DemoCounterOwner {
    static inline int counter = 0;
    static inline bool flag = false;
    static inline float speed = 1.5f;
};
}  // namespace
TRI_GLOBAL(DemoCounterOwner, counter)
TRI_GLOBAL(DemoCounterOwner, flag)
TRI_GLOBAL(DemoCounterOwner, speed)

using tri::Globals;

TEST(Globals, ReadSetAndRestoreByName) {
    auto& g = Globals::instance();
    const auto* counter = g.find("DemoCounterOwner.counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->kind, "int");
    EXPECT_TRUE(counter->set(7));
    EXPECT_EQ(DemoCounterOwner::counter, 7);
    EXPECT_FALSE(counter->set("seven"));  // wrong type changes nothing
    EXPECT_EQ(counter->get(), 7);
    DemoCounterOwner::flag = true;
    DemoCounterOwner::speed = 9;
    g.resetAll();
    EXPECT_EQ(DemoCounterOwner::counter, 0);
    EXPECT_FALSE(DemoCounterOwner::flag);
    EXPECT_FLOAT_EQ(DemoCounterOwner::speed, 1.5f);  // the program-start value, not zero
    EXPECT_EQ(g.find("DemoCounterOwner.nothing"), nullptr);
}
