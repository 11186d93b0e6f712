#pragma once
// Reading files the game did not write itself: scenes, the build list,
// scenarios, preferences. Every such read goes through here, so a path that
// names a directory, a FIFO, a device (/dev/zero) or a file far larger than any
// real one gives one clear error instead of blocking, exhausting memory or
// throwing from deep inside a stream.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tri {

// Documented ceilings. Real files are far below them; anything above is not
// a file the game wrote or a designer made.
namespace fileLimits {
constexpr std::size_t kScene = 64u << 20;      // a scene or prefab file
constexpr std::size_t kBuildList = 1u << 20;   // content/build.json
constexpr std::size_t kScenario = 4u << 20;    // a scenario file
constexpr std::size_t kPreferences = 4u << 20; // prefs.json
}  // namespace fileLimits

// Reads the whole of a regular file of at most `limit` bytes into `out`.
// On failure returns false and sets `error` to one line naming the file and
// the reason ("not a regular file", "larger than N bytes", the system's text).
// Never blocks on a FIFO and never throws.
bool readRegularFile(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& error);

// Parses JSON text. Every exception of the JSON library (syntax errors with
// their byte position, numbers beyond double's range, ...) becomes `error`:
// "<label>: not valid JSON: <reason>". Never throws.
bool parseJsonText(std::string_view text, std::string_view label, nlohmann::json& out, std::string& error);

}  // namespace tri
