#include "platform/engine/SceneBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Prefab.h"
#include "platform/io/FileRead.h"

namespace tri {

namespace {
const json* findObjectJson(const json& objects, std::string_view path) {
    const json* list = &objects;
    const json* found = nullptr;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        found = nullptr;
        if (!list->is_array()) return nullptr;
        for (const json& o : *list)
            if (o.is_object() && o.contains("name") && o["name"].is_string() && o["name"].get<std::string>() == part) {
                found = &o;
                break;
            }
        if (!found) return nullptr;
        static const json empty = json::array();
        list = found->contains("children") ? &(*found)["children"] : &empty;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return found;
}

// Objects and their children, for load progress; malformed entries count as
// one and are reported by the build.
size_t countObjects(const json& objects) {
    size_t n = 0;
    std::vector<const json*> stack{&objects};
    while (!stack.empty()) {
        const json* list = stack.back();
        stack.pop_back();
        if (!list->is_array()) continue;
        for (const json& o : *list) {
            ++n;
            if (o.is_object())
                if (auto it = o.find("children"); it != o.end()) stack.push_back(&*it);
        }
    }
    return n;
}

glm::vec3 readVec3(const json& j, const char* what) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw LoadError(std::string(what) + ": expected [x, y, z]");
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        if (!toFloat(j[static_cast<size_t>(i)], v[i])) throw LoadError(std::string(what) + ": expected numbers within float range");
    }
    return v;
}
}  // namespace

std::shared_ptr<SceneDoc> parseSceneDoc(json doc, std::string file, std::string defaultName, const std::filesystem::path& contentRoot) {
    auto d = std::make_shared<SceneDoc>();
    d->file = file;
    d->name = std::move(defaultName);
    if (!doc.is_object()) throw LoadError(file + ": a scene file is a JSON object with \"objects\"");
    for (auto& [k, v] : doc.items())
        if (k != "name" && k != "objects" && k != "templates" && k != "comment")
            throw LoadError(file + ": unknown top-level key '" + k + "'");
    if (doc.contains("name")) {
        if (!doc["name"].is_string()) throw LoadError(file + ": \"name\" must be a string");
        d->name = doc["name"].get<std::string>();
    }
    PrefabExpander prefabs(contentRoot.empty() ? std::filesystem::path(file).parent_path() : contentRoot);
    if (doc.contains("objects")) {
        if (!doc["objects"].is_array()) throw LoadError(file + ": \"objects\" must be a list");
        prefabs.expandObjects(doc["objects"], file);
        d->objects = std::move(doc["objects"]);
        d->objectCount = countObjects(d->objects);
    }
    if (doc.contains("templates")) {
        if (!doc["templates"].is_array()) throw LoadError(file + ": \"templates\" must be a list");
        prefabs.expandObjects(doc["templates"], file);
        for (auto& t : doc["templates"]) {
            if (!t.is_object() || !t.contains("name") || !t["name"].is_string())
                throw LoadError(file + ": every template needs a \"name\"");
            auto td = std::make_shared<TemplateData>();
            td->name = t["name"].get<std::string>();
            td->sourceFile = file;
            td->object = t;
            if (!d->templates.emplace(td->name, td).second) throw LoadError(file + ": two templates named '" + td->name + "'");
        }
    }
    d->prefabFiles = prefabs.files();
    for (const auto& [name, t] : prefabs.templates()) {
        auto td = std::make_shared<TemplateData>();
        td->name = name;
        td->sourceFile = t.first;
        td->object = t.second;
        if (!d->templates.emplace(name, td).second) throw LoadError(t.first + ": template '" + name + "' is also defined in " + file);
    }
    return d;
}

std::shared_ptr<SceneDoc> readSceneFile(const std::filesystem::path& file, std::string defaultName, const std::filesystem::path& contentRoot) {
    json doc;
    if (std::string error; !readJsonFile(file, fileLimits::kScene, doc, error)) throw LoadError(error);
    return parseSceneDoc(std::move(doc), file.string(), std::move(defaultName), contentRoot);
}

SceneBuilder::SceneBuilder(Engine& engine, std::shared_ptr<const SceneDoc> doc, std::string file, bool resolveInScene)
    : engine_(engine), doc_(std::move(doc)), file_(std::move(file)), resolveInScene_(resolveInScene) {}

