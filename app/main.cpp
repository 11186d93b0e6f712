// triform: plays the game headless or in a window, validates content, runs scenarios.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/scenario/Runner.h"
#include "platform/engine/Engine.h"

int main(int argc, char** argv) {
    CLI::App app{"Triform"};
    app.require_subcommand(0, 1);
    CLI::App* play = app.add_subcommand("play", "play the game headless");
    double seconds = 20;
    play->add_option("--seconds", seconds, "how long to play");
    tri::scenario::addRunCommand(app);
    CLI11_PARSE(app, argc, argv);
    tri::Engine engine;
    engine.runSeconds(seconds);
    std::cout << "played " << seconds << " s\n";
    return 0;
}
