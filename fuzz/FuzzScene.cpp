// The scene loader and the build-list reader on any bytes: the input is
// written to a file and read as a build list, then loaded as a scene (read,
// parsed, built and activated). Any crash, sanitizer report or exception that
// escapes the engine is a finding; refusals with a diagnostic are the point.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"

namespace {
const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "triform-fuzz-scene-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return std::filesystem::path(t);
    }();
    return dir;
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
    (void)tri::duplicateJsonKeys(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
