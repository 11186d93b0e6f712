// `triform run FILE...`: parses and plays scenario files and prints the tally.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/scenario/Runner.h"

namespace fs = std::filesystem;

namespace tri::scenario {

namespace {

// Files as given; a directory stands for every *.scn below it, in name order.
std::vector<std::string> expand(const std::vector<std::string>& args, std::vector<std::string>& missing) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        std::error_code ec;
        if (fs::is_directory(a, ec)) {
            std::vector<std::string> found;
            for (auto& e : fs::recursive_directory_iterator(a, ec))
                if (e.is_regular_file() && e.path().extension() == ".scn") found.push_back(e.path().string());
            std::sort(found.begin(), found.end());
            if (found.empty()) missing.push_back(a);
            out.insert(out.end(), found.begin(), found.end());
        } else {
            out.push_back(a);
        }
    }
    return out;
}

}  // namespace

int runScenarios(const std::vector<std::string>& args, const RunOptions& options, std::ostream& out) {
    std::vector<std::string> empty;
    const std::vector<std::string> files = expand(args, empty);
    int passed = 0, failed = 0;
    for (const auto& d : empty) {
        out << d << ": error: no scenario files (*.scn) in this directory\n";
        ++failed;
    }
    for (const auto& f : files) {
        const ParseResult parsed = parseFile(f);
        bool ok = false;
        if (!parsed.ok()) {
            for (const auto& e : parsed.errors) out << e.file << ":" << e.line << ": error: " << e.message << "\n";
        } else {
            ok = runScenario(parsed.scenario, options, out).passed;
        }
        out << (ok ? "PASS " : "FAIL ") << f << "\n";
        ++(ok ? passed : failed);
    }
    out << passed << " passed, " << failed << " failed" << std::endl;
    return failed == 0 ? 0 : 1;
}

void addRunCommand(CLI::App& app) {
    CLI::App* run = app.add_subcommand("run", "play scenario files headless and check them");
    struct Args {
        std::vector<std::string> files;
        RunOptions options;
        std::string build;
    };
    auto args = std::make_shared<Args>();
    run->add_option("files", args->files, "scenario files (*.scn) or directories of them")->required();
    run->add_option("--build", args->build, "the build list for scenarios that name none (default content/build.json)");
    run->add_flag("-v,--verbose", args->options.verbose, "also print engine diagnostics and the debug log");
    run->callback([args] {
        args->options.buildList = args->build;
        const int code = runScenarios(args->files, args->options, std::cout);
        // Ends the program with the tally's exit code, before any other subcommand work.
        throw CLI::RuntimeError(code);
    });
}

}  // namespace tri::scenario
