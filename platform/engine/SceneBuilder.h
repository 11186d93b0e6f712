#pragma once
// Builds scene objects from scene-file JSON (see docs/scene-format.md).
// Everything is built off-scene first; any error throws LoadError naming the
// file, the object path, the component and the field, and nothing is attached.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class Engine;

// A parsed scene file.
struct SceneDoc {
    std::string name;
    std::string file;
    json objects = json::array();
    size_t objectCount = 0;  // every object of `objects`, children included
    std::map<std::string, std::shared_ptr<const TemplateData>, std::less<>> templates;
    std::vector<std::filesystem::path> prefabFiles;  // canonical, each once
};

// Checks the top level of a scene document, replaces its prefab instances by
// the prefabs' objects (reading the prefab files, which may not leave
// `contentRoot`; empty: the scene file's folder) and collects its templates,
// those the prefabs bring included.
std::shared_ptr<SceneDoc> parseSceneDoc(json doc, std::string file, std::string defaultName,
                                        const std::filesystem::path& contentRoot = {});

// A prefab instance inside a batch being built: its root's path in the batch,
// the names the prefab's own paths start with, and its file for errors.
struct PrefabInstance {
    std::string path;
    std::vector<std::string> roots;
    std::string file;
};

// A template read and checked once (SceneBuilder::spawnPlan): its objects in
// build order (depth first, file order) with what each entry sets, their
// components and the designer fields each component's entry gives, in the
// order a build sets them. The values stay JSON in the template: they are
// read at each spawn through the fields' codecs, so references resolve
// against the scene as it is then, exactly as a build from the JSON does.
struct SpawnPlan {
    static constexpr uint32_t kNone = ~0u;
    struct Field {
        const FieldInfo* info;  // null: the type has no such field (said at spawn, in build order)
        const std::string* key;
        const json* value;
    };
    struct Comp {
        const TypeInfo* type;
        int8_t enabled;  // -1: as the type makes it
        uint32_t firstField, fieldCount;
    };
    // What an object entry sets besides its name, children and components;
    // the builder reads scene files' entries into the same form.
    struct Keys {
        const std::string* tag = nullptr;  // null: untagged
        int layer = -1;                    // -1: not given
        int8_t active = -1;
        bool hasPosition = false, hasRotation = false, hasScale = false;
        glm::vec3 position{0}, scale{1};
        glm::quat rotation{1, 0, 0, 0};
    };
    struct Object {
        std::string name, path;
        uint32_t parent = kNone;    // index into objects
        uint32_t instance = kNone;  // index into instances: the innermost one it is part of
        Keys keys;                  // the tag interned
        uint32_t firstComp = 0, compCount = 0;
    };
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Object> objects;
    std::vector<Comp> comps;
    std::vector<Field> fields;
    std::vector<PrefabInstance> instances;
    // Path from the template's root -> object index, first in build order.
    std::unordered_map<std::string, uint32_t, PathHash, std::equal_to<>> byPath;
};

class SceneBuilder final : public FieldContext {
public:
    // The objects of a spawn of `t`, built off-scene from its plan (compiled
    // at the first spawn): the same objects, components, flags, poses and
    // field values as build(t.object) with the engine's scene document.
    // Throws LoadError as that build would.
    static std::vector<std::unique_ptr<GameObject>> spawn(Engine& engine, const std::shared_ptr<const SceneDoc>& doc,
                                                          const TemplateData& t);
    // The plan of `t`, compiled once; throws LoadError when it does not build.
    static const SpawnPlan& spawnPlan(const TemplateData& t);

    // doc may be null (a spawn from a template of an unloaded scene).
    SceneBuilder(Engine& engine, std::shared_ptr<const SceneDoc> doc, std::string file, bool resolveInScene);

    // Builds the objects of a JSON array (or one object) with fields filled.
    // Returns every built object; roots are those without a parent.
    std::vector<std::unique_ptr<GameObject>> build(const json& objects);

    // The same build in steps, for loads spread over frames: begin, then step
    // until it returns true, then take. `objects` must outlive the steps.
    using Clock = std::chrono::steady_clock;
    void begin(const json& objects, size_t objectCount);
    bool step(Clock::time_point deadline);  // true when done; throws LoadError
    float progress() const;                 // 0..1: objects built, then fields set
    std::vector<std::unique_ptr<GameObject>> take() { return std::move(built_); }

    GameObject* resolveObject(std::string_view path) override;
    Template resolveTemplate(std::string_view name) override;

private:
    using Instance = PrefabInstance;
    class SpawnContext;
    static std::shared_ptr<const SpawnPlan> compile(const TemplateData& t);
    static void applyKeys(GameObject& o, const SpawnPlan::Keys& k);
    struct Work {
        const json* j;
        GameObject* parent;
        const std::string* parentPath;  // in paths_; null for a root of the batch
        const Instance* instance;       // the innermost instance the object is part of
    };
    // Builds one object (no children) and queues its children.
    GameObject* buildObject(const Work& w);
    void setFields(size_t pendingIndex);
    std::string where(const std::string& objPath, const Instance* in = nullptr, const std::string& comp = {}, const std::string& field = {}) const;
    // A path written inside the current instance, as a path of this batch; empty if it is not one.
    std::string withinInstance(std::string_view path) const;

    struct PendingFields {
        Component* component;
        const json* desc;
        const std::string* objectPath;  // in paths_
        const Instance* instance;
    };
    std::vector<std::unique_ptr<Instance>> instances_;
    const Instance* current_ = nullptr;  // of the fields being set
    Engine& engine_;
    std::shared_ptr<const SceneDoc> doc_;
    std::string file_;
    bool resolveInScene_;
    std::vector<std::unique_ptr<GameObject>> built_;
    std::vector<PendingFields> pending_;
    std::vector<Work> work_;   // objects still to build, next at the back
    size_t fieldsDone_ = 0;    // of pending_
    size_t objectsBuilt_ = 0, objectCount_ = 0;
    // Every built object's path from the root of this batch, each made once
    // (a deque: the strings stay where they are as it grows).
    std::deque<std::string> paths_;
    // Path -> object, first in scene order; built once as the objects are
    // made, so each reference is one look-up.
    std::unordered_map<std::string_view, GameObject*> byPath_;
};

// Reads and parses a scene file; throws LoadError naming the file.
std::shared_ptr<SceneDoc> readSceneFile(const std::filesystem::path& file, std::string defaultName,
                                        const std::filesystem::path& contentRoot = {});

}  // namespace tri
