/*
 * Turns scene JSON into game objects. parseSceneDoc checks the top level, expands prefabs and
 * fills a SceneDoc. A SceneBuilder is then driven by begin, repeated step calls and take, or by
 * build in one go: buildObject makes the objects and their components first, and setFields runs
 * when all of them exist, so a field may refer to an object further down the file. For templates,
 * compile does the same walk once and records a SpawnPlan, which spawn replays for each copy. Both
 * routes share the key, component and field helpers, and so their checks and error texts.
 */
#include "platform/engine/SceneBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Prefab.h"
#include "platform/io/FileRead.h"

namespace tri {

using namespace std::string_view_literals;

namespace {
// Like a walk through nested folders: "Room/Door" finds "Room" in the top list, then "Door" among
// its children. The first match by name is taken without backtracking, and an empty path gives
// null.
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
        // Static, so `list` can point at it after this round. An object without children then
        // fails on the next path part, or is returned if the path ends with it.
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
                if (auto it = o.find("children"sv); it != o.end()) stack.push_back(&*it);
        }
    }
    return n;
}

glm::vec3 readVec3(const json& j, const char* what) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw LoadError(std::string(what) + ": expected [x, y, z]");
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        // A JSON number can be valid and still not fit a float, such as 1e300, hence the second
        // check after the type test.
        if (!toFloat(j[static_cast<size_t>(i)], v[i])) throw LoadError(std::string(what) + ": expected numbers within float range");
    }
    return v;
}
std::string whereIn(const std::string& file, const std::string& objPath, const PrefabInstance* in, const std::string& comp,
                    const std::string& field) {
    // Parts that are empty or null are left out. With all of them given, it reads: level.json:
    // object 'Hero/Hat' (of prefab 'prefabs/hero.json'), component 'Light', field 'range'.
    std::string s = file + ": object '" + objPath + "'";
    if (in) s += " (of prefab '" + in->file + "')";
    if (!comp.empty()) s += ", component '" + comp + "'";
    if (!field.empty()) s += ", field '" + field + "'";
    return s;
}

// The entry's name; throws naming where the entry is.
const std::string& entryName(const json& j, const std::string& file, const std::string& parentPath) {
    if (!j.is_object()) throw LoadError(file + ": under '" + parentPath + "': an object must be a JSON object");
    const auto it = j.find("name"sv);
    if (it == j.end() || !it->is_string())
        throw LoadError(file + ": under '" + (parentPath.empty() ? std::string("<root>") : parentPath) + "': an object needs a \"name\" string");
    // A reference into the JSON, good as long as the entry stays in place.
    return it->get_ref<const std::string&>();
}

// The loader's instance-root mark (see Prefab.h), or throws naming the object.
PrefabInstance readMarker(const json& m, std::string path, const std::string& where) {
    PrefabInstance in;
    in.path = std::move(path);
    const auto file = m.is_object() ? m.find("file"sv) : m.end();
    const auto roots = m.is_object() ? m.find("roots"sv) : m.end();
    // A marker without the shape the prefab expansion writes is reported as an unknown key, as for
    // any key a scene file may not use. The object test comes first, so `file` and `roots` are not
    // read on other kinds of value.
    if (!m.is_object() || file == m.end() || !file->is_string() || roots == m.end() || !roots->is_array())
        throw LoadError(where + ": unknown key '" + kPrefabMarker + "'");
    in.file = file->get<std::string>();
    for (const json& r : *roots)
        if (r.is_string()) in.roots.push_back(r.get<std::string>());
    return in;
}

// One pass over an entry's keys: what it sets, and where its components and
// children are. Throws a bare message (the caller names the object).
enum class EntryKey { Components, Children, Skipped, Tag, Layer, Active, Position, Rotation, Scale, Unknown };

