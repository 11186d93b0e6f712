// The preference file reader, with a round-trip oracle: whatever it accepts,
// written back, reads as the same values and writes as the same text. Also
// checks the key check against the JSON library's own view of UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/prefs/PrefsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tri::PrefMap values;
    std::string problem;
    if (tri::parsePrefsText(text, values, problem)) {
        const std::string written = tri::formatPrefsText(values);
        tri::PrefMap again;
        if (!tri::parsePrefsText(written, again, problem)) std::abort();  // the store cannot read what it wrote
        if (!(again == values)) std::abort();                             // values changed on the way
        if (tri::formatPrefsText(again) != written) std::abort();         // the text is not stable
    }
    bool libraryTakesIt = true;
    try {
        (void)nlohmann::json(std::string(text)).dump();
    } catch (const nlohmann::json::type_error&) {
        libraryTakesIt = false;
    }
    if (libraryTakesIt != tri::isValidUtf8(text)) std::abort();  // a key the store takes must be writable
    return 0;
}
