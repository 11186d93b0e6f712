#pragma once
// Where the chase turns into a fight. When the getaway car (tag "ChaseCar")
// enters this trigger, the garage's box collider is switched on, the enemy
// robots appear, the car is removed (at the end of the frame, so it can be
// neither hit nor reach the hideout any more) and time stops behind the
// instruction panel with the fight text. `OkBtn` resumes play.
//
// What the designer must provide: `garage` with a (disabled) BoxCollider,
// `EnemyRobot` inactive, `InstructiuonText` a Text on the panel, and the
// other references.
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class ChaseTOFight : public tri::Script {
    TRI_TYPE(ChaseTOFight)
public:
    static constexpr std::string_view kFightText = " Transform into robot form and Eliminate the Enemy Robots  ";

    // ---- designer-set ----
    tri::Ref<tri::GameObject> EnemyRobot;        // the fight's robots, inactive until then
    tri::Ref<tri::GameObject> enemycar;          // the getaway car
    tri::Ref<tri::GameObject> garage;            // its box collider is switched on
    tri::Ref<tri::GameObject> InstructionPanel;  // its OK button is bound to OkBtn
    tri::Ref<tri::Text> InstructiuonText;

    static void describe(tri::Describe<ChaseTOFight>& d) {
        d.field("EnemyRobot", &ChaseTOFight::EnemyRobot);
        d.field("enemycar", &ChaseTOFight::enemycar);
        d.field("garage", &ChaseTOFight::garage);
        d.field("InstructionPanel", &ChaseTOFight::InstructionPanel);
        d.field("InstructiuonText", &ChaseTOFight::InstructiuonText);
        d.handler("OkBtn", &ChaseTOFight::OkBtn);
    }

    void onTriggerEnter(tri::Collider& other) override;
    // Resumes play for the fight.
    void OkBtn();
};

}  // namespace tri::game
