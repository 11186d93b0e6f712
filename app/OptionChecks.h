#pragma once
// Checks for the command line's numbers. CLI11's own range check lets a NaN
// through (every comparison with it is false) and its integer conversion pins a
// number too large for the type at the type's largest value: both would run the
// command with a number nobody typed. These refuse such input, naming it.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tri::app {

// A number as the help shows it: whole numbers without a fraction.
inline std::string shownNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// A finite number from lo to hi (inclusive).
inline CLI::Validator numberFromTo(double lo, double hi, const std::string& what = "NUMBER") {
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            double v = 0;
            if (!CLI::detail::lexical_cast(s, v) || !std::isfinite(v) || v < lo || v > hi)
                return "a number from " + shownNumber(lo) + " to " + shownNumber(hi) + ", not " + s;
            return {};
        },
        what);
}

// A whole number from 0 to hi, written in decimal digits only (no sign, no
// fraction, no exponent), that fits the type it is read into.
inline CLI::Validator wholeNumberUpTo(std::uint64_t hi, const std::string& what = "UINT") {
    return CLI::Validator(
        [hi](std::string& s) -> std::string {
            std::uint64_t v = 0;
            const char* end = s.data() + s.size();
            const auto [ptr, ec] = std::from_chars(s.data(), end, v);
            if (s.empty() || ec != std::errc{} || ptr != end || v > hi)
                return "a whole number from 0 to " + std::to_string(hi) + ", not " + s;
            return {};
        },
        what);
}

}  // namespace tri::app
