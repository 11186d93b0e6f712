#pragma once
// The start-of-level instruction panel: time stops and the robot's canvas and
// the minimap hide behind it until its OK button. In the scenes of the first
// levels and of the last ones the instruction text is set by the script; other
// scenes keep the text the designer wrote.
#include <string_view>

#include "core/StartOrder.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class Level1Instructions : public Script {
    TRI_TYPE(Level1Instructions)
public:
    static constexpr std::string_view kEliminateText = " Eliminate the Enemy Robots ";   // build indices 1-3
    static constexpr std::string_view kShootDownText = " Shoot down the Enemy Robots ";  // build indices 10-12

    // Designer-set.
    Ref<GameObject> InstructionPanel;
    Ref<GameObject> Robotcanvas;  // the robot's heads-up canvas, hidden behind the panel
    Ref<GameObject> minimap;      // hidden behind the panel
    Ref<Text> InstructiuonText;

    static void describe(Describe<Level1Instructions>& d) {
        d.field("InstructionPanel", &Level1Instructions::InstructionPanel);
        d.field("Robotcanvas", &Level1Instructions::Robotcanvas);
        d.field("minimap", &Level1Instructions::minimap);
        d.field("InstructiuonText", &Level1Instructions::InstructiuonText);
        d.handler("OkBtn", &Level1Instructions::OkBtn);
        d.order(startOrder::kBriefing);  // core/StartOrder.h
    }

    void start() override;
    // OK button of the panel: play starts.
    void OkBtn();
};

}  // namespace tri::game
