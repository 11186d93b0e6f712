// `triform window`: plays the game in a window from the intro (or a chosen
// scene), for players, designers and testers; with --screenshot and --at (or
// --frames) it plays to a moment of the game, saves the picture and closes
// (checks under Xvfb, the README's pictures).
#include "app/window/WindowCommand.h"
#include "app/Launch.h"
#include "app/Limits.h"
#include "app/OptionChecks.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/window/Window.h"
#include "app/window/Recorder.h"
#include "app/window/WindowTools.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

struct WindowCommandOptions {
    LaunchOptions launch;
    std::string prefs;
    window::WindowOptions window;
    std::string record;  // --record FILE.scn
    uint64_t seed = 0;
};

// Without a display SDL falls back to drawing off-screen, and an interactive
// window would play unseen until killed. Screenshot runs under Xvfb have one.
bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// The build list a recorded run plays: the one given, else content/build.json
// here or in the source tree, as launch() finds it; empty when there is none.
std::string recordedBuildList(const std::string& given) {
    if (!given.empty()) return given;
    for (const fs::path& p : {fs::path("content/build.json"), fs::path(TRIFORM_SOURCE_DIR) / "content/build.json"}) {
        std::error_code ec;
        if (fs::exists(p, ec)) return p.string();
    }
    return {};
}

// How the recording names the build list: relative to the current folder when
// it lies below it (a replay from the same folder, or from the repository
// root, finds it), else absolute.
fs::path scenarioPath(const fs::path& build) {
    std::error_code ec;
    const fs::path abs = fs::weakly_canonical(fs::absolute(build, ec), ec);
    const fs::path cwd = fs::current_path(ec);
    const fs::path rel = abs.lexically_relative(cwd);
    if (!rel.empty() && *rel.begin() != "..") return rel;
    return abs;
}

int playInWindow(const WindowCommandOptions& o) {
    if (!haveDisplay()) {
        std::cerr << "triform window: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
        return 1;
    }
    EngineConfig cfg;
    cfg.prefsDirectory = o.prefs.empty() ? Preferences::defaultDirectory() : fs::path(o.prefs);
    cfg.randomSeed = o.seed;
    // A recorded run loads by frames, as its headless replay will.
    cfg.reproducibleLoads = !o.record.empty();
    Engine engine(cfg);
    Recorder recorder;
    LaunchOptions launchOptions = o.launch;
    if (!o.record.empty()) {
        launchOptions.build = recordedBuildList(o.launch.build);
        if (launchOptions.build.empty()) {
            std::cerr << "triform window: --record needs a build list (there is no content/build.json; give one with --build FILE)\n";
            return 1;
        }
        std::string error;
        if (!recorder.open(o.record, error)) {
            std::cerr << "triform window: " << error << "\n";
            return 1;
        }
        recorder.begin(engine, scenarioPath(launchOptions.build), o.seed);
    }
    if (!launch(engine, launchOptions)) return 1;
    if (!o.record.empty()) recorder.sceneLoaded(engine.sceneIndex());
    WindowTools tools(engine, o.record.empty() ? nullptr : &recorder);
    window::WindowOptions windowOptions = o.window;
    windowOptions.hooks = &tools;
    return window::runWindow(engine, windowOptions);
}

}  // namespace

void addWindowCommand(CLI::App& app) {
    auto o = std::make_shared<WindowCommandOptions>();
    auto* cmd = app.add_subcommand("window", "play the game in a window from the intro (or --scene)");
    cmd->add_option("--build", o->launch.build, "build list (default: content/build.json)");
    cmd->add_option("--scene", o->launch.scene,
                    "start from this scene instead of the intro: a scene name from the build list, or a build index "
                    "when no scene has that name");
    cmd->add_option("--prefs", o->prefs, "preference directory (default: $XDG_DATA_HOME/triform)");
    cmd->add_option("--frames", o->window.frames, "close after this many frames (default: when the window is closed)")
        ->check(CLI::Range(0, static_cast<int>(kMaxFrames)));
    cmd->add_option("--at", o->window.atSeconds,
                    "close after this many seconds of play (with --screenshot: the picture's moment, in frames of 1/60 s)")
        ->check(numberFromTo(0.0, kMaxPlaySeconds, "SECONDS"));
    cmd->add_option("--screenshot", o->window.screenshot,
                    "after the last frame write the window's picture to this PNG file (every frame is then 1/60 s)");
    cmd->add_flag("--touch", o->window.touch, "play the phone's input path (touches; the mouse is a finger)");
    cmd->add_flag("--mute", o->window.mute, "open no sound device");
    cmd->add_option("--width", o->window.width, "window width in pixels")->check(CLI::Range(64, kMaxScreenSide));
    cmd->add_option("--height", o->window.height, "window height in pixels")->check(CLI::Range(64, kMaxScreenSide));
    cmd->add_option("--record", o->record,
                    "write the run (input, frame times, seed, screen) to this scenario file, which `triform run` replays; "
                    "expectations for the state at the close end it");
    cmd->add_option("--seed", o->seed, "seed of the game's random numbers (default 0)")
        ->check(wholeNumberUpTo(uint64_t{INT64_MAX}));
    cmd->add_option("--events", o->window.events,
                    "put scripted mouse, key and finger events on the window's queue, frame by frame (tests; see docs/window.md)");
    // The game's joysticks: the arrow keys hold the first one showing.
    o->window.knobScripts = {"joystick", "joystickmouse", "PlayerJoyStick", "PlayerJoyStickMouse1"};
    cmd->callback([o] {
        if (!o->window.screenshot.empty() && o->window.frames == 0 && o->window.atSeconds < 0) o->window.frames = 1;
        const int rc = playInWindow(*o);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace tri::app
