/*
 * Checks the conversion of doubles to text and to int with tables of inputs and expected results.
 * Each text case goes through both the rounding and the truncating formatter, so one row shows
 * where they differ, as 12.5 does with "13" and "12". The int conversion has its own table for
 * values an int cannot hold.
 */
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/ui/NumberFormat.h"

namespace {

struct Case {
    double in;
    const char* rounded;
    const char* truncated;
};

TEST(NumberFormat, RoundsHalvesAwayFromZeroAndTruncatesTowardZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {12.4, "12", "12"},
        {12.5, "13", "12"},
        {12.9, "13", "12"},
        {0.4, "0", "0"},
        {0.5, "1", "0"},
        {1.5, "2", "1"},   // not to even
        {2.5, "3", "2"},   // not to even
        {-2.5, "-3", "-2"},
        {-3.7, "-4", "-3"},
        {-0.4, "0", "0"},  // never "-0"
        {-0.5, "-1", "0"},
        {0.49999999999999994, "0", "0"},  // just below a half: adding 0.5 and flooring would give 1
        {static_cast<double>(12.5f), "13", "12"},
        {static_cast<double>(9.999999f), "10", "9"},
        {4e9, "4000000000", "4000000000"},  // beyond int: printed, not wrapped
        {nan, "NaN", "NaN"},
        {inf, "Infinity", "Infinity"},
        {-inf, "-Infinity", "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // A float is widened to double before formatting: 9.999999f stays below 10, so it rounds
        // to "10" but truncates to "9".
        EXPECT_EQ(tri::formatRounded(c.in), c.rounded);
        EXPECT_EQ(tri::formatTruncated(c.in), c.truncated);
    }
}

// A plain cast of 3e10 or NaN to int is undefined behaviour in C++, so these results must be
// chosen before any cast.
TEST(NumberFormat, TruncateToIntSaturatesAndMapsNanToZero) {
    const struct {
        double in;
        int out;
    } cases[] = {{12.9, 12}, {-12.9, -12}, {-0.7, 0}, {3e10, INT_MAX}, {-3e10, INT_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (auto& c : cases) EXPECT_EQ(tri::truncateToInt(c.in), c.out) << c.in;
}

}  // namespace
