#pragma once
// A template (prefab): an object description from a scene file that scripts
// spawn copies of with Engine::spawn.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tri {

struct TemplateData {
    std::string name;
    std::string sourceFile;  // for diagnostics
    nlohmann::json object;   // the object description, as in the scene file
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
