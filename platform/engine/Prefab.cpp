/*
 * Replaces the instance entries of a JSON object list with copies of the root object a prefab file
 * holds. expandList walks one file's objects and passes each instance entry to prepare, which
 * checks it, resolves its path and calls load; load expands the prefab file by running expandList
 * on it in turn. make then merges the entry's settings into a copy of the loaded root. Instances
 * inside prefab files are made at once, while those of the scene file are queued for finish(),
 * which must follow the last expandObjects. chain_ holds the files currently open, to stop cycles
 * and deep nesting.
 */
#include "platform/engine/Prefab.h"

#include <utility>

#include "platform/engine/TypeInfo.h"
#include "platform/io/FileRead.h"

namespace tri {

using namespace std::string_view_literals;

namespace fs = std::filesystem;

namespace {
// Keys an instance entry may carry: which prefab, and what of its root it sets.
constexpr const char* kInstanceKeys[] = {"prefab", "name", "position", "rotation", "scale", "active", "overrides", "comment"};
// What an instance entry sets on the prefab's root, when given.
constexpr const char* kRootOverrides[] = {"name", "position", "rotation", "scale", "active"};

// A missing name and one that is not a string both give "", so callers test for an empty result.
std::string nameOf(const json& o) {
    if (auto it = o.find("name"sv); it != o.end() && it->is_string()) return it->get<std::string>();
    return {};
}

size_t countTree(const json& root) {
    // A root with two children, one of which has a child of its own, counts 4. A child that is not
    // an object still counts as one.
    size_t n = 0;
    std::vector<const json*> stack{&root};
    while (!stack.empty()) {
        const json* o = stack.back();
        stack.pop_back();
        ++n;
        if (!o->is_object()) continue;
        if (auto it = o->find("children"sv); it != o->end() && it->is_array())
            for (const json& c : *it) stack.push_back(&c);
    }
    return n;
}

// The object at `path` below `root` ("" is the root), first match by name.
json* findBelow(json& root, std::string_view path) {
    // Takes one path part per round: "Body/Arm" looks for "Body" among the root's children, then
    // for "Arm" among those of that match. There is no backtracking: if two siblings are called
    // "Body" and just the second has an "Arm", the result is null.
    json* o = &root;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        auto kids = o->find("children"sv);
        if (kids == o->end() || !kids->is_array()) return nullptr;
        json* next = nullptr;
        for (json& c : *kids)
            if (c.is_object() && nameOf(c) == part) {
                next = &c;
                break;
            }
        if (!next) return nullptr;
        o = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return o;
}

json* findComponent(json& object, std::string_view type) {
    auto list = object.find("components"sv);
    if (list == object.end() || !list->is_array()) return nullptr;
    // The first component of the type wins, so an override cannot reach a second one of the same
    // type on the same object.
    for (json& c : *list)
        if (c.is_object())
            if (auto t = c.find("type"sv); t != c.end() && t->is_string() && t->get<std::string>() == type) return &c;
    return nullptr;
}

// Checks an instance's overrides against the prefab's root and, when `apply`,
// writes them into it (a copy for the instance). Unapplied, nothing is written.
void applyOverrides(json& copy, const json& overrides, const std::string& where, const std::string& prefab, bool apply) {
    if (!overrides.is_object()) throw LoadError(where + ": \"overrides\" must be an object {\"path\": {\"Component.field\": value}}");
    for (auto& [objPath, fields] : overrides.items()) {
        const std::string at = where + ": override of '" + objPath + "'";
        json* target = findBelow(copy, objPath);
        if (!target) throw LoadError(at + ": no object at that path in prefab '" + prefab + "'");
        if (!fields.is_object()) throw LoadError(at + ": expected {\"Component.field\": value}");
        for (auto& [key, value] : fields.items()) {
            // Split at the first dot: "Light.range" gives type "Light" and field "range". A key
            // without a dot, or with nothing before or after it, is refused.
            const size_t dot = key.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == key.size())
                throw LoadError(at + ": '" + key + "' is not of the form Component.field");
            const std::string type = key.substr(0, dot), field = key.substr(dot + 1);
            json* component = findComponent(*target, type);
            if (!component) throw LoadError(at + ", component '" + type + "': the object has no such component in prefab '" + prefab + "'");
            // "enabled" is a key of the component entry itself, not a registered field, so it
            // skips the type lookup. Its value is not checked here; the builder demands a bool
            // when it reads the entry.
            if (field != "enabled") {
                const TypeInfo* t = TypeRegistry::instance().find(type);
                if (!t) throw LoadError(at + ", component '" + type + "': no component or script of that type");
                if (!t->field(field)) throw LoadError(at + ", component '" + type + "', field '" + field + "': no such field");
            }
            // When prepare calls with `apply` false, `copy` is the cached root that other
            // instances share, so a write here would show up in all of them. When applied, a field
            // the prefab does not mention is added.
            if (apply) (*component)[field] = value;
        }
    }
}
}  // namespace

