#pragma once
// `triform demo` (the bot plays) and `triform scenes` (the build list), and the
// options every way of starting the game shares: the data directory, the
// random seed, the platform kind and what a rewarded video does headless.
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace tri {
class Engine;
}

namespace tri::app {

struct GameOptions {
    std::string build;             // build list; empty: content/build.json
    std::string prefs;             // data directory; empty: the default one (demo: a fresh temporary one)
    long long seed = 1;            // the engine's random seed, 0 or more
    std::string platform = "phone";  // phone | desktop
    std::string video = "watched";   // headless rewarded video: watched | skipped | failed
};

// Adds --build, --prefs/--data, --seed, --platform, --video to a command.
void addGameOptions(CLI::App& cmd, GameOptions& o, const std::string& prefsDefault = "$XDG_DATA_HOME/triform");
// Applies the seed-independent settings (platform, video, a phone-sized screen).
void applyGameOptions(Engine& engine, const GameOptions& o);

struct DemoOptions {
    GameOptions game;
    int level = 1;       // 1..10
    bool all = false;    // the ten in order
    bool window = false; // let a person watch
    bool progress = true;
};

// Plays from the intro of a fresh install until the bot has completed its
// levels and is back at the menu. Writes the timeline and the per-level report
// to `out`; 0 when every level was completed with no failure-model stop.
int runDemo(const DemoOptions& o, std::ostream& out);

void addDemoCommand(CLI::App& app);
void addScenesCommand(CLI::App& app);

}  // namespace tri::app
