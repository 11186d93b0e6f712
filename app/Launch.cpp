/*
 * Picks what an engine starts with: the build list named by the caller, else one found in a
 * default place, else a scene held in the source itself. A scene asked for is looked up by name
 * first and as a number second, and both routes end in the same range check before the engine
 * builds it. Problems found here give one diagnostic and false, while the engine's own load
 * results are passed on as they are.
 */
#include "app/Launch.h"

#include <charconv>
#include <climits>
#include <iostream>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"
#include "platform/services/Services.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

fs::path findBuildList(const std::string& given) {
    // A path given by the caller is returned without a look at the disk, so a mistyped one fails
    // in `launch` with a reason instead of quietly falling back to the default list.
    if (!given.empty()) return given;
    for (fs::path p : {fs::path("content/build.json"), fs::path(TRIFORM_SOURCE_DIR) / "content/build.json"}) {
        std::error_code ec;
        if (fs::exists(p, ec)) return p;
    }
    return {};
}

// Without content, a small scene shows that the engine, the camera, the meshes
// and the widgets work.
const char* kBuiltInScene = R"({
  "name": "built-in",
  "objects": [
    {"name": "Main Camera", "position": [0, 3, -8], "rotation": [15, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Ground", "scale": [2, 1, 2], "components": [{"type": "MeshRenderer", "shape": "plane", "color": [0.35, 0.55, 0.3, 1]}]},
    {"name": "Crate", "position": [0, 0.5, 0], "rotation": [0, 30, 0], "components": [{"type": "MeshRenderer", "color": [0.8, 0.6, 0.3, 1]}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Title", "position": [0.5, 0.9, 0], "components": [{"type": "Text", "size": [0.6, 0.1], "text": "Triform: no content/build.json yet", "fontSize": 28}]}
    ]}
  ]
})";

// A --scene of digits only: the build index it names, or -1 when it is not one
// (other characters, or beyond int).
int indexOf(const std::string& s) {
    // "7" and "007" both give 7, while "", "-1" and "2b" give -1. Digits beyond int, such as
    // 99999999999, give INT_MAX rather than -1, so `launch` still treats them as an index and
    // `loadFirst` refuses them by range.
    int v = -1;
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return -1;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() ? v : INT_MAX;
}

bool loadFirst(Engine& engine, int index, const std::string& asGiven) {
    // With five scenes the indexes 0 to 4 pass. The message quotes `asGiven` because `index` may
    // be the INT_MAX that stands for a larger number.
    if (index < 0 || static_cast<size_t>(index) >= engine.buildList().size()) {
        diagnostic("no scene " + asGiven + " in the build list (" + std::to_string(engine.buildList().size()) + " scenes)");
        return false;
    }
    return engine.loadSceneNow(index);
}

}  // namespace

bool launch(Engine& engine, const LaunchOptions& o) {
    const fs::path build = findBuildList(o.build);
    if (build.empty()) {
        if (!o.scene.empty()) {
            diagnostic("--scene " + o.scene + " needs a build list: there is no content/build.json here or in the source tree (give one with --build FILE)");
            return false;
        }
        std::cout << "triform: no content/build.json yet; playing a small built-in scene\n";
        return engine.loadSceneJson(json::parse(kBuiltInScene), "built-in");
    }
    // The engine reads the list itself; a directory, a device or a huge file is
    // refused here first, with the reason.
    std::string text, error;
    if (!readRegularFile(build, fileLimits::kBuildList, text, error)) {
        diagnostic("cannot use the build list: " + error);
        return false;
    }
    if (!engine.loadBuildList(build)) return false;
    services(engine).loadBuildSettings(build);
    if (o.scene.empty()) return loadFirst(engine, 0, "0");
    // The name wins: a scene called "3" is started by `--scene 3` even when another scene has
    // build index 3.
    const int named = engine.buildIndexOf(o.scene);
    if (named >= 0) return loadFirst(engine, named, '"' + o.scene + '"');
    if (indexOf(o.scene) >= 0) return loadFirst(engine, indexOf(o.scene), o.scene);
    diagnostic("no scene named \"" + o.scene + "\" in the build list " + build.string());
    return false;
}

}  // namespace tri::app
