// `triform check FILE_OR_DIR...`: validates build lists and scene files, one line
// per problem; exits non-zero when there is any. With --frames N each scene is
// also played headless for N frames and every failure-model stop is listed
// (a designer reference left empty, a list too short), as a warning unless --strict.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "app/Commands.h"
#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/io/FileRead.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

struct Checker {
    int problems = 0;
    int warnings = 0;
    int frames = 0;
    bool strict = false;
    std::set<fs::path> seen;

    void problem(const std::string& line) {
        ++problems;
        std::cout << line << '\n';
    }

    bool isBuildList(const fs::path& f) {
        if (f.filename() == "build.json") return true;
        std::ifstream in(f);
        try {
            const json j = json::parse(in);
            return j.is_object() && j.contains("scenes");
        } catch (...) {
            return false;
        }
    }

    // Builds the scene off-stage: nothing is attached, no hook runs.
    void checkScene(const fs::path& f) {
        if (!seen.insert(fs::weakly_canonical(f)).second) return;
        for (const std::string& d : duplicateJsonKeysInFile(f, fileLimits::kScene)) problem(d);
        Engine engine;
        try {
            auto doc = readSceneFile(f, f.stem().string());
            SceneBuilder b(engine, doc, f.string(), false);
            auto built = b.build(doc->objects);
            for (auto& [name, t] : doc->templates) {
                SceneBuilder tb(engine, doc, f.string(), false);
                try {
                    tb.build(t->object);
                } catch (const LoadError& e) {
                    // A template may refer to scene objects; those resolve when it is spawned.
                    const std::string what = e.what();
                    if (what.find("no object at path") == std::string::npos) problem(std::string("template '") + name + "': " + what);
                }
            }
        } catch (const LoadError& e) {
            problem(e.what());
            return;
        }
        if (frames > 0) play(f);
    }

    void play(const fs::path& f) {
        Globals::instance().resetAll();
        Audio::reset();
        LogCapture quiet;  // the scene's own log lines are not problems
        Engine engine;
        if (!engine.loadSceneFile(f)) return;
        engine.runFrames(frames);
        for (const StopRecord& s : engine.stops()) {
            const std::string line = f.string() + ": stopped " + std::to_string(s.count) + "x " + s.site;
            if (strict) {
                problem(line);
            } else {
                ++warnings;
                std::cout << "warning: " << line << '\n';
            }
        }
    }

    void checkBuildList(const fs::path& f) {
        for (const std::string& d : duplicateJsonKeysInFile(f, fileLimits::kBuildList)) problem(d);
        std::ifstream in(f);
        json j;
        try {
            j = json::parse(in);
        } catch (const json::parse_error& e) {
            problem(f.string() + ": not valid JSON: " + e.what());
            return;
        }
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
            problem(f.string() + ": a build list is {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
            return;
        }
        std::set<std::string> names;
        for (size_t i = 0; i < j["scenes"].size(); ++i) {
            const json& e = j["scenes"][i];
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") || !e["file"].is_string()) {
                problem(f.string() + ": scene " + std::to_string(i) + " needs a \"name\" and a \"file\"");
                continue;
            }
            const std::string name = e["name"].get<std::string>();
            if (!names.insert(name).second) problem(f.string() + ": scene " + std::to_string(i) + ": a second scene named '" + name + "'");
            const fs::path scene = f.parent_path() / e["file"].get<std::string>();
            if (!fs::exists(scene)) {
                problem(f.string() + ": scene " + std::to_string(i) + " ('" + name + "'): no file " + scene.string());
                continue;
            }
            checkScene(scene);
        }
    }

    void checkPath(const fs::path& p) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> files;
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
            std::sort(files.begin(), files.end());
            // Build lists first, so their scenes are checked (and played) once, in build order.
            std::vector<fs::path> scenes;
            for (auto& f : files) {
                if (isBuildList(f))
                    checkBuildList(f);
                else
                    scenes.push_back(f);
            }
            for (auto& f : scenes) checkScene(f);
        } else if (!fs::exists(p, ec)) {
            problem(p.string() + ": no such file or directory");
        } else if (isBuildList(p)) {
            checkBuildList(p);
        } else {
            checkScene(p);
        }
    }
};

}  // namespace

void addCheckCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("check", "validate scene files and build lists");
    auto paths = std::make_shared<std::vector<std::string>>();
    auto checker = std::make_shared<Checker>();
    cmd->add_option("paths", *paths, "scene files, build lists or folders")->required();
    cmd->add_option("--frames", checker->frames, "also play each scene for N frames and list failure-model stops");
    cmd->add_flag("--strict", checker->strict, "count stops as problems");
    cmd->callback([paths, checker] {
        for (auto& p : *paths) checker->checkPath(p);
        std::cout << checker->problems << (checker->problems == 1 ? " problem" : " problems");
        if (checker->warnings) std::cout << ", " << checker->warnings << (checker->warnings == 1 ? " warning" : " warnings");
        std::cout << '\n';
        if (checker->problems > 0) throw CLI::RuntimeError(1);
    });
}

}  // namespace tri::app
