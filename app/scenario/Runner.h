#pragma once
// Plays parsed scenarios on a real, headless engine and reports each failed
// expectation as "file:line: check: expected ..., actual ...".
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/scenario/Scenario.h"

namespace CLI {
class App;
}

namespace tri::scenario {

struct RunOptions {
    // The build list used when a scenario names none ("build FILE"). Empty: the
    // first of content/build.json in the current directory and in the source tree.
    std::filesystem::path buildList;
    // Also print the engine's diagnostics and the debug log of passing files.
    bool verbose = false;
};

struct FileResult {
    bool passed = false;
    int heldChecks = 0;    // expectations (expect, advance until) that held
    int failedChecks = 0;  // expectations that did not hold
    bool stopped = false;  // a parse error or an action that could not be done
};

// Plays one parsed scenario from a fresh engine, fresh globals, no sound pause
// and an empty preference directory. Reports go to `out`.
FileResult runScenario(const Scenario& scenario, const RunOptions& options, std::ostream& out);

// Parses and plays each file (a directory stands for every *.scn below it, in
// name order), prints "checks: N held, N failed" and "N passed, N failed" and
// returns 0 when all passed. Never throws: a file that cannot be read, parsed
// or played fails with one line saying why.
int runScenarios(const std::vector<std::string>& files, const RunOptions& options, std::ostream& out);

// Adds `run FILE...` to the program's command line.
void addRunCommand(CLI::App& app);

}  // namespace tri::scenario
