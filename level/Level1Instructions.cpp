#include "level/Level1Instructions.h"

#include "platform/engine/Engine.h"

namespace tri {

namespace {
constexpr int kEliminateFirst = 1, kEliminateLast = 3;
constexpr int kShootDownFirst = 10, kShootDownLast = 12;
}  // namespace

void Level1Instructions::start() {
    engine().setTimeScale(0.0f);
    minimap->setActive(false);
    Robotcanvas->setActive(false);
    InstructionPanel->setActive(true);
    const int scene = engine().sceneIndex();
    if (scene >= kEliminateFirst && scene <= kEliminateLast) InstructiuonText->setText(std::string(kEliminateText));
    if (scene >= kShootDownFirst && scene <= kShootDownLast) InstructiuonText->setText(std::string(kShootDownText));
}

void Level1Instructions::OkBtn() {
    engine().setTimeScale(1.0f);
    InstructionPanel->setActive(false);
    minimap->setActive(true);
    Robotcanvas->setActive(true);
}

TRI_REGISTER(Level1Instructions)

}  // namespace tri
