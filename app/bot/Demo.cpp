// `triform demo` and `triform scenes`.
#include "app/FreshDataDir.h"
#include "app/bot/Demo.h"
#include "app/Headless.h"
#include "app/OptionChecks.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <unistd.h>

#include "app/Launch.h"
#include "app/bot/PlayerBot.h"
#include "app/bot/Timeline.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/io/FileRead.h"
#include "platform/services/Services.h"
#ifdef TRIFORM_HAS_WINDOW
#include "platform/window/Window.h"
#endif

namespace fs = std::filesystem;

namespace tri::app {
namespace {

// The intro and the menu take well under a minute; each level gets the bot's own limit.
constexpr double kFrontEndSeconds = 120;

}  // namespace

// The options are bound to the fields of `o` by reference, so `o` must outlive the parse.
// `prefsDefault` changes only the help text; each command picks the actual directory itself when
// `prefs` is empty.
void addGameOptions(CLI::App& cmd, GameOptions& o, const std::string& prefsDefault) {
    cmd.add_option("--build", o.build, "build list (default: content/build.json)");
    cmd.add_option("--prefs,--data", o.prefs, "data directory for the preferences (default: " + prefsDefault + ")");
    // The bound is the largest long long, 9223372036854775807. One more is refused by the check
    // instead of being pinned to that value by the conversion.
    cmd.add_option("--seed", o.seed, "the game's random seed, 0 or more (the same seed and input play the same game)")
        ->check(wholeNumberUpTo(static_cast<std::uint64_t>(std::numeric_limits<long long>::max())));
    cmd.add_option("--platform", o.platform, "the platform kind: phone (touch) or desktop (mouse and keys)")
        ->check(CLI::IsMember({"phone", "desktop"}));
    cmd.add_option("--video", o.video, "what a rewarded video does headless: watched, skipped or failed")
        ->check(CLI::IsMember({"watched", "skipped", "failed"}));
}

void applyGameOptions(Engine& engine, const GameOptions& o) {
    // Anything other than "desktop", an empty string included, means a phone.
    Input::of(engine).setPlatform(o.platform == "desktop" ? PlatformKind::Desktop : PlatformKind::Phone);
    // A name that gives no mode leaves the current ad setting as it is.
    if (auto mode = adModeFromName(o.video)) services(engine).localAds().settings().mode = *mode;
}

// Plays the chosen levels with the bot and writes the timeline, a result table and the stops to
// `out`. Returns 0 only when the engine has no failure-model stops and, headless, the bot has
// finished; a window run otherwise returns the window's own code.
int runDemo(const DemoOptions& o, std::ostream& out) {
    std::vector<int> levels;
    if (o.all)
        for (int i = 1; i <= kLevels; ++i) levels.push_back(i);
    else
        levels.push_back(o.level);
    // Declared before the engine so that it is destroyed after it: the folder must still exist
    // while the engine shuts down. It is made even when `prefs` is given, and then a failure to
    // make it does not matter.
    FreshDataDir fresh("triform-bot");
    EngineConfig cfg;
    if (o.game.prefs.empty() && fresh.path().empty()) {
        diagnostic("cannot make a temporary data directory for a fresh install");
        return 1;
    }
    cfg.prefsDirectory = o.game.prefs.empty() ? fresh.path() : fs::path(o.game.prefs);
    cfg.reproducibleLoads = !o.window;
    cfg.randomSeed = static_cast<uint64_t>(o.game.seed);
    Engine engine(cfg);
    applyGameOptions(engine, o.game);
    Input::of(engine).source().setScreenSize(kScreenWidth, kScreenHeight);
    if (!launch(engine, {o.game.build, ""})) return 1;
    // `launch` also succeeds with the built-in scene when there is no build list, so its success
    // alone does not show that there are levels to play.
    if (engine.buildList().size() < 2) {
        diagnostic("the bot needs the game's build list (an intro, the menu and the levels)");
        return 1;
    }
    // Index 0 is the intro and index 1 the menu, so level n is looked for at index n + 1. Level 10
    // is at index 11 and needs a list of at least 12 scenes.
    for (int l : levels)
        if (static_cast<size_t>(l + 1) >= engine.buildList().size()) {
            diagnostic("level " + std::to_string(l) + " is not in the build list (" + std::to_string(engine.buildList().size()) + " scenes)");
            return 1;
        }
    out << "triform demo: the bot plays level" << (levels.size() > 1 ? "s 1 to 10" : " " + std::to_string(levels[0]))
        << " from a fresh install, seed " << o.game.seed << (o.window ? ", in the window" : ", headless") << '\n';
    // The progress line is for a person at a terminal, so it is off when standard error goes to a
    // file or pipe, and off in the window.
    bot::Timeline timeline(out, o.progress && !o.window && isatty(STDERR_FILENO));
    // The player is given the timeline and this cache, so both are declared before it and outlive
    // it.
    bot::NavMeshCache meshes;
    bot::PlayerBot player(engine, levels, timeline, meshes);
    bot::attachBot(engine, &player);
    int rc = 0;
    if (o.window) {
#ifdef TRIFORM_HAS_WINDOW
        rc = window::runWindow(engine, {});
#else
        diagnostic("this triform was built without the window (TRIFORM_WINDOW off)");
        rc = 1;
#endif
    } else {
        // A ceiling in frames so that a stuck bot cannot run for ever. One level gets 120 seconds
        // for the front end, plus the bot's level limit and another 120 seconds, times 60 frames;
        // ten levels get 1320 seconds plus ten level limits.
        const long long limit = std::llround((kFrontEndSeconds + levels.size() * (bot::PlayerBot::kLevelTimeLimit + kFrontEndSeconds)) / kFrame);
        for (long long f = 0; f < limit && !player.done() && player.failure().empty(); ++f) {
            engine.runFrame(kFrame);
            if (services(engine).quitRequested()) break;
        }
    }
    // Detached before the function ends, because the player is a local declared after the engine
    // and is destroyed first.
    bot::attachBot(engine, nullptr);
    timeline.endProgress();
    out << "\nlevel  game time  kills  restarts\n";
    for (const bot::LevelResult& r : player.results())
        out << std::setw(5) << r.level << "  " << std::fixed << std::setprecision(1) << std::setw(7) << r.gameSeconds << " s  "
            << std::setw(5) << r.kills << "  " << std::setw(8) << r.restarts << (r.completed ? "" : "  not complete") << '\n';
    out << "failure-model stops: " << engine.stopCount() << '\n';
    for (const StopRecord& s : engine.stops()) out << "  stopped " << s.count << "x " << s.site << '\n';
    const bool complete = player.done();
    // Only a headless run fails for being incomplete; in the window a person may close the game
    // early.
    if (!complete && !o.window) {
        out << "the bot did not finish: "
            << (player.failure().empty() ? "out of time in scene \"" + engine.sceneName() + "\"" : player.failure()) << '\n';
        return 1;
    }
    // A single stop fails the demo even when the levels were all completed.
    if (engine.stopCount() > 0) return 1;
    if (complete) out << "completed " << player.results().size() << " of " << levels.size() << " level" << (levels.size() > 1 ? "s" : "") << '\n';
    return rc;
}

void addDemoCommand(CLI::App& app) {
    auto o = std::make_shared<DemoOptions>();
    auto* cmd = app.add_subcommand("demo", "the bot plays the game from a fresh install, printing a timeline");
    addGameOptions(*cmd, o->game, "a fresh temporary one: a first start");
    // Checked against `kLevels`, but the build list may be shorter, which `runDemo` finds out
    // after loading it.
    cmd->add_option("--level", o->level, "the level to play, 1 to 10")->check(CLI::Range(1, kLevels));
    auto* all = cmd->add_flag("--all", o->all, "play the ten levels in order");
    cmd->get_option("--level")->excludes(all);
    cmd->add_flag("--window", o->window, "play in the window so a person can watch");
    // The leading '!' makes the flag store false, so giving `--no-progress` turns `progress` off.
    cmd->add_flag("!--no-progress", o->progress, "no progress line on a terminal");
    cmd->callback([o] {
        const int rc = runDemo(*o, std::cout);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

void addScenesCommand(CLI::App& app) {
    auto build = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand("scenes", "print the build list: index, name, file");
    cmd->add_option("--build", *build, "build list (default: content/build.json)");
    cmd->callback([build] {
        EngineConfig cfg;
        Engine engine(cfg);
        // `launch` builds the first scene as well, so a list whose first scene cannot load is not
        // printed. Without any list it succeeds with the built-in scene, which is why an empty
        // list is tested separately.
        if (!launch(engine, {*build, ""}) || engine.buildList().empty()) {
            if (engine.buildList().empty()) diagnostic("no build list to print");
            throw CLI::RuntimeError(1);
        }
        // `std::left` stays in force on the stream, so `std::right` is restored after the name to
        // keep the next index right-aligned.
        for (size_t i = 0; i < engine.buildList().size(); ++i)
            std::cout << std::setw(3) << i << "  " << std::left << std::setw(8) << engine.buildList()[i].name << std::right << "  "
                      << engine.buildList()[i].file.string() << '\n';
    });
}

}  // namespace tri::app
