// `triform check FILE_OR_DIR...`: validates build lists and scene files, one line
// per problem; exits non-zero when there is any. With --frames N each scene is
// also played headless for N frames and every failure-model stop is listed
// (a designer reference left empty, a list too short), as a warning unless --strict.
// With --unused-scripts every registered script that no scene of a checked build
// list holds is named, so a script the game never uses is seen (a problem under
// --strict, else a warning).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/Limits.h"
#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/engine/TypeInfo.h"
#include "platform/io/FileRead.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

struct Checker {
    int problems = 0;
    int warnings = 0;
    int filesRead = 0;
    long long frames = 0;
    bool strict = false;
    std::set<fs::path> seen;
    std::set<fs::path> prefabs;  // instanced by a scene checked so far (canonical)
    bool unusedScripts = false;
    std::map<fs::path, std::set<std::string>> typesOfScene;  // canonical scene -> component types, prefabs expanded
    std::set<fs::path> listScenes;                           // canonical scenes named by a build list
    std::vector<std::string> listsChecked;

    // Every component type of a scene's objects, their children and its templates.
    static void collectTypes(const json& objects, std::set<std::string>& out) {
        const auto one = [&out](const json& o, const auto& self) -> void {
            if (!o.is_object()) return;
            if (auto c = o.find("components"); c != o.end() && c->is_array())
                for (const json& comp : *c)
                    if (comp.is_object() && comp.contains("type") && comp["type"].is_string()) out.insert(comp["type"].get<std::string>());
            if (auto k = o.find("children"); k != o.end() && k->is_array())
                for (const json& child : *k) self(child, self);
        };
        if (objects.is_array())
            for (const json& o : objects) one(o, one);
        else
            one(objects, one);
    }

    void problem(const std::string& line) {
        ++problems;
        std::cout << line << '\n';
    }

    // Reads and parses one JSON file; a problem (and false) when it cannot.
    bool readJson(const fs::path& f, std::size_t limit, json& out) {
        std::string text, error;
        if (!readRegularFile(f, limit, text, error) || !parseJsonText(text, f.string(), out, error)) {
            problem(error);
            return false;
        }
        // The parser keeps the last of a key given twice; a designer means one.
        for (const std::string& d : duplicateJsonKeys(text)) problem(f.string() + ": " + d);
        ++filesRead;
        return true;
    }

    static bool looksLikeBuildList(const fs::path& f, const json& j) {
        return f.filename() == "build.json" || (j.is_object() && j.contains("scenes"));
    }

    static fs::path canonical(const fs::path& f) {
        std::error_code ec;
        fs::path key = fs::weakly_canonical(f, ec);
        return ec ? f : key;
    }

    // Each file once, however it is reached (a folder, a build list, a link).
    bool firstVisit(const fs::path& f) { return seen.insert(canonical(f)).second; }

    // Scenes of a folder already read while looking for its build lists.
    std::map<fs::path, json> preRead;
    json takePreRead(const fs::path& f) {
        auto it = preRead.find(canonical(f));
        json j = std::move(it->second);
        preRead.erase(it);
        return j;
    }

    // Builds the scene off-stage: nothing is attached, no hook runs.
    void checkScene(const fs::path& f) {
        if (!firstVisit(f)) return;
        if (preRead.count(canonical(f))) return checkSceneJson(f, takePreRead(f));
        json j;
        if (!readJson(f, fileLimits::kScene, j)) return;
        checkSceneJson(f, std::move(j));
    }

    // The folder prefab paths must stay in: the build list's that named the
    // scene; for a scene (or a prefab file) given alone, the nearest folder
    // above it holding a build list, else its own folder.
    fs::path listRoot;
    static fs::path buildListAbove(const fs::path& f) {
        std::error_code ec;
        for (fs::path d = fs::absolute(f, ec).parent_path(); !d.empty(); d = d.parent_path()) {
            if (fs::is_regular_file(d / "build.json", ec)) return d / "build.json";
            if (d == d.parent_path()) break;
        }
        return {};
    }
    fs::path contentRootOf(const fs::path& f) const {
        if (!listRoot.empty()) return listRoot;
        const fs::path list = buildListAbove(f);
        return list.empty() ? f.parent_path() : list.parent_path();
    }

    // Prefab instances are expanded as the loader does, so a bad prefab path,
    // a cycle of prefabs or an override of something missing is a problem of
    // the scene that instances it; each prefab file is also checked alone.
    void checkSceneJson(const fs::path& f, json j) {
        Engine engine;
        try {
            auto doc = parseSceneDoc(std::move(j), f.string(), f.stem().string(), contentRootOf(f));
            prefabs.insert(doc->prefabFiles.begin(), doc->prefabFiles.end());
            std::set<std::string>& types = typesOfScene[canonical(f)];
            collectTypes(doc->objects, types);
            for (auto& [name, t] : doc->templates) collectTypes(t->object, types);
            SceneBuilder b(engine, doc, f.string(), false);
            try {
                auto built = b.build(doc->objects);
            } catch (const LoadError& e) {
                // A prefab alone may name scene objects outside it: those were
                // checked where a scene instances it.
                if (!prefabs.count(canonical(f)) || std::string(e.what()).find("no object at path") == std::string::npos) throw;
            }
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
        } catch (const std::exception& e) {
            problem(e.what());
            return;
        }
        if (frames > 0) play(f, contentRootOf(f));
    }