PrefabExpander::PrefabExpander(const fs::path& contentRoot) : root_(contentRoot) {}

void PrefabExpander::resolvePaths() {
    std::error_code ec;
    if (!resolved_) {
        // Set before the attempt, so a root that cannot be made canonical stays as given and is
        // not tried again.
        resolved_ = true;
        fs::path root = fs::weakly_canonical(root_.empty() ? fs::current_path(ec) : root_, ec);
        if (!ec) root_ = std::move(root);
    }
    // The scene file itself, once per expandObjects call.
    if (Frame& top = chain_.front(); top.canonical.empty()) {
        // If this fails, the absolute path stands in, because resolve() needs this file's folder
        // to build prefab paths from.
        fs::path c = fs::weakly_canonical(top.display, ec);
        top.canonical = ec ? fs::absolute(top.display, ec) : std::move(c);
    }
}

std::vector<fs::path> PrefabExpander::files() const {
    std::vector<fs::path> out;
    out.reserve(cache_.size());
    // Nested prefab files are in the cache too, so they are listed as well. The order is that of a
    // hash map, and the scene file itself is not included.
    for (const auto& [file, loaded] : cache_) out.emplace_back(file);
    return out;
}

std::string PrefabExpander::display(const fs::path& file) const {
    // Compares path text without touching the disk. With root /game/content,
    // /game/content/prefabs/hero.json shows as prefabs/hero.json, while /game/other/x.json would
    // start with ".." and is shown in full.
    const fs::path inside = file.lexically_relative(root_);
    if (!inside.empty() && *inside.begin() != "..") return inside.generic_string();
    return file.string();
}

void PrefabExpander::expandObjects(json& objects, const fs::path& file) {
    chain_.clear();
    chain_.push_back({{}, file.string()});  // made canonical at the first instance
    // A copy, because load() pushes onto chain_ and may move its elements. The copy's canonical
    // path stays empty, which is how prepare recognises the scene file.
    const Frame top = chain_.back();
    expandList(objects, top);
}

void PrefabExpander::finish() {
    for (Deferred& d : deferred_) {
        Loaded& p = *d.prefab;
        // With three waiting instances, uses goes 3, 2, 1, 0: the first two copy the root and the
        // third takes it. After that the cached root is spent, so no further expandObjects may
        // rely on it.
        json root = --p.uses == 0 ? std::move(p.root) : p.root;
        *d.at = make(*d.at, std::move(root), p, d.where);
    }
    deferred_.clear();
}

