// `triform window`: plays the game in a window from the intro (or a chosen
// scene), for players, designers and testers; with --screenshot and --at (or
// --frames) it plays to a moment of the game, saves the picture and closes
// (checks under Xvfb, the README's pictures).
#include "app/window/WindowCommand.h"
#include "app/Launch.h"
#include "app/Limits.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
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
    LaunchOptions launch;
    std::string prefs;
    window::WindowOptions window;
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

int playInWindow(const WindowCommandOptions& o) {
    if (!haveDisplay()) {
        std::cerr << "triform window: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
        return 1;
    }
    EngineConfig cfg;
    cfg.prefsDirectory = o.prefs.empty() ? Preferences::defaultDirectory() : fs::path(o.prefs);
    Engine engine(cfg);
    if (!launch(engine, o.launch)) return 1;
    return window::runWindow(engine, o.window);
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
        ->check(CLI::Range(0.0, kMaxPlaySeconds));
    cmd->add_option("--screenshot", o->window.screenshot,
                    "after the last frame write the window's picture to this PNG file (every frame is then 1/60 s)");
    cmd->add_flag("--touch", o->window.touch, "play the phone's input path (touches; the mouse is a finger)");
    cmd->add_flag("--mute", o->window.mute, "open no sound device");
    cmd->add_option("--width", o->window.width, "window width in pixels")->check(CLI::Range(64, kMaxScreenSide));
    cmd->add_option("--height", o->window.height, "window height in pixels")->check(CLI::Range(64, kMaxScreenSide));
    // The game's joysticks: the arrow keys hold the first one showing.
    o->window.knobScripts = {"joystick", "joystickmouse", "PlayerJoyStick", "PlayerJoyStickMouse1"};
    cmd->callback([o] {
        if (!o->window.screenshot.empty() && o->window.frames == 0 && o->window.atSeconds < 0) o->window.frames = 1;
        const int rc = playInWindow(*o);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace tri::app
