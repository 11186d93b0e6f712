#pragma once
// What the window's inspector (F2) shows and how its edits are applied, kept
// apart from the drawing so it is tested without a window:
//
//   * the scene tree, each object with its own active flag (toggled by a click)
//     and whether it is active in the scene;
//   * the selected object's components and their fields, read and written
//     through their declarations (describe()), the running timed sequences and
//     pending repeating calls of each script on it;
//   * the time scale, the sound pause, the preferences, the globals of the
//     game state by name;
//   * the failure model's stop sites with their counts; selecting one selects
//     the first object that has the script that stopped.
//
// Every edit goes through the same writes as a scenario's `set` lines
// (app/scenario/Writes.h) and reports the scenario line that does the same, so
// a recorded run replays what was changed by hand:
//
//   InspectorModel m(engine);
//   m.onEdit = [&](const std::string& line) { recorder.note(line); };
//   m.select("Canvas/PausePanel");
//   m.setField("GameController", "Genral", "rewardfzool", 1);   // "set field ..."
//
// The selection is an object path (the first object with that path, as a
// scenario names it); it reads as nothing once no object has that path.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace tri::app {

struct TreeRow {
    std::string path;
    std::string name;
    int depth = 0;
    bool activeSelf = true;     // the object's own flag (what a click toggles)
    bool activeInScene = true;  // it and all its parents
    bool hasChildren = false;
};

struct FieldRow {
    std::string name;
    std::string kind;    // "int", "float", "bool", "string", "vec3", "ref", "list", ...
    nlohmann::json value;  // as a scenario reads it: references as object paths, null when empty
};

struct ScheduleRow {
    std::string name;
    int count = 0;  // running instances of a sequence; 1 when a call is pending
};

struct ComponentRow {
    std::string type;
    bool enabled = true;
    bool isScript = false;
    std::vector<FieldRow> fields;
    std::vector<ScheduleRow> sequences;  // every declared sequence, with its running count
    std::vector<ScheduleRow> calls;      // every declared method, 1 when a call is pending
};

struct ValueRow {
    std::string name;
    std::string kind;  // globals: "bool", "int", "float"; preferences: "int", "float"
    nlohmann::json value;
};

struct StopRow {
    std::string site;  // "Class.hook: what"
    int count = 0;
    std::string objectPath;  // the first object with that script; empty when none has it
};

// What an edit did: `line` is the scenario line that does the same.
struct EditResult {
    bool ok = false;
    std::string error;
    std::string line;
};

class InspectorModel {
public:
    explicit InspectorModel(Engine& engine) : engine_(engine) {}

    // ---- what it shows ----
    std::vector<TreeRow> tree() const;  // scene order, depth first
    const std::string& selected() const { return selected_; }
    GameObject* selectedObject() const;
    std::vector<ComponentRow> components() const;  // of the selected object
    std::vector<ValueRow> globals() const;
    std::vector<ValueRow> prefs() const;
    std::vector<StopRow> stops() const;
    float timeScale() const;
    bool soundPaused() const;

    // ---- choosing ----
    void select(const std::string& path) { selected_ = path; }
    // Selects the object of a stop site; false when no object has its script.
    bool selectStop(const std::string& site);

    // ---- edits ----
    EditResult setActive(const std::string& path, bool on);
    EditResult setEnabled(const std::string& path, const std::string& type, bool on);
    EditResult setField(const std::string& path, const std::string& type, const std::string& field,
                        const nlohmann::json& value);
    EditResult setGlobal(const std::string& name, const nlohmann::json& value);
    EditResult setPref(const std::string& key, const nlohmann::json& value);
    EditResult setTimeScale(const nlohmann::json& value);
    EditResult setSoundPaused(bool paused);

    // Called with the scenario line of every edit that was applied.
    std::function<void(const std::string&)> onEdit;

private:
    EditResult done(std::string line);
    Component* component(const std::string& path, const std::string& type, std::string& error) const;

    Engine& engine_;
    std::string selected_;
};

// A value as a scenario line writes it, read back the same: 3, 0.25, "text",
// true, none, 1 2 3 (numbers), a JSON list otherwise.
std::string scenarioValue(const nlohmann::json& v);

}  // namespace tri::app
