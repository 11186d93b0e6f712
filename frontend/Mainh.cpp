/*
 * Switches panels directly from the button handlers; the frame hook only watches the back key.
 * There is no start hook, so the panels begin as the scene has them. A level choice is turned into
 * a scene number, kept as one of twelve shared flags, and read back by `Loadingg` after the cover.
 */
#include "frontend/Mainh.h"

#include "core/GameState.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/Services.h"

namespace tri::game {

// Each level button has its own wrapper without arguments, which passes a fixed mode and level to
// `chooseLevel`.
void Mainh::describe(Describe<Mainh>& d) {
    d.field("Startpanel", &Mainh::Startpanel);
    d.field("ButtonSoundd", &Mainh::ButtonSoundd);
    d.field("Loadingpanel", &Mainh::Loadingpanel);
    d.field("SelectLevel", &Mainh::SelectLevel);
    d.field("firstmode", &Mainh::firstmode);
    d.field("secondmode", &Mainh::secondmode);
    d.field("thirdmode", &Mainh::thirdmode);
    d.field("fourthmode", &Mainh::fourthmode);
    d.field("ExitPanel", &Mainh::ExitPanel);
    d.handler("YesExit", &Mainh::YesExit);
    d.handler("NoExit", &Mainh::NoExit);
    d.handler("Playy", &Mainh::Playy);
    d.handler("BackTostartPanel", &Mainh::BackTostartPanel);
    d.handler("Mode1", &Mainh::Mode1);
    d.handler("Mode2", &Mainh::Mode2);
    d.handler("Mode3", &Mainh::Mode3);
    d.handler("Mode4", &Mainh::Mode4);
    d.handler("Backbuton", &Mainh::Backbuton);
    d.handler("Mode1level1", &Mainh::Mode1level1);
    d.handler("Mode1level2", &Mainh::Mode1level2);
    d.handler("Mode1level3", &Mainh::Mode1level3);
    d.handler("Mode2level1", &Mainh::Mode2level1);
    d.handler("Mode2level2", &Mainh::Mode2level2);
    d.handler("Mode2level3", &Mainh::Mode2level3);
    d.handler("Mode3level1", &Mainh::Mode3level1);
    d.handler("Mode3level2", &Mainh::Mode3level2);
    d.handler("Mode3level3", &Mainh::Mode3level3);
    d.handler("Mode4level1", &Mainh::Mode4level1);
    d.handler("Mode4level2", &Mainh::Mode4level2);
    d.handler("Mode4level3", &Mainh::Mode4level3);
    d.handler("RAte", &Mainh::RAte);
    d.handler("More", &Mainh::More);
    d.handler("BtnSound", &Mainh::BtnSound);
    d.sequence("Loadingg", &Mainh::Loadingg);
}

// Grouped by mode, three entries each: positions 0 to 2 are mode 1, 3 to 5 mode 2. This order has
// to agree with `sceneOf`, since position k - 1 stands for scene k.
std::array<bool*, Mainh::kLevels> Mainh::flags() {
    namespace s = state::Mainh;
    return {&s::one, &s::two, &s::three, &s::four, &s::five, &s::six,
            &s::seven, &s::eight, &s::nine, &s::ten, &s::eleven, &s::twelve};
}

void Mainh::update() {
    // Activates and does not toggle, so pressing the key again leaves the dialog open; `NoExit` is
    // what closes it.
    if (input(*this).backKeyDown()) ExitPanel->setActive(true);
}

void Mainh::YesExit() { services(engine()).quit(); }

void Mainh::NoExit() { ExitPanel->setActive(false); }

void Mainh::Playy() {
    SelectLevel->setActive(true);
    soundOff();
    Startpanel->setActive(false);
}

void Mainh::BackTostartPanel() {
    soundOff();
    Startpanel->setActive(true);
    SelectLevel->setActive(false);
}

// Hides only the mode choice. It relies on being called from there, when no other mode's panel is
// open.
void Mainh::showMode(Ref<GameObject>& modePanel) {
    SelectLevel->setActive(false);
    modePanel->setActive(true);
}

// Does not track which mode is open, so it closes all four panels; this works from any of them.
void Mainh::Backbuton() {
    firstmode->setActive(false);
    secondmode->setActive(false);
    thirdmode->setActive(false);
    fourthmode->setActive(false);
    SelectLevel->setActive(true);
}

void Mainh::chooseLevel(int mode, int levelInMode) {
    // Mode 3, level 2 gives 3 × (3 − 1) + 2 = 8, so position 7, `eight`, is the one flag set
    // below.
    const int scene = sceneOf(mode, levelInMode);
    const auto all = flags();
    for (int k = 1; k <= kLevels; ++k) *all[static_cast<size_t>(k - 1)] = k == scene;
    Loadingpanel->setActive(true);
    startSequence(&Mainh::Loadingg);
}

void Mainh::RAte() {
    soundOff();
    services(engine()).web().open(WebPages::kOtherGamePage);
}

void Mainh::More() {
    soundOff();
    services(engine()).web().open(WebPages::kMakerListing);
}

void Mainh::BtnSound() { ButtonSoundd->setActive(true); }

Sequence Mainh::Loadingg() {
    // The flags name a scene, not a panel, so all four are hidden whichever mode was chosen.
    firstmode->setActive(false);
    secondmode->setActive(false);
    thirdmode->setActive(false);
    fourthmode->setActive(false);
    co_await wait(kCoverSeconds);
    const auto all = flags();
    // k is both the flag's number and the build index handed to the engine, so the build list has
    // to keep the levels in this order from index 1.
    for (int k = 1; k <= kLevels; ++k)
        if (*all[static_cast<size_t>(k - 1)]) engine().loadScene(k);
    stopSequence(&Mainh::Loadingg);
}

TRI_REGISTER(Mainh)

}  // namespace tri::game
