/*
 * Switches the scene from chase to fight on one trigger entry, then holds game time at zero until
 * the panel's button calls OkBtn.
 */
#include "world/ChaseTOFight.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"

namespace tri::game {

void ChaseTOFight::onTriggerEnter(tri::Collider& other) {
    if (other.tag() != tags::ChaseCar) return;
    garage->require<tri::BoxCollider>().setEnabled(true);
    EnemyRobot->setActive(true);
    engine().destroy(*enemycar);
    engine().setTimeScale(0.0f);
    InstructionPanel->setActive(true);
    InstructiuonText->setText(std::string(kFightText));
}

void ChaseTOFight::OkBtn() {
    // Undoes the stop made in onTriggerEnter; nothing else in this class restarts time.
    engine().setTimeScale(1.0f);
    InstructionPanel->setActive(false);
}

TRI_REGISTER(ChaseTOFight)

}  // namespace tri::game
