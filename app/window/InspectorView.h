#pragma once
// The inspector's Dear ImGui window: a thin drawing of InspectorModel (what it
// shows and how edits apply live there). Fields edit by their kind: a check box
// for flags, number boxes for numbers and vectors (applied on Enter), text for
// texts and references (an object path; empty for none), JSON for lists.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/window/InspectorModel.h"

namespace tri::app {

class InspectorView {
public:
    explicit InspectorView(InspectorModel& model) : model_(model) {}
    // Draws the window inside the current ImGui frame; `open` goes false when closed.
    void draw(bool& open);

private:
    void drawGame();
    void drawTree();
    void drawTreeRow(const TreeRow& row, int id);
    void drawSelected();
    void drawStops();
    void drawPrefs();
    void drawGlobals();
    // One value's editor; true with the new value in `out` when it was changed.
    bool editValue(const std::string& id, const std::string& kind, const nlohmann::json& value, nlohmann::json& out);
    void show(const EditResult& r);

    InspectorModel& model_;
    std::map<std::string, std::string> texts_;  // text of each text editor, by editor id
    std::string editing_;                       // the text editor being typed into
    std::string filter_;                        // shown globals contain it
    std::string error_;                         // the last edit that was refused
};

}  // namespace tri::app