    void play(const fs::path& f, const fs::path& contentRoot) {
        Globals::instance().resetAll();
        Audio::reset();
        LogCapture quiet;  // the scene's own log lines are not problems
        std::error_code ec;
        const fs::path list = contentRoot / "build.json";
        Engine engine({{}, fs::is_regular_file(list, ec) ? list : fs::path()});
        if (prefabs.count(canonical(f))) return;  // played where it is instanced
        if (!engine.loadSceneFile(f)) return;
        engine.runFrames(static_cast<int>(frames));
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

    void checkBuildList(const fs::path& f, const json& j) {
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
            problem(f.string() + ": a build list is {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
            return;
        }
        listsChecked.push_back(f.string());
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
            std::error_code ec;
            if (!fs::exists(scene, ec)) {
                problem(f.string() + ": scene " + std::to_string(i) + " ('" + name + "'): no file " + scene.string());
                continue;
            }
            listRoot = fs::absolute(f).parent_path();
            listScenes.insert(canonical(scene));
            checkScene(scene);
            listRoot.clear();
        }
    }

    // A file given by name or found in a folder: a build list or a scene.
    void checkFile(const fs::path& f) {
        if (!firstVisit(f)) return;
        json j;
        if (!readJson(f, fileLimits::kScene, j)) return;
        if (looksLikeBuildList(f, j))
            checkBuildList(f, j);
        else
            checkSceneJson(f, std::move(j));
    }

    // Every *.json below a folder, in name order. An entry that cannot be read
    // (no permission, a link loop) is a problem and the walk goes on.
    std::vector<fs::path> jsonFilesIn(const fs::path& dir) {
        std::vector<fs::path> files;
        std::error_code ec;
        fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        if (ec) {
            problem(dir.string() + ": cannot read the folder: " + ec.message());
            return files;
        }
        for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) {
                problem(dir.string() + ": cannot read the folder further: " + ec.message());
                break;
            }
            std::error_code fileEc;
            const bool regular = it->is_regular_file(fileEc);
            if (fileEc) {
                if (it->path().extension() == ".json") problem(it->path().string() + ": cannot read: " + fileEc.message());
                continue;
            }
            if (regular && it->path().extension() == ".json") files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The registered scripts that no scene of a checked build list holds. A
    // scene checked before its list named it counts too: its types were kept.
    void reportUnusedScripts() {
        if (listsChecked.empty()) {
            problem("--unused-scripts: no build list checked; name a content folder or a build list");
            return;
        }
        std::set<std::string> used;
        for (const fs::path& scene : listScenes)
            if (auto it = typesOfScene.find(scene); it != typesOfScene.end()) used.insert(it->second.begin(), it->second.end());
        std::vector<std::string> unused;
        int scripts = 0;
        for (const TypeInfo* t : TypeRegistry::instance().all()) {
            if (!t->isScript) continue;
            ++scripts;
            if (!used.count(t->name)) unused.push_back(t->name);
        }
        std::sort(unused.begin(), unused.end());
        std::string lists;
        for (const std::string& l : listsChecked) lists += (lists.empty() ? "" : ", ") + l;
        for (const std::string& name : unused) {
            const std::string line = "script '" + name + "': no scene of " + lists + " uses it";
            if (strict) {
                problem(line);
            } else {
                ++warnings;
                std::cout << "warning: " << line << '\n';
            }
        }
        std::cout << unused.size() << " of " << scripts << " scripts used by no scene of " << lists << '\n';
    }

    void checkPath(const fs::path& p) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            const int before = problems;
            const std::vector<fs::path> files = jsonFilesIn(p);
            if (files.empty()) {
                if (problems == before) problem(p.string() + ": no scene files or build lists (*.json) in this folder");
                return;
            }
            // Build lists first, so their scenes are checked (and played) once, in build order.
            std::vector<std::pair<fs::path, json>> lists;
            for (auto& f : files) {
                json j;
                if (!readJson(f, fileLimits::kScene, j)) continue;
                if (looksLikeBuildList(f, j))
                    lists.emplace_back(f, std::move(j));
                else
                    preRead[canonical(f)] = std::move(j);
            }
            for (auto& [f, j] : lists)
                if (firstVisit(f)) checkBuildList(f, j);
            for (auto& f : files)
                if (preRead.count(canonical(f)) && firstVisit(f)) checkSceneJson(f, takePreRead(f));
            preRead.clear();
        } else if (!fs::exists(p, ec)) {
            problem(p.string() + ": no such file or directory");
        } else {
            checkFile(p);
        }
    }
};

}  // namespace

void addCheckCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("check", "validate scene files and build lists");
    auto paths = std::make_shared<std::vector<std::string>>();
    auto checker = std::make_shared<Checker>();
    cmd->add_option("paths", *paths, "scene files, build lists or folders")->required();
    cmd->add_option("--frames", checker->frames, "also play each scene for N frames (at most " + std::to_string(kMaxFrames) + ") and list failure-model stops")
        ->check(CLI::Range(0LL, kMaxFrames));
    cmd->add_flag("--strict", checker->strict, "count stops (and unused scripts) as problems");
    cmd->add_flag("--unused-scripts", checker->unusedScripts, "name every script that no scene of a checked build list uses");
    cmd->callback([paths, checker] {
        for (auto& p : *paths) checker->checkPath(p);
        if (checker->unusedScripts) checker->reportUnusedScripts();
        if (checker->filesRead == 0 && checker->problems == 0) checker->problem("no scene file or build list found");
        std::cout << "read " << checker->filesRead << (checker->filesRead == 1 ? " file: " : " files: ") << checker->problems
                  << (checker->problems == 1 ? " problem" : " problems");
        if (checker->warnings) std::cout << ", " << checker->warnings << (checker->warnings == 1 ? " warning" : " warnings");
        std::cout << '\n';
        if (checker->problems > 0) throw CLI::RuntimeError(1);
    });
}

}  // namespace tri::app