std::string SceneBuilder::where(const std::string& objPath, const Instance* in, const std::string& comp, const std::string& field) const {
    std::string s = file_ + ": object '" + objPath + "'";
    if (in) s += " (of prefab '" + in->file + "')";
    if (!comp.empty()) s += ", component '" + comp + "'";
    if (!field.empty()) s += ", field '" + field + "'";
    return s;
}

std::vector<std::unique_ptr<GameObject>> SceneBuilder::build(const json& objects) {
    begin(objects, 0);
    step(Clock::time_point::max());
    return take();
}

void SceneBuilder::begin(const json& objects, size_t objectCount) {
    objectCount_ = objectCount;
    if (objects.is_array()) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) work_.push_back({&*it, nullptr, "", nullptr});
    } else {
        work_.push_back({&objects, nullptr, "", nullptr});
    }
}

float SceneBuilder::progress() const {
    const float objects = objectCount_ ? std::min(1.0f, static_cast<float>(objectsBuilt_) / static_cast<float>(objectCount_))
                                       : (work_.empty() ? 1.0f : 0.0f);
    const float fields = work_.empty() ? (pending_.empty() ? 1.0f : static_cast<float>(fieldsDone_) / static_cast<float>(pending_.size())) : 0.0f;
    return 0.5f * objects + 0.5f * fields;
}

bool SceneBuilder::step(Clock::time_point deadline) {
    // The clock is read every few items: reading it costs more than most objects.
    constexpr int kItemsPerClockRead = 16;
    int sinceRead = 0;
    auto due = [&] {
        if (++sinceRead < kItemsPerClockRead) return false;
        sinceRead = 0;
        return Clock::now() >= deadline;
    };
    // First every object, depth first in file order (scene order)...
    while (!work_.empty()) {
        Work w = std::move(work_.back());
        work_.pop_back();
        buildObject(w);
        ++objectsBuilt_;
        if (due()) return false;
    }
    // ...then fields, now that every object of the batch exists.
    while (fieldsDone_ < pending_.size()) {
        setFields(fieldsDone_++);
        if (due()) return fieldsDone_ == pending_.size();
    }
    return true;
}

void SceneBuilder::setFields(size_t i) {
    PendingFields& p = pending_[i];
    Component& c = *p.component;
    current_ = p.instance;
    for (auto& [key, value] : p.desc->items()) {
        if (key == "type" || key == "enabled" || key == "comment") continue;
        const FieldInfo* f = c.type().field(key);
        if (!f) throw LoadError(where(p.objectPath, p.instance, c.typeName(), key) + ": no such field");
        try {
            f->set(c, value, *this);
        } catch (const LoadError& e) {
            throw LoadError(where(p.objectPath, p.instance, c.typeName(), key) + ": " + e.what());
        } catch (const std::exception& e) {
            throw LoadError(where(p.objectPath, p.instance, c.typeName(), key) + ": " + e.what());
        }
    }
    current_ = nullptr;
}

