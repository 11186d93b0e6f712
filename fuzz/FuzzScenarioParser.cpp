// The scenario language's parser on any text: it reports errors by file and
// line and never crashes or throws.
#include <cstdint>
#include <string>

#include "app/scenario/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto result = tri::scenario::parse(text, "fuzz.scn");
    for (const auto& c : result.scenario.commands)
        if (c.hasValue) (void)tri::scenario::formatValue(c.value);
    return 0;
}
