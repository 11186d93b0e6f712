/*
 * Turns doubles into whole numbers, as text or as an int. The text functions round or truncate
 * first, then share one printer for the special values and digits.
 */
#include "platform/ui/NumberFormat.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace tri {

namespace {
// v is already a whole number (or not finite).
std::string wholeToString(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // For example, -0.3 rounds to -0, which "%.0f" would print as "-0".
    if (v == 0) return "0";  // also -0
    char buf[400];           // the largest double has 309 digits
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}
}  // namespace

double roundHalfAwayFromZero(double v) { return std::round(v); }

std::string formatRounded(double v) { return wholeToString(roundHalfAwayFromZero(v)); }

std::string formatTruncated(double v) { return wholeToString(std::trunc(v)); }

std::string formatInt(long long v) { return std::to_string(v); }

int truncateToInt(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    // Compared before the cast, because converting an out-of-range double to int is undefined; 3e9
    // gives INT_MAX.
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

}  // namespace tri
