/*
 * Turns the engine's live state into plain rows to show, and applies edits found by path and name.
 * Each query builds its rows anew from the engine; what the model keeps is the selected path,
 * which is looked up again on use. An edit finds its target, writes, and only then passes through
 * done(), which hands the matching scenario line to onEdit. A refused edit returns its error and
 * reports no line.
 */
#include "app/window/InspectorModel.h"

#include "app/scenario/Writes.h"
#include "app/window/Recorder.h"
#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/prefs/Preferences.h"

namespace tri::app {
namespace {

using json = nlohmann::json;

// Parents go in before their children: a root, its child and its grandchild give depths 0, 1 and
// 2, in drawing order.
void addTree(const GameObject& o, int depth, std::vector<TreeRow>& out) {
    out.push_back({o.path(), o.name(), depth, o.activeSelf(), o.activeInHierarchy(), !o.children().empty()});
    for (const GameObject* c : o.children()) addTree(*c, depth + 1, out);
}

}  // namespace

// The order of the tests matters. The JSON library counts an unsigned number as an integer too, so
// unsigned comes first, or a value beyond long long would come out wrong; the last number test is
// left with floating point.
std::string scenarioValue(const json& v) {
    if (v.is_null()) return "none";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return numberText(v.get<double>());
    if (v.is_string()) return scenarioQuoted(v.get<std::string>());
    if (v.is_array() && !v.empty()) {
        // An array of numbers becomes bare numbers with single spaces: [1, 2.5, 3] gives 1 2.5 3.
        // One element of another type sends the whole array to the JSON dump below.
        bool numbers = true;
        for (const json& x : v) numbers = numbers && x.is_number();
        if (numbers) {
            std::string s;
            for (const json& x : v) s += (s.empty() ? "" : " ") + scenarioValue(x);
            return s;
        }
    }
    // The replace handler writes invalid UTF-8 as replacement characters, where the default one
    // would throw.
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<TreeRow> InspectorModel::tree() const {
    std::vector<TreeRow> out;
    for (const GameObject* r : engine_.roots())
        if (r) addTree(*r, 0, out);
    return out;
}

// Looked up on each call and not cached, as the object may be gone since the path was chosen.
GameObject* InspectorModel::selectedObject() const {
    return selected_.empty() ? nullptr : engine_.findPath(selected_);
}

std::vector<ComponentRow> InspectorModel::components() const {
    std::vector<ComponentRow> out;
    const GameObject* o = selectedObject();
    if (!o) return out;
    const FieldContext& ctx = engine_.sceneContext();
    for (const auto& c : o->components()) {
        if (c->destroyed()) continue;
        ComponentRow row;
        row.type = c->typeName();
        row.enabled = c->enabled();
        for (const FieldInfo& f : c->type().fields) {
            json value;
            // A getter that throws costs only its own field: the message becomes that field's
            // value and the rest still show.
            try {
                value = f.get(*c, ctx);
            } catch (const std::exception& e) {
                value = std::string("(unreadable: ") + e.what() + ")";
            }
            row.fields.push_back({f.name, f.kind, std::move(value)});
        }
        // Other components leave both lists empty. A sequence that isn't running is still listed,
        // with count 0.
        if (const auto* s = dynamic_cast<const Script*>(c.get())) {
            row.isScript = true;
            for (const SequenceInfo& q : c->type().sequences) row.sequences.push_back({q.name, s->runningDeclared(q)});
            for (const MethodInfo& m : c->type().methods) row.calls.push_back({m.name, s->isInvokingDeclared(m) ? 1 : 0});
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<ValueRow> InspectorModel::globals() const {
    std::vector<ValueRow> out;
    for (const GlobalInfo* g : Globals::instance().all()) out.push_back({g->name, g->kind, g->get()});
    return out;
}

std::vector<ValueRow> InspectorModel::prefs() const {
    std::vector<ValueRow> out;
    for (const auto& [key, v] : engine_.prefs().values())
        out.push_back({key, v.isFloat ? "float" : "int", v.isFloat ? json(v.f) : json(v.i)});
    return out;
}

std::vector<StopRow> InspectorModel::stops() const {
    std::vector<StopRow> out;
    for (const StopRecord& s : engine_.stops()) {
        StopRow row{s.site, s.count, {}};
        // The text up to the first dot names the script type: "Class.hook: what" gives "Class".
        // Without a dot the whole site is taken.
        const std::string type = s.site.substr(0, s.site.find('.'));
        engine_.forEachObject([&](GameObject& o) {
            // The callback has no way to end the walk, so after a match the remaining objects
            // return here and the first one stands.
            if (!row.objectPath.empty()) return;
            for (const auto& c : o.components())
                if (!c->destroyed() && c->typeName() == type) {
                    row.objectPath = o.path();
                    return;
                }
        });
        out.push_back(std::move(row));
    }
    return out;
}

float InspectorModel::timeScale() const { return engine_.timeScale(); }
bool InspectorModel::soundPaused() const { return Audio::paused(); }

bool InspectorModel::selectStop(const std::string& site) {
    for (const StopRow& s : stops())
        if (s.site == site && !s.objectPath.empty()) {
            selected_ = s.objectPath;
            return true;
        }
    return false;
}

// Call this only after the write has succeeded, since onEdit takes the line as an edit that
// happened.
EditResult InspectorModel::done(std::string line) {
    if (onEdit) onEdit(line);
    return {true, {}, std::move(line)};
}

// Finds the first component of that type that isn't destroyed. On failure `error` says whether the
// object or the component was missing; on success it is left alone.
Component* InspectorModel::component(const std::string& path, const std::string& type, std::string& error) const {
    GameObject* o = engine_.findPath(path);
    if (!o) {
        error = "no object at " + scenarioQuoted(path);
        return nullptr;
    }
    for (const auto& c : o->components())
        if (!c->destroyed() && c->typeName() == type) return c.get();
    error = "object " + scenarioQuoted(path) + " has no " + type;
    return nullptr;
}

EditResult InspectorModel::setActive(const std::string& path, bool on) {
    GameObject* o = engine_.findPath(path);
    if (!o) return {false, "no object at " + scenarioQuoted(path), {}};
    o->setActive(on);
    return done("set active " + scenarioQuoted(path) + " = " + (on ? "true" : "false"));
}

EditResult InspectorModel::setEnabled(const std::string& path, const std::string& type, bool on) {
    std::string error;
    Component* c = component(path, type, error);
    if (!c) return {false, error, {}};
    c->setEnabled(on);
    return done("set enabled " + scenarioQuoted(path) + " " + type + " = " + (on ? "true" : "false"));
}

EditResult InspectorModel::setField(const std::string& path, const std::string& type, const std::string& field,
                                    const json& value) {
    std::string error;
    Component* c = component(path, type, error);
    if (!c) return {false, error, {}};
    const FieldInfo* f = c->type().field(field);
    if (!f) return {false, type + " has no field '" + field + "'", {}};
    // On refusal writeField() supplies the error. The reported line carries the value asked for,
    // not the field read back.
    if (!scenario::writeField(engine_, *c, *f, value, error)) return {false, error, {}};
    return done("set field " + scenarioQuoted(path) + " " + type + "." + field + " = " + scenarioValue(value));
}

EditResult InspectorModel::setGlobal(const std::string& name, const json& value) {
    const GlobalInfo* g = Globals::instance().find(name);
    if (!g) return {false, "no global " + name, {}};
    std::string error;
    if (!scenario::writeGlobal(*g, value, error)) return {false, error, {}};
    return done("set global " + name + " = " + scenarioValue(value));
}

EditResult InspectorModel::setPref(const std::string& key, const json& value) {
    std::string error;
    if (!scenario::writePref(engine_.prefs(), key, value, error)) return {false, error, {}};
    // A float keeps its point, so the replay sets a float and not an int.
    std::string text = scenarioValue(value);
    // For example 2.0 prints as 2 and becomes 2.0 here, while 0.5 and 1e+30 already show a point
    // or an exponent.
    if (value.is_number_float() && text.find_first_of(".e") == std::string::npos) text += ".0";
    return done("set pref " + scenarioQuoted(key) + " = " + text);
}

EditResult InspectorModel::setTimeScale(const json& value) {
    std::string error;
    if (!scenario::writeTimeScale(engine_, value, error)) return {false, error, {}};
    return done("set timescale = " + scenarioValue(value));
}

EditResult InspectorModel::setSoundPaused(bool paused) {
    Audio::setPaused(paused);
    return done(std::string("set sound paused = ") + (paused ? "true" : "false"));
}

}  // namespace tri::app
