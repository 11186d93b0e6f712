#include "app/Launch.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

fs::path findBuildList(const std::string& given) {
    if (!given.empty()) return given;
    for (fs::path p : {fs::path("content/build.json"), fs::path(TRIFORM_SOURCE_DIR) / "content/build.json"})
        if (fs::exists(p)) return p;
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

bool isNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

bool launch(Engine& engine, const LaunchOptions& o) {
    const fs::path build = findBuildList(o.build);
    if (build.empty()) {
        std::cout << "triform: no content/build.json yet; playing a small built-in scene\n";
        return engine.loadSceneJson(json::parse(kBuiltInScene), "built-in");
    }
    if (!engine.loadBuildList(build)) return false;
    services(engine).loadBuildSettings(build);
    if (o.scene.empty()) return engine.loadScene(0);
    if (isNumber(o.scene) && engine.buildIndexOf(o.scene) < 0) return engine.loadScene(std::stoi(o.scene));
    return engine.loadScene(o.scene);
}

}  // namespace tri::app
