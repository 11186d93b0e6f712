/*
 * Switches between briefing and play: start stops time, swaps the play displays for the panel and
 * picks its text by scene index, and OkBtn reverses those switches.
 */
#include "level/Level1Instructions.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void Level1Instructions::start() {
    engine().setTimeScale(0.0f);
    minimap->setActive(false);
    Robotcanvas->setActive(false);
    InstructionPanel->setActive(true);
    const int scene = engine().sceneIndex();
    // The tests are independent, so a scene in both sets would end up with the second text.
    if (scenes::EliminateText.contains(scene)) InstructiuonText->setText(std::string(kEliminateText));
    if (scenes::ShootDownText.contains(scene)) InstructiuonText->setText(std::string(kShootDownText));
}

void Level1Instructions::OkBtn() {
    engine().setTimeScale(1.0f);
    InstructionPanel->setActive(false);
    minimap->setActive(true);
    Robotcanvas->setActive(true);
}

TRI_REGISTER(Level1Instructions)

}  // namespace tri::game
