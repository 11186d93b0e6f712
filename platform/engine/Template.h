#pragma once
// A template (prefab): an object description from a scene file that scripts
// spawn copies of with Engine::spawn.
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace tri {

struct SpawnPlan;  // SceneBuilder.h

struct TemplateData {
    std::string name;
    std::string sourceFile;  // for diagnostics
    nlohmann::json object;   // the object description, as in the scene file

    // The description read and checked once, at the first spawn, so later
    // spawns make objects without walking the JSON (SceneBuilder::spawnPlan).
    // A description that does not build leaves it unset and every spawn says
    // why; the flag keeps the first compile safe should two engines on two
    // threads share one description.
    mutable std::once_flag planned;
    mutable std::shared_ptr<const SpawnPlan> plan;
};

class Template {
public:
    Template() = default;
    explicit Template(std::shared_ptr<const TemplateData> d) : data_(std::move(d)) {}
    bool valid() const { return static_cast<bool>(data_); }
    explicit operator bool() const { return valid(); }
    const TemplateData* data() const { return data_.get(); }
    const std::string& name() const;
    const char* label() const { return label_; }
    void setLabel(const char* l) { label_ = l; }

private:
    std::shared_ptr<const TemplateData> data_;
    const char* label_ = nullptr;
};

}  // namespace tri
