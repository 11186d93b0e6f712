/*
 * Walks the player through the panels, each handler showing the next and hiding the one it came
 * from. Two results leave this menu as shared state: the selected form and the build index in
 * `count`, which the loading screen picks up once its panel is active.
 */
#include "frontend/MainmenuScript.h"

#include <string>

#include "core/Form.h"
#include "core/GameState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"

namespace tri::game {

void MainmenuScript::start() { Startpanel->setActive(true); }

void MainmenuScript::Playy() {
    soundOff();
    Startpanel->setActive(false);
    fazoolLoading->setActive(true);
    startSequence(&MainmenuScript::loadd);
}

// Steps back from the form choice only; the level choice is left to `BackTpSelectanimal`.
void MainmenuScript::BackTostartPanel() {
    soundOff();
    Startpanel->setActive(true);
    SelectAnimal->setActive(false);
}

void MainmenuScript::Lion() {
    soundOff();
    SelectLevel->setActive(true);
    SelectAnimal->setActive(false);
    selectForm(Form::Cat);
}

void MainmenuScript::BackTpSelectanimal() {
    soundOff();
    SelectLevel->setActive(false);
    SelectAnimal->setActive(true);
}

void MainmenuScript::StartGame(int level) {
    const auto& scenes = engine().buildList();
    // The negative test comes first, so the cast only sees values it can represent. With five
    // scenes, 0 to 4 pass and 5 is refused.
    if (level < 0 || static_cast<size_t>(level) >= scenes.size()) {
        diagnostic("MainmenuScript.StartGame: no scene with build index " + std::to_string(level) +
                   " in the build list; the level choice stays");
        return;
    }
    SelectLevel->setActive(false);
    Loadingpanel->setActive(true);
    // May follow the activation because the loading screen reads `count` in its `update`, but it
    // has to be set before that runs.
    state::MainmenuScript::count = level;
}

void MainmenuScript::RAte() {
    soundOff();
    services(engine()).web().open(WebPages::kStorePage);
}

void MainmenuScript::More() {
    soundOff();
    services(engine()).web().open(WebPages::kMakerListing);
}

void MainmenuScript::BtnSound() { ButtonSoundd->setActive(true); }

Sequence MainmenuScript::loadd() {
    co_await wait(kCoverSeconds);
    SelectAnimal->setActive(true);
    fazoolLoading->setActive(false);
    stopSequence(&MainmenuScript::loadd);
}

TRI_REGISTER(MainmenuScript)

}  // namespace tri::game