// An object entry's key, told by its length first: every key of every object
// of a level passes here.
EntryKey entryKey(std::string_view key) {
    // A new key must go under the case of its own length or it will be reported as unknown. The
    // marker shares case 7 with "comment" because it too has seven characters; buildObject and
    // compile look it up themselves. A leftover "prefab" key counts as unknown.
    switch (key.size()) {
        case 3: return key == "tag" ? EntryKey::Tag : EntryKey::Unknown;
        case 4: return key == "name" ? EntryKey::Skipped : EntryKey::Unknown;
        case 5: return key == "layer" ? EntryKey::Layer : key == "scale" ? EntryKey::Scale : EntryKey::Unknown;
        case 6: return key == "active" ? EntryKey::Active : EntryKey::Unknown;
        case 7: return key == "comment" || key == kPrefabMarker ? EntryKey::Skipped : EntryKey::Unknown;
        case 8:
            return key == "children"   ? EntryKey::Children
                   : key == "position" ? EntryKey::Position
                   : key == "rotation" ? EntryKey::Rotation
                                       : EntryKey::Unknown;
        case 10: return key == "components" ? EntryKey::Components : EntryKey::Unknown;
        default: return EntryKey::Unknown;
    }
}

void readKeys(const json& j, SpawnPlan::Keys& k, const json*& components, const json*& children) {
    // `j` must already be known to be an object, which entryName checks. The tag, components and
    // children results are pointers into `j`, so the entry must outlive their use; the latter two
    // stay as the caller set them when the key is absent.
    for (const auto& [key, v] : j.get_ref<const json::object_t&>()) {
        switch (entryKey(key)) {
            case EntryKey::Components: components = &v; break;
            case EntryKey::Children: children = &v; break;
            case EntryKey::Skipped: break;
            case EntryKey::Tag:
                if (!v.is_string()) throw LoadError("\"tag\" must be a string");
                k.tag = &v.get_ref<const std::string&>();
                break;
            case EntryKey::Layer:
                // A negative layer means failure here, and applyKeys reads a negative layer as not
                // given.
                k.layer = layerFromJson(v);
                if (k.layer < 0) throw LoadError("\"layer\" must be 0..31 or a layer name");
                break;
            case EntryKey::Active:
                if (!v.is_boolean()) throw LoadError("\"active\" must be true or false");
                k.active = v.get<bool>() ? 1 : 0;
                break;
            case EntryKey::Position:
                k.position = readVec3(v, "position");
                k.hasPosition = true;
                break;
            case EntryKey::Rotation:
                // The file holds three Euler numbers; they are converted once here, so applyKeys
                // and each spawn use the finished quaternion.
                k.rotation = quatFromEuler(readVec3(v, "rotation"));
                k.hasRotation = true;
                break;
            case EntryKey::Scale:
                k.scale = readVec3(v, "scale");
                k.hasScale = true;
                break;
            case EntryKey::Unknown: throw LoadError("unknown key '" + key + "'");
        }
    }
}

// A component entry's type; throws naming the object and the type.
const TypeInfo& componentType(const json& cd, const std::string& file, const std::string& path, const PrefabInstance* in) {
    const auto type = cd.is_object() ? cd.find("type"sv) : cd.end();
    if (!cd.is_object() || type == cd.end() || !type->is_string())
        throw LoadError(whereIn(file, path, in, {}, {}) + ": every component needs a \"type\" string");
    const std::string& name = type->get_ref<const std::string&>();
    // The lookup by name happens once per entry; in a compiled template the result is kept, so a
    // spawn does not search the registry for component types.
    const TypeInfo* t = TypeRegistry::instance().find(name);
    if (!t) throw LoadError(whereIn(file, path, in, name, {}) + ": no component or script of that type");
    return *t;
}

// -1 when the entry does not set "enabled"; throws when it is not a bool.
int8_t componentEnabled(const json& cd, const std::string& file, const std::string& path, const PrefabInstance* in, const TypeInfo& t) {
    const auto it = cd.find("enabled"sv);
    if (it == cd.end()) return -1;
    if (!it->is_boolean()) throw LoadError(whereIn(file, path, in, t.name, "enabled") + ": expected true or false");
    return it->get<bool>() ? 1 : 0;
}

// What is wrong with an object's "children" at `depth`, or empty: the caller
// names the object only when something is, so a fit list costs no message.
std::string childrenFault(const json& kids, int depth) {
    // `depth` is that of the object owning the list, with a top-level object at 1. An object at
    // the limit itself is allowed, and so is an empty list on it, but not a child below it.
    if (!kids.is_array()) return "\"children\" must be a list";
    // The build itself keeps no stack, but the object tree's own walks
    // (activation, destruction, transforms) recurse: bound the depth.
    if (depth >= fileLimits::kSceneNesting && !kids.empty())
        return "objects nested deeper than " + std::to_string(fileLimits::kSceneNesting) + " levels";
    return {};
}

