// The scene loader and the build-list reader on any bytes: the input is
// written to a file and read as a build list, then loaded as a scene (read,
// parsed, built and activated). Any crash, sanitizer report or exception that
// escapes the engine is a finding; refusals with a diagnostic are the point.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"
#include "platform/io/JsonReader.h"

namespace {
const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "triform-fuzz-scene-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return std::filesystem::path(t);
    }();
    return dir;
}
// The engine's JSON reader reads what the library's parser reads, the same
// document, and refuses what it refuses (or what nests past the limit).
void checkReaderAgrees(std::string_view text) {
    nlohmann::json ours, theirs;
    std::string error;
    const bool weRead = tri::readJson(text, tri::fileLimits::kJsonDepth, ours, error);
    bool theyRead = true;
    try {
        theirs = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        theyRead = false;
    }
    if (!weRead && error.rfind("nested deeper", 0) == 0) return;
    if (weRead != theyRead || (weRead && !tri::sameDocument(ours, theirs))) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scratch() / "input.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tri::LogCapture quiet;  // refusals are expected; they go nowhere
    // One engine, as in the game: each load replaces the scene before. Never
    // destroyed: the component pools it draws from end with the program.
    static tri::Engine& engine = *new tri::Engine;
    engine.loadBuildList(file);
    engine.loadSceneFile(file);
    checkReaderAgrees(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)tri::duplicateJsonKeys(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
