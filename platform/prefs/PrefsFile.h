#pragma once
// The text of prefs.json, apart from the files and locks around it: what a
// valid preference file holds, and the one form the store writes. The store
// reads what it wrote back to the same values, and writes those values back
// to the same text, so a file survives any number of restarts unchanged.
#include <map>
#include <string>
#include <string_view>

namespace tri {

struct PrefValue {
    bool isFloat = false;
    int i = 0;
    float f = 0;
    bool operator==(const PrefValue&) const = default;
};
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// A JSON object whose members are integers within int's range or finite
// numbers within float's range (a number with a fraction or exponent is a
// float). Anything else is not a file the store wrote: false, with `problem`
// saying what is wrong ("bad value for key 'Level'", the JSON error, ...).
bool parsePrefsText(std::string_view text, PrefMap& out, std::string& problem);

// The file's text for these values (keys must be valid UTF-8).
std::string formatPrefsText(const PrefMap& values);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF): the only keys a JSON file can hold.
bool isValidUtf8(std::string_view bytes);

}  // namespace tri
