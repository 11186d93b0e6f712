#pragma once
// `triform window`: plays a scene in a real window (built when the window
// backend is, see platform/window).
namespace CLI {
class App;
}

namespace tri::app {
void addWindowCommand(CLI::App& app);
}  // namespace tri::app
