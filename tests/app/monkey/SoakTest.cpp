// The soak's rule for "flat": objects that grow after the first minute of the
// level, or a heap that grows over the second half of the run, are a fault;
// the first minute and a heap that fills before the second half are not.
// (The soak of each shipped level is the ctest test soak/levelN.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/monkey/Soak.h"

namespace {

using tri::app::SoakSample;
using tri::app::kSoakHeapAllowance;

constexpr size_t kMiB = 1024 * 1024;
constexpr double kWarmUp = 60;
constexpr double kHeapFrom = 300;  // the second half of a 10-minute soak

TEST(SoakGrowth, OnlyGrowthAfterTheFirstMinuteIsAFault) {
    struct Case {
        const char* what;
        std::vector<SoakSample> loads, playing;
        const char* says;  // empty: flat
    };
    const std::vector<SoakSample> steadyPlay = {{10, 200, 2 * kMiB}, {70, 201, 2 * kMiB}, {200, 202, 2 * kMiB}};
    const Case cases[] = {
        {"flat", {{5, 260, 2 * kMiB}, {65, 260, 2 * kMiB}, {900, 260, 2 * kMiB + 1000}}, steadyPlay, ""},
        {"the first minute may grow", {{5, 100, 1 * kMiB}, {65, 260, 2 * kMiB}, {900, 260, 2 * kMiB}}, steadyPlay, ""},
        {"objects left behind at each load", {{65, 260, 2 * kMiB}, {300, 262, 2 * kMiB}, {900, 300, 2 * kMiB}}, steadyPlay,
         "the level's objects at its load rose from 260 to 300"},
        {"the heap within 1 % and the allowance", {{300, 260, 2 * kMiB}, {600, 260, 2 * kMiB + 20000 + kSoakHeapAllowance}}, steadyPlay, ""},
        {"the heap past them", {{300, 260, 2 * kMiB}, {600, 260, 2 * kMiB + 30000 + kSoakHeapAllowance}}, steadyPlay,
         "the heap at the level's load rose from 2.00 MiB at 300 s"},
        {"the heap filling before the second half", {{65, 260, 1 * kMiB}, {300, 260, 2 * kMiB}, {600, 260, 2 * kMiB}}, steadyPlay, ""},
        {"shells piling up while it plays", {{65, 260, 2 * kMiB}},
         {{10, 200, 2 * kMiB}, {50, 290, 2 * kMiB}, {300, 292, 2 * kMiB}, {600, 400, 2 * kMiB}},
         "the live objects rose from 290 (the most in the first minute) to 400 at 600 s"},
        {"one reading after the first minute compares with nothing", {{65, 999, 9 * kMiB}}, steadyPlay, ""},
        {"one heap reading in the second half compares with nothing", {{65, 260, 1 * kMiB}, {600, 260, 9 * kMiB}}, steadyPlay, ""},
    };
    for (const Case& c : cases) {
        const std::string got = tri::app::soakGrowth(c.loads, c.playing, kWarmUp, kHeapFrom);
        if (std::string(c.says).empty()) EXPECT_EQ(got, "") << c.what;
        else EXPECT_NE(got.find(c.says), std::string::npos) << c.what << ": " << got;
    }
}

TEST(SoakHeap, CountsWhatIsAllocated) {
    const size_t before = tri::app::heapInUse();
    std::vector<char> block(4 * kMiB, 1);
    EXPECT_GE(tri::app::heapInUse(), before + 4 * kMiB - 4096);
    block.clear();
    block.shrink_to_fit();
    EXPECT_LT(tri::app::heapInUse(), before + kMiB);
}

}  // namespace
