// `triform window`: plays the game in a window from the intro (or a chosen
// scene), for designers and testers; with --frames and --screenshot it plays a
// fixed number of frames, saves the picture and closes (checks under Xvfb).
#include "app/window/WindowCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/window/Window.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

struct WindowCommandOptions {
    std::string build;
    std::string scene;
    std::string prefs;
    window::WindowOptions window;
};

fs::path findBuildList(const std::string& given) {
    if (!given.empty()) return given;
    for (fs::path p : {fs::path("content/build.json"), fs::path(TRIFORM_SOURCE_DIR) / "content/build.json"})
        if (fs::exists(p)) return p;
    return {};
}

// Without content, a small scene shows that the window, the camera, the meshes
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

bool isNumber(const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }); }

int playInWindow(const WindowCommandOptions& o) {
    EngineConfig cfg;
    cfg.prefsDirectory = o.prefs.empty() ? Preferences::defaultDirectory() : fs::path(o.prefs);
    const fs::path build = findBuildList(o.build);
    Engine engine(cfg);
    if (build.empty()) {
        std::cout << "triform: no content/build.json yet; showing a small built-in scene\n";
        if (!engine.loadSceneJson(json::parse(kBuiltInScene), "built-in")) return 1;
    } else {
        if (!engine.loadBuildList(build)) return 1;
        services(engine).loadBuildSettings(build);
        bool ok;
        if (o.scene.empty())
            ok = engine.loadScene(0);
        else if (isNumber(o.scene) && engine.buildIndexOf(o.scene) < 0)
            ok = engine.loadScene(std::stoi(o.scene));
        else
            ok = engine.loadScene(o.scene);
        if (!ok) return 1;
    }
    return window::runWindow(engine, o.window);
}

}  // namespace

void addWindowCommand(CLI::App& app) {
    auto o = std::make_shared<WindowCommandOptions>();
    auto* cmd = app.add_subcommand("window", "play the game in a window from the intro (or --scene)");
    cmd->add_option("--build", o->build, "build list (default: content/build.json)");
    cmd->add_option("--scene", o->scene,
                    "start from this scene instead of the intro: a scene name from the build list, or a build index "
                    "when no scene has that name");
    cmd->add_option("--prefs", o->prefs, "preference directory (default: $XDG_DATA_HOME/triform)");
    cmd->add_option("--frames", o->window.frames, "close after this many frames (default: when the window is closed)")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--screenshot", o->window.screenshot,
                    "after the last frame write the window's picture to this PNG file (every frame is then 1/60 s)");
    cmd->add_option("--width", o->window.width, "window width in pixels")->check(CLI::Range(64, 16384));
    cmd->add_option("--height", o->window.height, "window height in pixels")->check(CLI::Range(64, 16384));
    cmd->callback([o] {
        if (!o->window.screenshot.empty() && o->window.frames == 0) o->window.frames = 1;
        const int rc = playInWindow(*o);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace tri::app
