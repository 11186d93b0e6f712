#pragma once
// `triform monkey`: the monkey (MonkeyPlayer) plays the shipped game from a
// fresh install for a number of frames, and after every frame the run checks
// what must always hold:
//   * the time scale is one the game sets: 0, 0.2, 0.3 or 1;
//   * no failure-model stop (a script that threw);
//   * after every preference write the file reads back, through the
//     preference reader, to the values the game holds;
//   * no frame takes longer than the hang limit of wall time (a watchdog
//     thread ends a frame that never returns).
// A quit the game asks for (the exit dialog) starts the program again, as a
// person would. The first fault ends the run: the seed and the frame are
// printed with a scenario of the input that replays it (`triform run FILE`).
#include <filesystem>
#include <iosfwd>
#include <set>
#include <string>

#include "app/bot/Demo.h"

namespace CLI {
class App;
}

namespace tri::app {

struct MonkeyOptions {
    GameOptions game;
    long long frames = 100000;
    double hangSeconds = 30;  // wall time one frame may take
    std::string record;       // write the input as a scenario here, fault or not
    std::string keep;         // where a failing run's scenario goes; empty: the temporary folder
};

struct MonkeyResult {
    long long frames = 0;          // frames played
    std::set<int> scenes;          // build indices seen
    int restarts = 0;              // quits the game asked for
    int prefWrites = 0;            // preference files read back
    std::string fault;             // the first fault, empty when none
    std::filesystem::path scenario;  // the scenario written (a fault or --record), empty when none
};

// One of the time scales the game's scripts set: 0, 0.2, 0.3 or 1.
bool isGameTimeScale(float scale);

// Plays one seeded run; prints the start line, the fault if any and a summary to `out`.
MonkeyResult playMonkey(const MonkeyOptions& o, std::ostream& out);

void addMonkeyCommand(CLI::App& app);

}  // namespace tri::app
