#pragma once
// How the game writes numbers into labels. Every label that shows a number
// goes through one of these, so the screens agree on rounding.
//
//   formatRounded(12.5)    -> "13"   whole number, halves away from zero
//   formatRounded(-2.5)    -> "-3"   (the "0" pattern of the designer's labels)
//   formatTruncated(12.9)  -> "12"   whole number, toward zero
//   formatTruncated(-3.7)  -> "-3"
//
// Both print plain decimal digits with no leading zeros, spaces or group
// separators, a minus sign only for a non-zero result ("-0" is never shown),
// and any finite magnitude exactly (no overflow). A NaN shows "NaN", the
// infinities "Infinity" and "-Infinity".
#include <string>

namespace tri {

// The value rounded to the nearest whole number, halves away from zero.
double roundHalfAwayFromZero(double v);

std::string formatRounded(double v);
std::string formatTruncated(double v);
std::string formatInt(long long v);

// Truncation toward zero into an int, for scripts that keep the result as a
// number: values beyond the int range give its nearest end, NaN gives 0.
int truncateToInt(double v);

}  // namespace tri