void PrefabExpander::expandList(json& objects, const Frame& in) {
    // Depth first without recursion: the walk sees every object of this file
    // once and does not enter what an instance brought (already expanded).
    std::vector<std::pair<json*, std::string>> stack{{&objects, std::string()}};
    while (!stack.empty()) {
        auto [list, parent] = std::move(stack.back());
        stack.pop_back();
        if (!list->is_array()) continue;  // the builder names what is wrong
        for (json& o : *list) {
            if (!o.is_object()) continue;
            const std::string name = nameOf(o);
            const std::string path = parent.empty() ? name : parent + "/" + name;
            // The builder takes this key as proof of an instance root, so a handwritten one is
            // refused. Markers written by make() do not trip this, as the walk has already passed
            // an entry when it is replaced.
            if (o.contains(std::string_view(kPrefabMarker)))
                throw LoadError(in.display + ": object '" + path + "': unknown key '" + kPrefabMarker + "'");
            if (o.contains("prefab"sv)) {
                std::string where;
                Loaded& p = prepare(o, parent, in, where);
                if (chain_.size() == 1) {
                    // An instance written in the scene file itself: made at
                    // finish(), where the prefab's last instance takes its copy.
                    ++p.uses;
                    // The pointer to the entry stays good because the walk neither adds nor
                    // removes list elements and does not descend into a queued entry.
                    deferred_.push_back({&o, &p, std::move(where)});
                } else {
                    // Made at once, since load() counts and stores the finished tree right after
                    // this walk. The root is copied, as the cache still needs it for other
                    // instances.
                    o = make(o, p.root, p, where);
                }
                continue;
            }
            if (auto kids = o.find("children"sv); kids != o.end()) stack.emplace_back(&*kids, path);
        }
    }
}

fs::path PrefabExpander::resolve(const std::string& prefab, const Frame& in, const std::string& where) const {
    const std::string what = where + ": prefab '" + prefab + "'";
    const fs::path given(prefab);
    if (prefab.empty()) throw LoadError(where + ": \"prefab\" is empty");
    // Joining a path that has its own root name or directory would drop the naming file's folder,
    // so forms such as "C:hat.json" are refused along with plain absolute paths.
    if (given.is_absolute() || given.has_root_name() || given.has_root_directory())
        throw LoadError(what + ": an absolute path; a prefab path is relative to the file that names it");
    std::error_code ec;
    // "parts/hat.json" named in /game/content/prefabs/hero.json becomes
    // /game/content/prefabs/parts/hat.json. A file that does not exist passes this step and is
    // reported when load() reads it.
    fs::path full = fs::weakly_canonical(in.canonical.parent_path() / given, ec);
    if (ec) throw LoadError(what + ": " + ec.message());
    // Canonical, so neither ".." nor a link leads outside unnoticed.
    const fs::path inside = full.lexically_relative(root_);
    if (inside.empty() || *inside.begin() == "..") throw LoadError(what + ": outside the content folder " + root_.string());
    return full;
}

PrefabExpander::Loaded& PrefabExpander::prepare(const json& entry, const std::string& parent, const Frame& in, std::string& where) {
    std::string name = nameOf(entry);
    const std::string shown = name.empty() ? std::string("<prefab instance>") : name;
    where = in.display + ": object '" + (parent.empty() ? shown : parent + "/" + shown) + "'";
    // The entry must already be known to hold "prefab", as it is read below without a lookup test.
    // "children" and "components" are refused here: an instance changes its prefab's contents
    // through "overrides".
    for (auto& [key, value] : entry.items()) {
        bool known = false;
        for (const char* k : kInstanceKeys) known = known || key == k;
        if (!known)
            throw LoadError(where + ": unknown key '" + key + "' in a prefab instance (it takes name, position, rotation, scale, active and overrides)");
    }
    if (entry.contains("name") && !entry["name"].is_string()) throw LoadError(where + ": \"name\" must be a string");
    if (!entry["prefab"].is_string()) throw LoadError(where + ": \"prefab\" must be a path string");
    const std::string prefab = entry["prefab"].get<std::string>();

    resolvePaths();
    const fs::path file = resolve(prefab, in.canonical.empty() ? chain_.front() : in, where);
    // Must run before load(), which caches a file after expanding it and would otherwise recurse
    // without end. If a.json holds b.json and b.json holds a.json, the message reads "a.json ->
    // b.json -> a.json".
    for (size_t i = 0; i < chain_.size(); ++i)
        if (chain_[i].canonical == file) {
            std::string cycle;
            for (size_t k = i; k < chain_.size(); ++k) cycle += display(chain_[k].canonical) + " -> ";
            throw LoadError(where + ": prefab '" + prefab + "' instances itself: " + cycle + display(file));
        }
    // The chain includes the scene file, so with a limit of 16 the sixteenth nested prefab file
    // still loads and the seventeenth is refused.
    if (chain_.size() > static_cast<size_t>(kPrefabNesting))
        throw LoadError(where + ": prefab '" + prefab + "': prefabs nested deeper than " + std::to_string(kPrefabNesting) + " files");

    Loaded& p = load(file, where);
    // Added for cached prefabs too: one of 500 objects instanced 30 times adds 15,000. For scene
    // file entries this stops the expansion before finish() makes any copy.
    produced_ += p.objects;
    if (produced_ > kPrefabObjects)
        throw LoadError(where + ": prefab '" + prefab + "': instancing makes more than " + std::to_string(kPrefabObjects) + " objects");
    // Checked now, so a bad override is reported where the walk meets it.
    if (auto it = entry.find("overrides"sv); it != entry.end()) applyOverrides(p.root, *it, where, p.display, false);
    return p;
}

