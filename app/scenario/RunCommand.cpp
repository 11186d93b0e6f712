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
// A folder that cannot be walked (no permission, a link loop) is reported in
// `problems` and the walk goes on with what it found.
std::vector<std::string> expand(const std::vector<std::string>& args, std::vector<std::string>& problems) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        std::error_code ec;
        if (!fs::is_directory(a, ec)) {
            out.push_back(a);
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(a, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code fileEc;
            if (it->is_regular_file(fileEc) && it->path().extension() == ".scn") found.push_back(it->path().string());
            if (fileEc && it->path().extension() == ".scn") problems.push_back(it->path().string() + ": error: cannot read: " + fileEc.message());
        }
        if (ec) problems.push_back(a + ": error: cannot read the directory: " + ec.message());
        std::sort(found.begin(), found.end());
        if (found.empty() && !ec) problems.push_back(a + ": error: no scenario files (*.scn) in this directory");
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// Parses and plays one file; whatever goes wrong is reported and fails it.
FileResult runFile(const std::string& f, const RunOptions& options, std::ostream& out) {
    FileResult r;
    try {
        const ParseResult parsed = parseFile(f);
        if (parsed.ok()) return runScenario(parsed.scenario, options, out);
        for (const auto& e : parsed.errors) out << e.file << ":" << e.line << ": error: " << e.message << "\n";
    } catch (const std::exception& e) {
        out << f << ": error: " << e.what() << "\n";
    }
    r.stopped = true;
    return r;
}

}  // namespace

int runScenarios(const std::vector<std::string>& args, const RunOptions& options, std::ostream& out) {
    std::vector<std::string> problems;
    const std::vector<std::string> files = expand(args, problems);
    int passed = 0, failed = 0, held = 0, failedChecks = 0;
    for (const auto& p : problems) {
        out << p << "\n";
        ++failed;
    }
    for (const auto& f : files) {
        const FileResult r = runFile(f, options, out);
        out << (r.passed ? "PASS " : "FAIL ") << f << "\n";
        ++(r.passed ? passed : failed);
        held += r.heldChecks;
        failedChecks += r.failedChecks;
    }
    out << "checks: " << held << " held, " << failedChecks << " failed\n";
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