GameObject* SceneBuilder::buildObject(const Work& w) {
    const json& j = *w.j;
    GameObject* parent = w.parent;
    const std::string& parentPath = w.parentPath;
    if (!j.is_object()) throw LoadError(file_ + ": under '" + parentPath + "': an object must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string())
        throw LoadError(file_ + ": under '" + (parentPath.empty() ? std::string("<root>") : parentPath) + "': an object needs a \"name\" string");
    const std::string name = j["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    auto obj = std::make_unique<GameObject>(engine_, name);
    GameObject* o = obj.get();
    built_.push_back(std::move(obj));
    byPath_.try_emplace(path, o);
    if (parent) {
        o->linkParent(parent);
        parent->children_.push_back(o);
    }
    const Instance* instance = w.instance;
    if (auto m = j.find(kPrefabMarker); m != j.end()) {
        // An instance root (see Prefab.h): what is written inside it refers to
        // its own objects by the prefab's root names.
        auto in = std::make_unique<Instance>();
        in->path = path;
        if (!m->is_object() || !m->contains("file") || !(*m)["file"].is_string() || !m->contains("roots") || !(*m)["roots"].is_array())
            throw LoadError(where(path) + ": unknown key '" + kPrefabMarker + "'");
        in->file = (*m)["file"].get<std::string>();
        for (const json& r : (*m)["roots"])
            if (r.is_string()) in->roots.push_back(r.get<std::string>());
        instance = in.get();
        instances_.push_back(std::move(in));
    }
    try {
        for (auto& [k, v] : j.items()) {
            if (k == "name" || k == "children" || k == "components" || k == "comment" || k == kPrefabMarker) continue;
            if (k == "tag") {
                if (!v.is_string()) throw LoadError("\"tag\" must be a string");
                o->setTag(v.get_ref<const std::string&>());
            } else if (k == "layer") {
                o->layer_ = layerFromJson(v);
                if (o->layer_ < 0) throw LoadError("\"layer\" must be 0..31 or a layer name");
            } else if (k == "active") {
                if (!v.is_boolean()) throw LoadError("\"active\" must be true or false");
                o->activeSelf_ = v.get<bool>();
            } else if (k == "position") {
                o->transform_.setLocalPosition(readVec3(v, "position"));
            } else if (k == "rotation") {
                o->transform_.setLocalRotation(quatFromEuler(readVec3(v, "rotation")));
            } else if (k == "scale") {
                o->transform_.setLocalScale(readVec3(v, "scale"));
            } else {
                throw LoadError("unknown key '" + k + "'");
            }
        }
    } catch (const LoadError& e) {
        throw LoadError(where(path, instance) + ": " + e.what());
    }
    if (j.contains("components")) {
        if (!j["components"].is_array()) throw LoadError(where(path, instance) + ": \"components\" must be a list");
        for (const json& cd : j["components"]) {
            if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string())
                throw LoadError(where(path, instance) + ": every component needs a \"type\" string");
            const std::string type = cd["type"].get<std::string>();
            const TypeInfo* t = TypeRegistry::instance().find(type);
            if (!t) throw LoadError(where(path, instance, type) + ": no component or script of that type");
            Component& c = o->addComponent(*t);  // off-scene: no hooks yet
            if (cd.contains("enabled")) {
                if (!cd["enabled"].is_boolean()) throw LoadError(where(path, instance, type, "enabled") + ": expected true or false");
                c.enabled_ = cd["enabled"].get<bool>();
            }
            pending_.push_back({&c, &cd, path, instance});
        }
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) throw LoadError(where(path, instance) + ": \"children\" must be a list");
        // The build itself keeps no stack, but the object tree's own walks
        // (activation, destruction, transforms) recurse: bound the depth.
        int depth = 0;
        for (const GameObject* p = o; p; p = p->parent_) ++depth;
        if (depth >= fileLimits::kSceneNesting && !j["children"].empty())
            throw LoadError(where(path, instance) + ": objects nested deeper than " + std::to_string(fileLimits::kSceneNesting) + " levels");
        const json& kids = j["children"];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) work_.push_back({&*it, o, path, instance});
    }
    return o;
}

GameObject* SceneBuilder::resolveObject(std::string_view path) {
    // Inside a prefab instance, its own objects first; then within what is
    // being built (a template copy refers to its own parts by paths that start
    // with its own name), then the loaded scene.
    if (current_) {
        const std::string mine = withinInstance(path);
        if (!mine.empty())
            if (auto it = byPath_.find(mine); it != byPath_.end()) return it->second;
    }
    if (auto it = byPath_.find(std::string(path)); it != byPath_.end()) return it->second;
    if (resolveInScene_) return engine_.findPath(path);
    return nullptr;
}

std::string SceneBuilder::withinInstance(std::string_view path) const {
    for (const std::string& root : current_->roots)
        if (path.substr(0, root.size()) == root && (path.size() == root.size() || path[root.size()] == '/'))
            return current_->path + std::string(path.substr(root.size()));
    return {};
}

Template SceneBuilder::resolveTemplate(std::string_view name) {
    if (doc_) {
        if (auto it = doc_->templates.find(name); it != doc_->templates.end()) return Template(it->second);
        if (current_) {
            const std::string mine = withinInstance(name);
            if (const json* j = mine.empty() ? nullptr : findObjectJson(doc_->objects, mine)) {
                auto td = std::make_shared<TemplateData>();
                td->name = std::string(name);
                td->sourceFile = current_->file;
                td->object = *j;
                return Template(td);
            }
        }
        if (const json* j = findObjectJson(doc_->objects, name)) {
            auto td = std::make_shared<TemplateData>();
            td->name = std::string(name);
            td->sourceFile = doc_->file;
            td->object = *j;
            return Template(td);
        }
    }
    return Template();
}

}  // namespace tri
