// triform: plays the game headless, validates content, runs scenarios.
#include <CLI/CLI.hpp>

#include "app/Commands.h"
#include "app/scenario/Runner.h"
#ifdef TRIFORM_HAS_WINDOW
#include "app/window/WindowCommand.h"
#endif

int main(int argc, char** argv) {
    CLI::App app{"Triform: plays the game headless, checks its content and runs scenarios"};
    app.require_subcommand(1);
    tri::app::addPlayCommand(app);
    tri::app::addCheckCommand(app);
    tri::scenario::addRunCommand(app);
#ifdef TRIFORM_HAS_WINDOW
    tri::app::addWindowCommand(app);
#endif
    CLI11_PARSE(app, argc, argv);
    return 0;
}
