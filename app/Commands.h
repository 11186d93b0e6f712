#pragma once
// The program's subcommands besides `run` (scenarios): `play` and `check`.
namespace CLI {
class App;
}

namespace tri::app {
void addPlayCommand(CLI::App& app);
void addCheckCommand(CLI::App& app);
}  // namespace tri::app
