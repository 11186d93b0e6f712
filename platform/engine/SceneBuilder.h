#pragma once
// Builds scene objects from scene-file JSON (see docs/scene-format.md).
// Everything is built off-scene first; any error throws LoadError naming the
// file, the object path, the component and the field, and nothing is attached.
#include <map>
#include <memory>
#include <string>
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
    std::map<std::string, std::shared_ptr<const TemplateData>, std::less<>> templates;
};

// Checks the top level of a scene document and collects its templates.
std::shared_ptr<SceneDoc> parseSceneDoc(json doc, std::string file, std::string defaultName);

class SceneBuilder final : public FieldContext {
public:
    // doc may be null (a spawn from a template of an unloaded scene).
    SceneBuilder(Engine& engine, std::shared_ptr<const SceneDoc> doc, std::string file, bool resolveInScene);

    // Builds the objects of a JSON array (or one object) with fields filled.
    // Returns every built object; roots are those without a parent.
    std::vector<std::unique_ptr<GameObject>> build(const json& objects);

    GameObject* resolveObject(std::string_view path) override;
    Template resolveTemplate(std::string_view name) override;

private:
    GameObject* buildObject(const json& j, GameObject* parent, const std::string& parentPath);
    std::string where(const std::string& objPath, const std::string& comp = {}, const std::string& field = {}) const;

    struct PendingFields {
        Component* component;
        const json* desc;
        std::string objectPath;
    };
    Engine& engine_;
    std::shared_ptr<const SceneDoc> doc_;
    std::string file_;
    bool resolveInScene_;
    std::vector<std::unique_ptr<GameObject>> built_;
    std::vector<GameObject*> roots_;
    std::vector<PendingFields> pending_;
};

// Reads and parses a scene file; throws LoadError naming the file.
std::shared_ptr<SceneDoc> readSceneFile(const std::filesystem::path& file, std::string defaultName);

}  // namespace tri
