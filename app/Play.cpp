// `triform play`: plays the game headless from the intro (or a chosen scene) for
// a while and reports what happened, frame by frame summaries on long runs.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/Commands.h"
#include "app/Launch.h"
#include "app/bot/Demo.h"
#include "app/Limits.h"
#include "app/OptionChecks.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#ifdef TRIFORM_HAS_WINDOW
#include "platform/window/Window.h"
#endif

namespace fs = std::filesystem;

namespace tri::app {
namespace {

// `seconds` limits a headless run even at its default of 20. A window run is limited only when
// `secondsGiven` is set, which tells a typed 20 from the default.
struct PlayOptions {
    LaunchOptions launch;
    GameOptions game;
    double seconds = 20;
    bool secondsGiven = false;
    bool headless = false;
};

#ifdef TRIFORM_HAS_WINDOW
// A desktop session has one of these; a server, a container or CI has neither.
bool haveDisplay() {
    // A variable that is set but empty counts as no display, hence the test of the first
    // character.
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
#endif

// Sets up one engine, starts the game through `launch`, then either hands over to the window loop
// and returns its code, or steps frames here and prints a summary. Headless, only a failed launch
// gives a non-zero result: failure-model stops are listed but leave the code at 0.
int play(const PlayOptions& o) {
#ifdef TRIFORM_HAS_WINDOW
    const bool inWindow = !o.headless && haveDisplay();
#else
    const bool inWindow = false;
#endif
    std::cout << (inWindow ? "triform: playing in the window" : "triform: playing headless (no display, or --headless)") << '\n';
    EngineConfig cfg;
    cfg.prefsDirectory = o.game.prefs.empty() ? Preferences::defaultDirectory() : fs::path(o.game.prefs);
    cfg.reproducibleLoads = !inWindow;  // headless: the same frames on any machine
    cfg.randomSeed = static_cast<uint64_t>(o.game.seed);
    Engine engine(cfg);
    // Platform and video mode are set before `launch`, so they already hold when the first scene
    // is built.
    applyGameOptions(engine, o.game);
    if (!launch(engine, o.launch)) return 1;
#ifdef TRIFORM_HAS_WINDOW
    if (inWindow) {
        window::WindowOptions w;
        // The time becomes a frame count at 60 a second: `--seconds 2.5` gives 150. Without the
        // option, `w.frames` keeps its own default.
        if (o.secondsGiven) w.frames = static_cast<int>(std::llround(o.seconds * 60));
        return window::runWindow(engine, w);
    }
#endif
    const double dt = 1.0 / 60.0;
    // Rounded rather than cut off, because 1/60 has no exact double and a quotient just under a
    // whole number would lose a frame. The default 20 seconds give 1200 frames, and 0 seconds give
    // none.
    const long long frames = std::llround(o.seconds / dt);
    // Not a valid build index, so a first scene from the build list gets its line after the first
    // frame.
    int lastScene = -2;
    for (long long i = 0; i < frames; ++i) {
        engine.runFrame(dt);
        if (engine.sceneIndex() != lastScene) {
            lastScene = engine.sceneIndex();
            std::cout << "t=" << engine.time().unscaledTime << "s  scene " << engine.sceneIndex() << " \"" << engine.sceneName()
                      << "\"\n";
        }
        // Checked after the frame has run, so the frame in which the game asks to quit is still
        // counted in the summary.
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
    // The options are bound by reference and filled in during parsing, after this function has
    // returned. The callback's copy of the shared pointer keeps them alive until then.
    auto o = std::make_shared<PlayOptions>();
    auto* cmd = app.add_subcommand("play", "play the game from the intro (or --scene): in the window when there is a display, headless otherwise");
    cmd->add_option("--scene", o->launch.scene, "start from this scene instead of the intro: a scene name from the build list, or a build index when no scene has that name");
    // The limit is 1,000,000 / 60, about 16666.67: the help shows 16666, while the check also
    // accepts the fraction above it.
    cmd->add_option("--seconds", o->seconds, "real seconds to play (at 60 frames a second), 0 to " + std::to_string(static_cast<long long>(kMaxPlaySeconds)))
        ->check(numberFromTo(0.0, kMaxPlaySeconds, "SECONDS"));
    addGameOptions(*cmd, o->game);
    cmd->add_flag("--headless", o->headless, "play headless even when there is a display");
    cmd->callback([o, cmd] {
        // `addGameOptions` stores `--build` in the game options, but `launch` reads it from its
        // own, so it is copied across once parsing has filled it.
        o->launch.build = o->game.build;
        o->secondsGiven = cmd->count("--seconds") > 0;
        const int rc = play(*o);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace tri::app
