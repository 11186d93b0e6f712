/*
 * Draws the inspector anew each frame from rows the model returns, and sends each change straight
 * back to the model. editValue() is the shared editor: it picks a widget by the value's JSON type
 * and reports a change, which the calling section turns into the matching model edit. show() then
 * keeps or clears the one error line. Between frames the view itself holds only the text being
 * typed, the filter and that error.
 */
#include "app/window/InspectorView.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

namespace tri::app {
namespace {

using json = nlohmann::json;

constexpr float kIndent = 14;
constexpr float kTreeHeight = 220;
const ImVec4 kDim{0.6f, 0.6f, 0.6f, 1};
const ImVec4 kErrorColour{1, 0.4f, 0.4f, 1};
constexpr ImGuiInputTextFlags kOnEnter = ImGuiInputTextFlags_EnterReturnsTrue;

}  // namespace

// A successful edit clears the message of an earlier refused one.
void InspectorView::show(const EditResult& r) { error_ = r.ok ? std::string() : r.error; }

// The tests run from narrow to wide. A whole number of kind "float" skips the integer box, so that
// 3 can be changed to 3.5. An array gets number boxes only with two to four numbers; other arrays
// are edited as JSON text.
bool InspectorView::editValue(const std::string& id, const std::string& kind, const json& value, json& out) {
    ImGui::PushID(id.c_str());
    bool changed = false;
    if (value.is_boolean()) {
        bool b = value.get<bool>();
        if (ImGui::Checkbox("##v", &b)) out = b, changed = true;
    } else if (value.is_number_integer() && kind != "float") {
        int v = value.get<int>();
        if (ImGui::InputInt("##v", &v, 1, 10, kOnEnter)) out = v, changed = true;
    } else if (value.is_number()) {
        double v = value.get<double>();
        if (ImGui::InputDouble("##v", &v, 0, 0, "%.6g", kOnEnter)) out = v, changed = true;
    } else if (value.is_array() && value.size() >= 2 && value.size() <= 4 &&
               std::all_of(value.begin(), value.end(), [](const json& x) { return x.is_number(); })) {
        float v[4] = {};
        for (size_t i = 0; i < value.size(); ++i) v[i] = value[i].get<float>();
        if (ImGui::InputScalarN("##v", ImGuiDataType_Float, v, static_cast<int>(value.size()), nullptr, nullptr, "%.4g", kOnEnter)) {
            out = json::array();
            for (size_t i = 0; i < value.size(); ++i) out.push_back(v[i]);
            changed = true;
        }
    } else {
        // Texts, references (a path, empty for none) and templates as text; the rest as JSON.
        const bool asText = value.is_string() || value.is_null();
        // Each editor needs its own lasting buffer, as the text must survive from frame to frame
        // while it is typed. Two editors with the same id would share it.
        std::string& text = texts_[id];
        // While typing, the text is the player's; otherwise it follows the game.
        if (editing_ != id) text = asText ? (value.is_string() ? value.get<std::string>() : std::string()) : value.dump();
        const bool entered = ImGui::InputText("##v", &text, kOnEnter);
        // Only the editor that holds the mark clears it, so one drawn later can't wipe the mark of
        // another that is in use. Once cleared, the next frame reloads the text from the game.
        if (ImGui::IsItemActive()) editing_ = id;
        else if (editing_ == id) editing_.clear();
        if (entered) {
            if (asText) {
                // An emptied reference means no object and is sent as null; for other kinds empty
                // text is a value of its own.
                out = text.empty() && kind == "ref" ? json(nullptr) : json(text);
                changed = true;
            } else {
                // With exceptions off, a failed parse returns a discarded value. Nothing is then
                // reported as changed, so the game keeps its old value.
                json parsed = json::parse(text, nullptr, false);
                if (parsed.is_discarded()) error_ = "not valid JSON: " + text;
                else out = std::move(parsed), changed = true;
            }
        }
    }
    ImGui::PopID();
    return changed;
}

void InspectorView::drawGame() {
    json out;
    ImGui::TextUnformatted("time scale");
    ImGui::SameLine();
    if (editValue("timescale", "float", static_cast<double>(model_.timeScale()), out)) show(model_.setTimeScale(out));
    bool paused = model_.soundPaused();
    if (ImGui::Checkbox("sound paused", &paused)) show(model_.setSoundPaused(paused));
}

void InspectorView::drawTreeRow(const TreeRow& r, int id) {
    ImGui::PushID(id);
    // ImGui takes an indent of 0 as its default spacing, so the extra 1 keeps roots at the left:
    // depth 0 gives 1, depth 2 gives 29.
    const float indent = kIndent * static_cast<float>(r.depth) + 1;
    ImGui::Indent(indent);
    bool active = r.activeSelf;
    if (ImGui::Checkbox("##active", &active)) show(model_.setActive(r.path, active));
    ImGui::SameLine();
    // The row is a snapshot, so the flag is the same at the push and the pop even if the check box
    // has just changed the object.
    if (!r.activeInScene) ImGui::PushStyleColor(ImGuiCol_Text, kDim);
    if (ImGui::Selectable(r.name.c_str(), model_.selected() == r.path)) model_.select(r.path);
    if (!r.activeInScene) ImGui::PopStyleColor();
    ImGui::Unindent(indent);
    ImGui::PopID();
}

void InspectorView::drawTree() {
    ImGui::BeginChild("tree", ImVec2(0, kTreeHeight), true);
    // The rows are a copy, so toggling an object while drawing can't disturb the loop; the change
    // shows on the next frame.
    const auto rows = model_.tree();
    // Only the rows in view are drawn, so a scene of thousands of objects stays quick.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) drawTreeRow(rows[static_cast<size_t>(i)], i);
    ImGui::EndChild();
}

void InspectorView::drawSelected() {
    if (!model_.selectedObject()) {
        ImGui::TextDisabled("%s", model_.selected().empty() ? "select an object in the tree" : "the selected object is gone");
        return;
    }
    const std::string path = model_.selected();
    ImGui::Text("%s", path.c_str());
    for (const ComponentRow& c : model_.components()) {
        // Each component has a check box labelled "##enabled", and the pushed type name keeps
        // their ImGui ids apart.
        ImGui::PushID(c.type.c_str());
        bool enabled = c.enabled;
        if (ImGui::Checkbox("##enabled", &enabled)) show(model_.setEnabled(path, c.type, enabled));
        ImGui::SameLine();
        if (ImGui::TreeNodeEx(c.type.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const FieldRow& f : c.fields) {
                ImGui::TextUnformatted(f.name.c_str());
                ImGui::SameLine();
                ImGui::TextDisabled("(%s)", f.kind.c_str());
                ImGui::SameLine();
                json out;
                if (editValue(c.type + "." + f.name, f.kind, f.value, out)) show(model_.setField(path, c.type, f.name, out));
            }
            for (const ScheduleRow& s : c.sequences)
                if (s.count > 0) ImGui::Text("sequence %s: %d running", s.name.c_str(), s.count);
            for (const ScheduleRow& s : c.calls)
                if (s.count > 0) ImGui::Text("call %s: pending", s.name.c_str());
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void InspectorView::drawStops() {
    const auto rows = model_.stops();
    if (rows.empty()) ImGui::TextDisabled("no stops");
    for (const StopRow& s : rows) {
        char label[64];
        std::snprintf(label, sizeof label, "%dx ", s.count);
        // A count of 3 reads "3x " before the site. When no object has the script, a click leaves
        // the selection as it was.
        if (ImGui::Selectable((label + s.site).c_str(), false)) model_.selectStop(s.site);
    }
}

void InspectorView::drawPrefs() {
    for (const ValueRow& p : model_.prefs()) {
        ImGui::TextUnformatted(p.name.c_str());
        ImGui::SameLine();
        json out;
        // The "pref " prefix keeps this editor's id, and so its text buffer, apart from a global
        // of the same name.
        if (editValue("pref " + p.name, p.kind, p.value, out)) {
            if (p.kind == "float" && out.is_number()) out = out.get<double>();  // stays a float preference
            show(model_.setPref(p.name, out));
        }
    }
}

void InspectorView::drawGlobals() {
    ImGui::InputText("filter", &filter_);
    for (const ValueRow& g : model_.globals()) {
        // The match is a case-sensitive substring; an empty filter shows every global.
        if (!filter_.empty() && g.name.find(filter_) == std::string::npos) continue;
        ImGui::TextUnformatted(g.name.c_str());
        ImGui::SameLine();
        json out;
        if (editValue("global " + g.name, g.kind, g.value, out)) show(model_.setGlobal(g.name, out));
    }
}

void InspectorView::draw(bool& open) {
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(440, 620), ImGuiCond_FirstUseEver);
    // End() must follow Begin() even when it returns false for a collapsed window, so it stands
    // outside this block.
    if (ImGui::Begin("Inspector (F2)", &open)) {
        // Drawn before the sections, so an error raised by an edit below appears on the next
        // frame.
        if (!error_.empty()) ImGui::TextColored(kErrorColour, "%s", error_.c_str());
        if (ImGui::CollapsingHeader("Game", ImGuiTreeNodeFlags_DefaultOpen)) drawGame();
        if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen)) drawTree();
        if (ImGui::CollapsingHeader("Selected object", ImGuiTreeNodeFlags_DefaultOpen)) drawSelected();
        if (ImGui::CollapsingHeader("Stops")) drawStops();
        if (ImGui::CollapsingHeader("Preferences")) drawPrefs();
        if (ImGui::CollapsingHeader("Game state")) drawGlobals();
    }
    ImGui::End();
}

}  // namespace tri::app
