#pragma once
// `triform soak`: the player bot plays one level again and again, headless,
// for a span of game time (30 minutes by default), with every level open, and
// the run watches for what long play brings out:
//   * no failure-model stop;
//   * the live objects and the heap in use flat after the first minute: at
//     every load of the level after the first minute, both are within 1 % of
//     their value at the first such load (the same scene, built afresh, must
//     cost the same; the heap may also grow by a fixed 64 KiB, tables that
//     fill to their high-water mark in the first minutes), and while it plays the live objects never rise more
//     than 1 % above the most seen in the first minute (spawned shells and
//     bullets are destroyed, not piled up).
// Each time the bot completes the level (or gives up on it) a fresh bot
// starts from where the game is, so the level is played for the whole span.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/bot/Demo.h"

namespace CLI {
class App;
}

namespace tri::app {

struct SoakOptions {
    GameOptions game;
    int level = 1;         // 1..10
    double minutes = 30;   // of game time
    bool readings = false; // print every reading at a load of the level
};

// One reading of the game's memory.
struct SoakSample {
    double gameSeconds = 0;
    size_t objects = 0;   // live scene objects, children included
    size_t heapBytes = 0; // bytes in use on the heap
};

// Growth beyond 1 % (and, for the heap, beyond this too) is a fault.
inline constexpr size_t kSoakHeapAllowance = 16 * 1024;

// What "flat" means, apart from the run: `loads` are the readings at each load
// of the level, `playing` those taken every few seconds of play (both in game
// time order); objects are judged from `warmUpSeconds`, the heap from
// `heapFrom` (infinity: not at all). Empty when flat, else what grew and by how much.
std::string soakGrowth(const std::vector<SoakSample>& loads, const std::vector<SoakSample>& playing, double warmUpSeconds, double heapFrom);

// The heap in use now (glibc's count, or the sanitizer's under AddressSanitizer).
size_t heapInUse();

struct SoakResult {
    double gameSeconds = 0;
    int completions = 0;
    int giveUps = 0;           // the bot gave up on the level (a time limit, a locked level)
    int stops = 0;
    std::vector<SoakSample> loads, playing;
    std::string fault;         // empty when the soak held
    std::string grew;          // what grew (part of the fault), empty when flat
    // The bot could not play the level at all: game time stood still behind a
    // screen it does not get past. Not a fault of the game; `triform soak`
    // exits with kSoakBotStuck so a test can report it as skipped.
    bool botStuck = false;
};

inline constexpr int kSoakBotStuck = 3;

SoakResult runSoak(const SoakOptions& o, std::ostream& out);

void addSoakCommand(CLI::App& app);

}  // namespace tri::app
