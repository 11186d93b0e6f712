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
#include <vector>

#include <nlohmann/json.hpp>

namespace tri {

// Documented ceilings. Real files are far below them; anything above is not
// a file the game wrote or a designer made.
namespace fileLimits {
constexpr std::size_t kScene = 64u << 20;      // a scene or prefab file
constexpr std::size_t kBuildList = 1u << 20;   // content/build.json
constexpr std::size_t kScenario = 4u << 20;    // a scenario file
constexpr std::size_t kPreferences = 4u << 20; // prefs.json
// How deeply JSON arrays and objects may nest. The JSON library copies and
// writes documents recursively, so a document a thousand levels deep is the
// most any reader accepts; real files nest a few dozen levels.
constexpr int kJsonDepth = 1000;
// How deeply scene objects may nest through "children" (the loader builds
// them recursively); each level is two JSON levels, so this fits kJsonDepth.
constexpr int kSceneNesting = 256;
}  // namespace fileLimits

// Reads the whole of a regular file of at most `limit` bytes into `out`.
// On failure returns false and sets `error` to one line naming the file and
// the reason ("not a regular file", "larger than N bytes", the system's text).
// Never blocks on a FIFO and never throws.
bool readRegularFile(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& error);

// Parses JSON text. Every exception of the JSON library (syntax errors with
// their byte position, numbers beyond double's range, ...) becomes `error`:
// "<label>: not valid JSON: <reason>". Nesting deeper than
// fileLimits::kJsonDepth is refused the same way. Never throws.
bool parseJsonText(std::string_view text, std::string_view label, nlohmann::json& out, std::string& error);

// readRegularFile and then parseJsonText, the file's name as the label.
bool readJsonFile(const std::filesystem::path& file, std::size_t limit, nlohmann::json& out, std::string& error);

// The keys that appear more than once in one object of the JSON text (the
// parser keeps the last silently), as lines "key 'Level' appears twice in
// /objects/0". Empty for text that is not valid JSON; at most `max` lines.
std::vector<std::string> duplicateJsonKeys(std::string_view text, std::size_t max = 20);
// The same for a file, each line starting "<file>: ". Empty when the file
// cannot be read or parsed: its reader reports that.
std::vector<std::string> duplicateJsonKeysInFile(const std::filesystem::path& file, std::size_t limit);

}  // namespace tri