// These keys are not fields: componentType reads "type", componentEnabled reads "enabled", and
// "comment" is ignored. Without this test they would be reported as missing fields.
bool skippedComponentKey(std::string_view key) {
    switch (key.size()) {
        case 4: return key == "type";
        case 7: return key == "enabled" || key == "comment";
        default: return false;
    }
}

// A path written inside an instance, as a path of the batch; empty if it is not one.
std::string withinInstance(const PrefabInstance& in, std::string_view path) {
    // For an instance at "Room/Boss" whose prefab root is "Hero", the path "Hero/Hat" becomes
    // "Room/Boss/Hat" and "Hero" becomes "Room/Boss". "Heroic" does not match, as the root name
    // must be followed by a slash or the end. The name the instance itself was given plays no part
    // in the test.
    for (const std::string& root : in.roots)
        if (path.substr(0, root.size()) == root && (path.size() == root.size() || path[root.size()] == '/'))
            return in.path + std::string(path.substr(root.size()));
    return {};
}

// A template field's value: a template of the scene, else an object of the
// scene file (within the current instance first) to copy.
Template findTemplate(const SceneDoc* doc, std::string_view name, const PrefabInstance* current) {
    if (!doc) return Template();
    // Named templates come before objects and are shared, so their compiled plan is reused by all
    // fields that name them.
    if (auto it = doc->templates.find(name); it != doc->templates.end()) return Template(it->second);
    auto copyOf = [&](const json& j, const std::string& file) {
        auto td = std::make_shared<TemplateData>();
        td->name = std::string(name);
        td->sourceFile = file;
        // Copies the object's whole JSON into new template data on each lookup. The result does
        // not depend on the document staying loaded, and it has a compiled plan of its own.
        td->object = j;
        return Template(td);
    };
    if (current) {
        const std::string mine = withinInstance(*current, name);
        if (const json* j = mine.empty() ? nullptr : findObjectJson(doc->objects, mine)) return copyOf(*j, current->file);
    }
    if (const json* j = findObjectJson(doc->objects, name)) return copyOf(*j, doc->file);
    return Template();
}

