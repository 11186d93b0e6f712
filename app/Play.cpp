// `triform play`: plays the game headless from the intro (or a chosen scene) for
// a while and reports what happened, frame by frame summaries on long runs.
#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <iostream>

#include "app/Commands.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

struct PlayOptions {
    std::string build;
    std::string scene;
    double seconds = 20;
    std::string prefs;
};

// The content's build list: the given one, else content/build.json here or in the source tree.
fs::path findBuildList(const std::string& given) {
    if (!given.empty()) return given;
    for (fs::path p : {fs::path("content/build.json"), fs::path(TRIFORM_SOURCE_DIR) / "content/build.json"})
        if (fs::exists(p)) return p;
    return {};
}

// Until the game's content exists, a small scene of our own shows the engine running.
const char* kBuiltInScene = R"({
  "name": "built-in",
  "objects": [
    {"name": "Main Camera", "position": [0, 3, -8], "components": [{"type": "Camera"}]},
    {"name": "Ground", "scale": [20, 0.1, 20], "components": [{"type": "MeshRenderer"}]},
    {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer"}]}
  ]
})";

int play(const PlayOptions& o) {
    EngineConfig cfg;
    cfg.prefsDirectory = o.prefs.empty() ? Preferences::defaultDirectory() : fs::path(o.prefs);
    const fs::path build = findBuildList(o.build);
    Engine engine(cfg);
    if (build.empty()) {
        std::cout << "triform: no content/build.json yet; playing a small built-in scene\n";
        if (!engine.loadSceneJson(json::parse(kBuiltInScene), "built-in")) return 1;
    } else {
        if (!engine.loadBuildList(build)) return 1;
        services(engine).loadBuildSettings(build);
        bool ok;
        if (o.scene.empty())
            ok = engine.loadScene(0);
        else if (!o.scene.empty() && std::all_of(o.scene.begin(), o.scene.end(), ::isdigit) && engine.buildIndexOf(o.scene) < 0)
            ok = engine.loadScene(std::stoi(o.scene));
        else
            ok = engine.loadScene(o.scene);
        if (!ok) return 1;
    }
    const double dt = 1.0 / 60.0;
    const long long frames = std::llround(o.seconds / dt);
    int lastScene = -2;
    for (long long i = 0; i < frames; ++i) {
        engine.runFrame(dt);
        if (engine.sceneIndex() != lastScene) {
            lastScene = engine.sceneIndex();
            std::cout << "t=" << engine.time().unscaledTime << "s  scene " << engine.sceneIndex() << " \"" << engine.sceneName()
                      << "\"\n";
        }
        if (services(engine).quitRequested()) {
            std::cout << "quit requested\n";
            break;
        }
    }
    std::cout << "played " << engine.time().frameCount << " frames (" << engine.time().unscaledTime << " s real, "
              << engine.time().time << " s game time) in scene " << engine.sceneIndex() << " \"" << engine.sceneName()
              << "\"; " << engine.stopCount() << " failure-model stops\n";
    for (const StopRecord& s : engine.stops()) std::cout << "  stopped " << s.count << "x " << s.site << '\n';
    return 0;
}

}  // namespace

void addPlayCommand(CLI::App& app) {
    auto o = std::make_shared<PlayOptions>();
    auto* cmd = app.add_subcommand("play", "play the game headless from the intro (or --scene)");
    cmd->add_option("--build", o->build, "build list (default: content/build.json)");
    cmd->add_option("--scene", o->scene, "start from this scene instead of the intro: a scene name from the build list, or a build index when no scene has that name");
    cmd->add_option("--seconds", o->seconds, "real seconds to play (at 60 frames a second)")->check(CLI::NonNegativeNumber);
    cmd->add_option("--prefs", o->prefs, "preference directory (default: $XDG_DATA_HOME/triform)");
    cmd->callback([o] {
        const int rc = play(*o);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace tri::app
