/*
 * Converts between the text of prefs.json and the in-memory map, and checks that a key can be
 * stored. Loading runs parsePrefsText(), the writer runs formatPrefsText(), and Preferences::set()
 * calls isValidUtf8() before a key enters the map. The functions share no state.
 */
#include "platform/prefs/PrefsFile.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/engine/TypeInfo.h"
#include "platform/io/FileRead.h"

namespace tri {

bool parsePrefsText(std::string_view text, PrefMap& out, std::string& problem) {
    nlohmann::json doc;
    if (!parseJsonText(text, "prefs.json", doc, problem)) {
        problem.erase(0, std::string_view("prefs.json: ").size());
        return false;
    }
    if (!doc.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    // Filled apart from `out`, so one bad member leaves the caller's map untouched.
    PrefMap values;
    for (auto& [k, v] : doc.items()) {
        // Each integer is checked as the type the parser gave it: a value past
        // 2^63 is unsigned, and read as signed it would wrap to a small number.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)) {
            values[k] = PrefValue{false, static_cast<int>(v.get<std::uint64_t>()), 0};
        } else if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= INT32_MIN &&
                   v.get<std::int64_t>() <= INT32_MAX) {
            values[k] = PrefValue{false, static_cast<int>(v.get<std::int64_t>()), 0};
        } else if (float f = 0; v.is_number_float() && toFloat(v, f)) {
            values[k] = PrefValue{true, 0, f};
        } else {
            // 2147483648 ends here: it is unsigned but above INT32_MAX, the signed branch excludes
            // it, and it is no float.
            problem = "bad value for key '" + k + "'";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

std::string formatPrefsText(const PrefMap& values) {
    // Starts as an object so that an empty map gives {}, not null, which parsePrefsText() would
    // refuse.
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values) {
        if (v.isFloat)
            doc[k] = static_cast<double>(v.f);  // a float's exact value; written with a fraction, so it reads back as a float
        else
            doc[k] = v.i;
    }
    // dump() throws on a string that is not valid UTF-8, hence the check in set().
    std::string text = doc.dump(2);
    text += '\n';
    return text;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t len = 0;
        std::uint32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails before its missing bytes are read.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below its two-byte minimum 0x80, so it is refused.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace tri
