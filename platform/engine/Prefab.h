#pragma once
// Prefab files: a scene file's object entry {"prefab": "prefabs/hero.json", ...}
// is replaced by the prefab file's one root object and everything under it
// (see docs/scene-format.md). The expansion is plain JSON work done where the
// scene file is parsed (on the loading thread for asynchronous loads), so the
// builder sees one ordinary object tree and stays linear in the objects.
//
// Each instance root carries a marker the builder reads (kPrefabMarker): the
// prefab's file for errors and the root names its own paths start with, so a
// reference written inside the prefab resolves within its own instance first.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace tri {

// How many prefab files may instance one another in a chain (a.json holds
// b.json holds c.json ...). Real content nests two or three deep.
constexpr int kPrefabNesting = 16;

// How many objects instancing may produce in one scene file, counted per
// instance. A few prefabs that each instance the next ten times would
// otherwise grow a small file into billions of objects.
constexpr size_t kPrefabObjects = 1u << 20;

// The key of the instance-root marker. Scene files may not use it.
inline constexpr const char* kPrefabMarker = "$prefab";

// Expands the prefab instances of one scene file. Prefab files are read once
// per expander and kept by canonical path: a prefab instanced 30 times is read
// and parsed once. Throws LoadError naming the file, the object path and the
// prefab.
class PrefabExpander {
public:
    // Prefab paths may not leave `contentRoot` (the build list's folder).
    explicit PrefabExpander(const std::filesystem::path& contentRoot);

    // Replaces, in place, every instance entry of a list of objects (and of
    // their children) written in `file`. Every error is found here; the
    // entries written in `file` itself are replaced by finish().
    void expandObjects(nlohmann::json& objects, const std::filesystem::path& file);
    // Makes the instances expandObjects left: each prefab's parsed root is
    // copied into its instances but the last, which takes it (most prefabs
    // are instanced once). The lists given to expandObjects must still be
    // where they were, unchanged.
    void finish();

    // The templates the prefab files brought, name -> (file shown in errors,
    // object), handed over once the expansion is done (moved, not copied).
    std::map<std::string, std::pair<std::string, nlohmann::json>, std::less<>> takeTemplates() { return std::move(templates_); }

    // Every prefab file read, canonical.
    std::vector<std::filesystem::path> files() const;

    // The file as errors show it: relative to the content folder when inside it.
    std::string display(const std::filesystem::path& canonicalFile) const;

private:
    struct Loaded {
        nlohmann::json root;  // the prefab's one object, its own instances expanded
        std::string display;
        size_t objects = 0;  // in root, children included
        size_t uses = 0;     // instances waiting for finish()
    };
    struct Deferred {
        nlohmann::json* at;  // the instance entry, replaced by the instance
        Loaded* prefab;
        std::string where;  // for errors: the file and the object
    };
    struct Frame {
        std::filesystem::path canonical;
        std::string display;
    };
    void expandList(nlohmann::json& objects, const Frame& in);
    // Checks an instance entry and loads its prefab; `where` names the entry.
    Loaded& prepare(const nlohmann::json& entry, const std::string& parent, const Frame& in, std::string& where);
    // The instance: `root` (the prefab's, copied or taken) with the entry's marker and settings.
    nlohmann::json make(const nlohmann::json& entry, nlohmann::json root, const Loaded& p, const std::string& where) const;
    Loaded& load(const std::filesystem::path& canonical, const std::string& where);
    std::filesystem::path resolve(const std::string& prefab, const Frame& in, const std::string& where) const;

    // The content folder and the scene file made canonical at the first
    // instance: a scene without prefabs costs no file-system calls.
    void resolvePaths();

    std::filesystem::path root_;
    bool resolved_ = false;
    size_t produced_ = 0;    // objects copied out of prefabs so far
    std::unordered_map<std::string, std::unique_ptr<Loaded>> cache_;
    std::vector<Frame> chain_;  // the files being expanded, outermost first
    std::vector<Deferred> deferred_;
    std::map<std::string, std::pair<std::string, nlohmann::json>, std::less<>> templates_;
};

}  // namespace tri