json PrefabExpander::make(const json& entry, json copy, const Loaded& p, const std::string& where) const {
    // The marker: which file the instance came from, and the root names the
    // prefab's own paths start with (two when its root is itself an instance).
    std::string rootName = nameOf(copy);  // the prefab's own (p.root may have gone into this copy)
    json& marker = copy[kPrefabMarker];
    // If the prefab's root is itself an instance, the copy already has a marker and the name is
    // appended. With root "Hat" in hat.json, instanced as "Hero" at the root of hero.json, an
    // instance of hero.json gets the roots ["Hat", "Hero"], and `file` names hero.json.
    if (!marker.is_object()) marker = json::object({{"roots", json::array()}});
    marker["file"] = p.display;
    marker["roots"].push_back(std::move(rootName));
    for (const char* k : kRootOverrides)
        if (auto it = entry.find(k); it != entry.end()) copy[k] = *it;
    if (auto it = entry.find("overrides"sv); it != entry.end()) applyOverrides(copy, *it, where, p.display, true);
    return copy;
}

PrefabExpander::Loaded& PrefabExpander::load(const fs::path& file, const std::string& where) {
    if (auto it = cache_.find(file.string()); it != cache_.end()) return *it->second;
    json doc;
    if (std::string error; !readJsonFile(file, fileLimits::kScene, doc, error)) throw LoadError(where + ": " + error);
    auto l = std::make_unique<Loaded>();
    l->display = display(file);
    const std::string& shown = l->display;
    if (!doc.is_object()) throw LoadError(shown + ": a prefab file is a JSON object with \"objects\"");
    for (auto& [k, v] : doc.items())
        if (k != "name" && k != "objects" && k != "templates" && k != "comment") throw LoadError(shown + ": unknown top-level key '" + k + "'");
    if (!doc.contains("objects") || !doc["objects"].is_array() || doc["objects"].size() != 1 || !doc["objects"][0].is_object())
        throw LoadError(shown + ": a prefab file holds exactly one root object in \"objects\"");
    // Pushed before the walk so that nested entries see this file in the cycle check, and so that
    // expandList makes them now instead of queueing them.
    chain_.push_back({file, shown});
    const Frame here = chain_.back();  // a copy: the chain grows as nested files load
    try {
        expandList(doc["objects"], here);
    } catch (const LoadError& e) {
        // Name the instance that led here too: the error may be files deep.
        throw LoadError(where + ": " + e.what());
    }
    if (doc.contains("templates")) {
        json& list = doc["templates"];
        if (!list.is_array()) throw LoadError(shown + ": \"templates\" must be a list");
        expandList(list, here);
        // Names are read after expansion, because a template that is an instance without a name
        // takes the one of its prefab's root.
        for (json& t : list) {
            const std::string name = t.is_object() ? nameOf(t) : std::string();
            if (name.empty()) throw LoadError(shown + ": every template needs a \"name\"");
            auto [it, added] = templates_.try_emplace(name, shown, std::move(t));
            if (!added) throw LoadError(shown + ": template '" + name + "' is also defined in " + it->second.first);
        }
    }
    chain_.pop_back();
    l->root = std::move(doc["objects"][0]);
    l->objects = countTree(l->root);
    // The Loaded object has its own allocation, so the pointers in deferred_ and the returned
    // reference survive growth of the cache.
    return *cache_.emplace(file.string(), std::move(l)).first->second;
}

}  // namespace tri