// Sets one component's fields from its entry, naming the field in any error.
void setField(Component& c, const FieldInfo* f, const std::string& key, const json& value, FieldContext& ctx, const std::string& file,
              const std::string& path, const PrefabInstance* in) {
    // An unknown field arrives here as null, from a build as well as from a compiled plan, so both
    // report it with the same text.
    if (!f) throw LoadError(whereIn(file, path, in, c.typeName(), key) + ": no such field");
    try {
        f->set(c, value, ctx);
    } catch (const LoadError& e) {
        // The setter's message knows nothing of where the value stands, so the file, object,
        // component and field are put in front. Other standard exceptions are turned into
        // LoadError below, so callers have one type to handle.
        throw LoadError(whereIn(file, path, in, c.typeName(), key) + ": " + e.what());
    } catch (const std::exception& e) {
        throw LoadError(whereIn(file, path, in, c.typeName(), key) + ": " + e.what());
    }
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
    // `file` is more than a label for errors: relative prefab paths start from its folder, and
    // that folder also serves as the content root when none is given.
    PrefabExpander prefabs(contentRoot.empty() ? std::filesystem::path(file).parent_path() : contentRoot);
    const auto objects = doc.find("objects"sv);
    if (objects != doc.end()) {
        if (!objects->is_array()) throw LoadError(file + ": \"objects\" must be a list");
        prefabs.expandObjects(*objects, file);
    }
    const auto templates = doc.find("templates"sv);
    if (templates != doc.end()) {
        if (!templates->is_array()) throw LoadError(file + ": \"templates\" must be a list");
        prefabs.expandObjects(*templates, file);
    }
    // The expander holds pointers to the entries of both lists, so this must run after both have
    // been walked and before either is moved out of the document.
    prefabs.finish();
    if (objects != doc.end()) {
        d->objects = std::move(*objects);
        // Counted after expansion, so load progress includes the objects that prefabs brought.
        d->objectCount = countObjects(d->objects);
    }
    if (templates != doc.end()) {
        for (auto& t : *templates) {
            // Checked after finish(), because a template written as an instance may get its name
            // from the prefab.
            if (!t.is_object() || !t.contains("name") || !t["name"].is_string())
                throw LoadError(file + ": every template needs a \"name\"");
            auto td = std::make_shared<TemplateData>();
            td->name = t["name"].get<std::string>();
            td->sourceFile = file;
            // The name is taken above, before this move empties the entry.
            td->object = std::move(t);  // the document is this function's own
            if (!d->templates.emplace(td->name, td).second) throw LoadError(file + ": two templates named '" + td->name + "'");
        }
    }
    d->prefabFiles = prefabs.files();
    for (auto& [name, t] : prefabs.takeTemplates()) {
        auto td = std::make_shared<TemplateData>();
        td->name = name;
        td->sourceFile = t.first;
        td->object = std::move(t.second);
        // Clashes among prefab files were already refused while loading them, so a clash here must
        // be with a template of the scene file, and the message can name it.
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
    return whereIn(file_, objPath, in, comp, field);
}

std::vector<std::unique_ptr<GameObject>> SceneBuilder::build(const json& objects) {
    begin(objects, 0);
    // The latest possible time point serves as a deadline that is not reached, so one call does
    // all the work.
    step(Clock::time_point::max());
    return take();
}

void SceneBuilder::begin(const json& objects, size_t objectCount) {
    objectCount_ = objectCount;
    if (objects.is_array()) {
        // work_ is a stack, so a list A, B, C is pushed as C, B, A to be built in file order. The
        // entries are kept as pointers: `objects` must stay alive and unchanged until step() has
        // returned true.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) work_.push_back({&*it, nullptr, nullptr, nullptr});
    } else {
        work_.push_back({&objects, nullptr, nullptr, nullptr});
    }
}

float SceneBuilder::progress() const {
    // Objects and fields make up half each. With 50 of 200 objects built the result is 0.125; with
    // all built and 30 of 120 components' fields set it is 0.625. The fields half stays 0 while
    // objects remain, since pending_ is still growing, and the cap covers a count that was too
    // low.
    const float objects = objectCount_ ? std::min(1.0f, static_cast<float>(objectsBuilt_) / static_cast<float>(objectCount_))
                                       : (work_.empty() ? 1.0f : 0.0f);
    const float fields = work_.empty() ? (pending_.empty() ? 1.0f : static_cast<float>(fieldsDone_) / static_cast<float>(pending_.size())) : 0.0f;
    return 0.5f * objects + 0.5f * fields;
}

// Call again until it returns true. Because the clock is not read before the fourth item, even a
// call whose deadline has passed gets some work done, so a load cannot stall on short slices.
bool SceneBuilder::step(Clock::time_point deadline) {
    // The clock is read every few items: a read costs some tens of
    // nanoseconds, an object a microsecond or more, and a slice is short.
    constexpr int kItemsPerClockRead = 4;
    int sinceRead = 0;
    auto due = [&] {
        if (++sinceRead < kItemsPerClockRead) return false;
        sinceRead = 0;
        return Clock::now() >= deadline;
    };
    // First every object, depth first in file order (scene order)...
    while (!work_.empty()) {
        // Copied before the pop, as buildObject pushes the children onto the same stack.
        const Work w = work_.back();
        work_.pop_back();
        buildObject(w);
        ++objectsBuilt_;
        // False even if that was the last object, because the field phase has not been looked at
        // yet.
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
    // The field setters get this builder as their context and call back into resolveObject and
    // resolveTemplate, which use current_ to try the component's own prefab instance first.
    current_ = p.instance;
    for (auto it = p.desc->begin(); it != p.desc->end(); ++it) {
        const std::string& key = it.key();
        if (skippedComponentKey(key)) continue;
        setField(c, c.type().field(key), key, it.value(), *this, file_, *p.objectPath, p.instance);
    }
    current_ = nullptr;
}

void SceneBuilder::applyKeys(GameObject& o, const SpawnPlan::Keys& k) {
    // Keys the entry did not give are left out, so the object keeps the values it was constructed
    // with. For layer and active, a negative number stands for not given.
    if (k.tag) o.setTag(*k.tag);
    if (k.layer >= 0) o.layer_ = k.layer;
    if (k.active >= 0) o.activeSelf_ = k.active != 0;
    if (k.hasPosition) o.transform_.setLocalPosition(k.position);
    if (k.hasRotation) o.transform_.setLocalRotation(k.rotation);
    if (k.hasScale) o.transform_.setLocalScale(k.scale);
}

GameObject* SceneBuilder::buildObject(const Work& w) {
    const json& j = *w.j;
    GameObject* parent = w.parent;
    static const std::string kNoParent;
    const std::string& name = entryName(j, file_, w.parentPath ? *w.parentPath : kNoParent);
    // Children on the work stack and pending fields keep a pointer to this string, so paths_ must
    // not move its elements as it grows.
    const std::string& path = w.parentPath && !w.parentPath->empty() ? paths_.emplace_back(*w.parentPath + "/" + name) : paths_.emplace_back(name);

    auto obj = std::make_unique<GameObject>(engine_, name);
    GameObject* o = obj.get();
    built_.push_back(std::move(obj));
    // With two siblings of the same name, the first in file order keeps the path. The second is
    // built all the same but cannot be found by this path.
    byPath_.try_emplace(path, o);
    if (parent) {
        o->linkParent(parent);
        parent->children_.push_back(o);
    }
    // Inherited from the parent, so everything below an instance root resolves within that
    // instance, until a nested instance root replaces it for its own subtree.
    const Instance* instance = w.instance;
    if (auto m = j.find(std::string_view(kPrefabMarker)); m != j.end()) {
        // An instance root (see Prefab.h): what is written inside it refers to
        // its own objects by the prefab's root names.
        instances_.push_back(std::make_unique<Instance>(readMarker(*m, path, where(path))));
        instance = instances_.back().get();
    }
    SpawnPlan::Keys keys;
    const json* components = nullptr;
    const json* children = nullptr;
    try {
        readKeys(j, keys, components, children);
    } catch (const LoadError& e) {
        throw LoadError(where(path, instance) + ": " + e.what());
    }
    applyKeys(*o, keys);
    if (components) {
        if (!components->is_array()) throw LoadError(where(path, instance) + ": \"components\" must be a list");
        for (const json& cd : *components) {
            const TypeInfo& t = componentType(cd, file_, path, instance);
            Component& c = o->addComponent(t);  // off-scene: no hooks yet
            if (const int8_t on = componentEnabled(cd, file_, path, instance, t); on >= 0) c.enabled_ = on != 0;
            // The entry is only noted here. Its fields may name objects that are still waiting on
            // the work stack.
            pending_.push_back({&c, &cd, &path, instance});
        }
    }
    if (children) {
        int depth = 0;
        // Counts this object and its ancestors, so a top-level object has depth 1 and its child
        // depth 2.
        for (const GameObject* p = o; p; p = p->parent_) ++depth;
        if (std::string fault = childrenFault(*children, depth); !fault.empty()) throw LoadError(where(path, instance) + ": " + fault);
        for (auto it = children->rbegin(); it != children->rend(); ++it) work_.push_back({&*it, o, &path, instance});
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
            if (auto it = byPath_.find(std::string_view(mine)); it != byPath_.end()) return it->second;
    }
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    // The loaded scene is asked last, so a copy's own object hides one of the scene with the same
    // path. Null means that nothing matched.
    if (resolveInScene_) return engine_.findPath(path);
    return nullptr;
}

// current_ must be set. The tri:: prefix is needed because this member hides the free function of
// the same name.
std::string SceneBuilder::withinInstance(std::string_view path) const { return tri::withinInstance(*current_, path); }

Template SceneBuilder::resolveTemplate(std::string_view name) { return findTemplate(doc_.get(), name, current_); }

// ---- spawning from a compiled template ------------------------------------------------------

std::shared_ptr<const SpawnPlan> SceneBuilder::compile(const TemplateData& t) {
    // The walk of begin/step/buildObject, recording instead of making.
    auto plan = std::make_shared<SpawnPlan>();
    const std::string& file = t.sourceFile;
    // Parents and instances are held as indices, because the plan's vectors may move their
    // elements as they grow. A parent is recorded before its children are taken off the stack, so
    // its index is lower than theirs.
    struct Item {
        const json* j;
        uint32_t parent;
        uint32_t instance;
        int depth;
    };
    std::vector<Item> work;
    if (t.object.is_array()) {
        for (auto it = t.object.rbegin(); it != t.object.rend(); ++it) work.push_back({&*it, SpawnPlan::kNone, SpawnPlan::kNone, 1});
    } else {
        work.push_back({&t.object, SpawnPlan::kNone, SpawnPlan::kNone, 1});
    }
    // Components' entries, to read their fields once every object is known
    // (as a build sets fields after making every object).
    std::vector<const json*> entries;
    while (!work.empty()) {
        const Item w = work.back();
        work.pop_back();
        const std::string parentPath = w.parent == SpawnPlan::kNone ? std::string() : plan->objects[w.parent].path;
        const json& j = *w.j;
        SpawnPlan::Object o;
        o.name = entryName(j, file, parentPath);
        o.path = parentPath.empty() ? o.name : parentPath + "/" + o.name;
        o.parent = w.parent;
        o.instance = w.instance;
        // The index this object will have when it is pushed at the end of the round. Its children
        // are queued with it before that, so nothing else may be added to plan->objects in
        // between.
        const auto index = static_cast<uint32_t>(plan->objects.size());
        plan->byPath.try_emplace(o.path, index);
        if (auto m = j.find(std::string_view(kPrefabMarker)); m != j.end()) {
            plan->instances.push_back(readMarker(*m, o.path, whereIn(file, o.path, nullptr, {}, {})));
            o.instance = static_cast<uint32_t>(plan->instances.size() - 1);
        }
        const PrefabInstance* in = o.instance == SpawnPlan::kNone ? nullptr : &plan->instances[o.instance];
        const json* components = nullptr;
        const json* children = nullptr;
        try {
            readKeys(j, o.keys, components, children);
        } catch (const LoadError& e) {
            throw LoadError(whereIn(file, o.path, in, {}, {}) + ": " + e.what());
        }
        // Replaces the pointer into the JSON with one to the interned string, which spawn can
        // store in the object directly.
        if (o.keys.tag) o.keys.tag = &GameObject::internTag(*o.keys.tag);
        // An object's components lie next to each other in plan->comps: if the first object has
        // two and the second three, the second gets firstComp 2 and compCount 3.
        o.firstComp = static_cast<uint32_t>(plan->comps.size());
        if (components) {
            if (!components->is_array()) throw LoadError(whereIn(file, o.path, in, {}, {}) + ": \"components\" must be a list");
            for (const json& cd : *components) {
                const TypeInfo& type = componentType(cd, file, o.path, in);
                plan->comps.push_back({&type, componentEnabled(cd, file, o.path, in, type), 0, 0});
                // Kept in step with plan->comps: entries[i] is the JSON of comps[i], which the
                // field loop below depends on.
                entries.push_back(&cd);
            }
        }
        o.compCount = static_cast<uint32_t>(plan->comps.size()) - o.firstComp;
        if (children) {
            if (std::string fault = childrenFault(*children, w.depth); !fault.empty())
                throw LoadError(whereIn(file, o.path, in, {}, {}) + ": " + fault);
            for (auto it = children->rbegin(); it != children->rend(); ++it) work.push_back({&*it, index, o.instance, w.depth + 1});
        }
        plan->objects.push_back(std::move(o));
    }
    for (size_t i = 0; i < plan->comps.size(); ++i) {
        SpawnPlan::Comp& c = plan->comps[i];
        c.firstField = static_cast<uint32_t>(plan->fields.size());
        // The plan points at keys and values inside the template's JSON, which must therefore stay
        // unchanged while the plan is in use. An unknown field is stored as null, and values are
        // not checked yet; both are reported when a spawn sets them.
        for (auto it = entries[i]->begin(); it != entries[i]->end(); ++it)
            if (!skippedComponentKey(it.key())) plan->fields.push_back({c.type->field(it.key()), &it.key(), &it.value()});
        c.fieldCount = static_cast<uint32_t>(plan->fields.size()) - c.firstField;
    }
    return plan;
}

const SpawnPlan& SceneBuilder::spawnPlan(const TemplateData& t) {
    // Compiles on the first spawn, with other threads waiting for the result. If compile throws,
    // the error reaches the caller and the flag stays unset, so the next spawn tries again.
    std::call_once(t.planned, [&t] { t.plan = compile(t); });
    return *t.plan;
}

// Resolves a spawn's references as a builder of the template's JSON would:
// within the current instance, within the copy, then in the scene.
class SceneBuilder::SpawnContext final : public FieldContext {
public:
    SpawnContext(Engine& engine, const SceneDoc* doc, const SpawnPlan& plan, const std::vector<std::unique_ptr<GameObject>>& built)
        : engine_(engine), doc_(doc), plan_(plan), built_(built) {}
    // Set by spawn for each object before its fields, as setFields does with current_ in a build.
    const PrefabInstance* current = nullptr;

    GameObject* resolveObject(std::string_view path) override {
        if (current) {
            const std::string mine = tri::withinInstance(*current, path);
            if (!mine.empty())
                if (auto it = plan_.byPath.find(std::string_view(mine)); it != plan_.byPath.end()) return built_[it->second].get();
        }
        // The plan maps a path to an object's index, which is also its place in `built`. Fields
        // may therefore be set only when `built` is complete.
        if (auto it = plan_.byPath.find(path); it != plan_.byPath.end()) return built_[it->second].get();
        return engine_.findPath(path);
    }
    Template resolveTemplate(std::string_view name) override { return findTemplate(doc_, name, current); }

private:
    Engine& engine_;
    const SceneDoc* doc_;
    const SpawnPlan& plan_;
    const std::vector<std::unique_ptr<GameObject>>& built_;
};

std::vector<std::unique_ptr<GameObject>> SceneBuilder::spawn(Engine& engine, const std::shared_ptr<const SceneDoc>& doc, const TemplateData& t) {
    const SpawnPlan& plan = spawnPlan(t);
    std::vector<std::unique_ptr<GameObject>> built;
    built.reserve(plan.objects.size());
    for (const SpawnPlan::Object& s : plan.objects) {
        auto obj = std::make_unique<GameObject>(engine, s.name);
        GameObject* o = obj.get();
        if (s.parent != SpawnPlan::kNone) {
            // Objects are made in plan order and a parent's index is lower than its child's, so
            // the parent is already there.
            GameObject* p = built[s.parent].get();
            o->linkParent(p);
            p->children_.push_back(o);
        }
        if (s.keys.tag) o->tag_ = s.keys.tag;  // interned when compiled
        // Works on a copy with the tag cleared: the interned tag is stored above, and applyKeys
        // would otherwise set it a second time.
        SpawnPlan::Keys k = s.keys;
        k.tag = nullptr;
        applyKeys(*o, k);
        for (uint32_t i = s.firstComp; i < s.firstComp + s.compCount; ++i) {
            const SpawnPlan::Comp& cs = plan.comps[i];
            Component& c = o->addComponent(*cs.type);  // off-scene: no hooks yet
            if (cs.enabled >= 0) c.enabled_ = cs.enabled != 0;
        }
        built.push_back(std::move(obj));
    }
    // Fields once every object of the copy exists, in the build's order.
    SpawnContext ctx(engine, doc.get(), plan, built);
    for (size_t oi = 0; oi < plan.objects.size(); ++oi) {
        const SpawnPlan::Object& s = plan.objects[oi];
        GameObject& o = *built[oi];
        ctx.current = s.instance == SpawnPlan::kNone ? nullptr : &plan.instances[s.instance];
        for (uint32_t k = 0; k < s.compCount; ++k) {
            const SpawnPlan::Comp& cs = plan.comps[s.firstComp + k];
            // Pairs components with the plan by position, which relies on addComponent having
            // appended one component per plan entry, in the same order.
            Component& c = *o.components_[k];
            for (uint32_t f = cs.firstField; f < cs.firstField + cs.fieldCount; ++f) {
                const SpawnPlan::Field& fd = plan.fields[f];
                setField(c, fd.info, *fd.key, *fd.value, ctx, t.sourceFile, s.path, ctx.current);
            }
        }
    }
    // The caller receives ownership of every object of the copy in one flat list, parents before
    // their children; children_ holds plain pointers.
    return built;
}

}  // namespace tri
