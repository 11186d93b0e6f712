/*
 * Turns a command line into an exit code: it registers the subcommands, refuses an unknown first
 * word by name, then lets CLI11 parse and run the chosen command's callback. A callback reports
 * failure by throwing `CLI::RuntimeError`, whose code is returned as it is. Other parse errors
 * become the usage code, and an outer handler turns remaining exceptions into 1.
 */
#include "app/Program.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "app/Commands.h"
#include "app/bot/Demo.h"
#include "app/monkey/Monkey.h"
#include "app/monkey/Soak.h"
#include "app/scenario/Runner.h"
#ifdef TRIFORM_HAS_WINDOW
#include "app/window/WindowCommand.h"
#endif

namespace tri::app {

namespace {

constexpr int kUsageError = 2;

int parseAndRun(int argc, const char* const* argv) {
    CLI::App app{"Triform: plays the game, lets the bot play it, checks its content and runs scenarios"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("triform ") + kVersion);
    addPlayCommand(app);
    addCheckCommand(app);
    tri::scenario::addRunCommand(app);
#ifdef TRIFORM_HAS_WINDOW
    addWindowCommand(app);
#endif
    addDemoCommand(app);
    addScenesCommand(app);
    addMonkeyCommand(app);
    addSoakCommand(app);
    // CLI11 takes an unknown first word for a stray argument; name it instead.
    if (argc > 1 && argv[1][0] != '-') {
        std::string names;
        bool known = false;
        // The empty filter asks for all registered subcommands; the overload without an argument
        // would give only those already parsed, which is none at this point.
        for (const CLI::App* sub : app.get_subcommands({})) {
            known = known || sub->get_name() == argv[1];
            names += (names.empty() ? "" : ", ") + sub->get_name();
        }
        if (!known) {
            std::cerr << "triform: unknown command '" << argv[1] << "' (the commands: " << names << ")\n";
            return kUsageError;
        }
    }
    // The order of the handlers matters: the help, version and runtime types all derive from
    // `ParseError`, so catching that first would turn them into usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::RuntimeError& e) {
        // A subcommand's own exit code; it has said why.
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        // Standard output is flushed first so that text already printed appears ahead of the error
        // line.
        std::cout.flush();
        std::cerr << "triform: " << e.what() << " (see triform --help)\n";
        return kUsageError;
    }
    return 0;
}

}  // namespace

int runProgram(int argc, const char* const* argv) {
    try {
        return parseAndRun(argc, argv);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "triform: " << e.what() << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "triform: stopped by an unknown error\n";
    }
    return 1;
}

}  // namespace tri::app
