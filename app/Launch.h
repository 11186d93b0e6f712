#pragma once
// How `play` and `window` start the game: the build list, the first scene, and a
// small built-in scene while the game has no content yet.
#include <filesystem>
#include <string>

namespace tri {
class Engine;
}

namespace tri::app {

struct LaunchOptions {
    std::string build;  // build list; empty: content/build.json here or in the source tree
    std::string scene;  // empty: the intro (build index 0); else a scene name, or a build index when no scene has that name
};

// Loads the build list and builds the first scene now, so a first scene that
// cannot load is known before any frame runs (or loads the built-in scene when
// there is no build list, saying so on standard output). False, with one
// diagnostic on standard error, when the build list or the scene cannot be had;
// a --scene without any build list is refused.
bool launch(Engine& engine, const LaunchOptions& options);

}  // namespace tri::app
