// The build list: the scenes by build index and name.
#include "platform/engine/Engine.h"

#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"

namespace tri {

// ---- scenes --------------------------------------------------------------------------------

void Engine::setBuildList(std::vector<BuildEntry> list, std::filesystem::path baseDir) {
    // A scene's build index is its position in this vector, so a new list may renumber scenes.
    build_ = std::move(list);
    buildBase_ = std::move(baseDir);
}

// Collects the entries in a local vector and installs them only after all have passed; a false
// return leaves the previous list in place.
bool Engine::loadBuildList(const std::filesystem::path& file) {
    json doc;
    if (std::string error; !readJsonFile(file, fileLimits::kBuildList, doc, error)) {
        diagnostic(error);
        return false;
    }
    // Tested left to right, so "scenes" is looked up only once it is known to exist.
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        diagnostic(file.string() + ": a build list is {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
        return false;
    }
    std::vector<BuildEntry> list;
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const json& e = doc["scenes"][i];
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") || !e["file"].is_string()) {
            diagnostic(file.string() + ": scene " + std::to_string(i) + " needs a \"name\" and a \"file\"");
            return false;
        }
        list.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
    }
    // Relative scene files are found from the list's own folder: for "content/build.json" the base
    // is "content".
    setBuildList(std::move(list), file.parent_path());
    return true;
}

bool Engine::checkBuildIndex(int buildIndex) const {
    // With three scenes, 0 to 2 pass, while -1 and 3 are reported and refused.
    if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < build_.size()) return true;
    diagnostic("no scene with build index " + std::to_string(buildIndex) + " in the build list; the current scene stays");
    return false;
}

// Exact match from the front, so of two scenes with the same name the lower index wins; -1 means
// none.
int Engine::buildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace tri
