/*
 * Splits the menu between button handlers and a redraw on every frame. `Next` and `previous` only
 * move the shared counter; `update` brings it back into range and picks the matching button. A
 * level choice travels through ten shared flags: `chooseLevel` writes them and `Loadingg` reads
 * them once the cover has been up long enough.
 */
#include "frontend/MainMenu.h"

#include "core/GameState.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/ui/NumberFormat.h"

namespace tri::game {

// `chooseLevel` is not registered; buttons reach it through the wrappers `Level1` to `Level10`,
// which take no argument.
void MainMenu::describe(Describe<MainMenu>& d) {
    d.field("Startpanel", &MainMenu::Startpanel);
    d.field("ButtonSoundd", &MainMenu::ButtonSoundd);
    d.field("Loadingpanel", &MainMenu::Loadingpanel);
    d.field("SelectLevel", &MainMenu::SelectLevel);
    d.field("scoretxt", &MainMenu::scoretxt);
    d.field("Playbtn", &MainMenu::Playbtn);
    d.field("unlockbtn", &MainMenu::unlockbtn);
    d.field("abc", &MainMenu::abc);
    d.handler("Playy", &MainMenu::Playy);
    d.handler("BackTostartPanel", &MainMenu::BackTostartPanel);
    d.handler("Next", &MainMenu::Next);
    d.handler("previous", &MainMenu::previous);
    d.handler("StartGame", &MainMenu::StartGame);
    d.handler("Unlock", &MainMenu::Unlock);
    d.handler("Level1", &MainMenu::Level1);
    d.handler("Level2", &MainMenu::Level2);
    d.handler("Level3", &MainMenu::Level3);
    d.handler("Level4", &MainMenu::Level4);
    d.handler("Level5", &MainMenu::Level5);
    d.handler("Level6", &MainMenu::Level6);
    d.handler("Level7", &MainMenu::Level7);
    d.handler("Level8", &MainMenu::Level8);
    d.handler("Level9", &MainMenu::Level9);
    d.handler("Level10", &MainMenu::Level10);
    d.handler("RAte", &MainMenu::RAte);
    d.handler("More", &MainMenu::More);
    d.handler("BtnSound", &MainMenu::BtnSound);
    d.sequence("Loadingg", &MainMenu::Loadingg);
}

// Points at the shared flags themselves, so `chooseLevel` writes and `Loadingg` reads the same
// values. The order is a rule: the entry at position k - 1 must belong to scene k, or a button
// would load another level.
std::array<bool*, MainMenu::kLevels> MainMenu::flags() {
    namespace s = state::MainMenu;
    return {&s::one, &s::two, &s::three, &s::four, &s::five, &s::six, &s::seven, &s::eight, &s::nine, &s::ten};
}

void MainMenu::start() {
    abc = engine().prefs().getFloat(prefKeys::score);
    Startpanel->setActive(true);
    // The counter is shared state, not a member, so it is set here to make the menu open on car 1.
    state::MainMenu::counter = kFirstCar;
}

void MainMenu::update() {
    const Preferences& prefs = engine().prefs();
    int& counter = state::MainMenu::counter;
    // Copied afresh on every frame, so a price check in `Unlock` works with the score the label
    // last showed.
    abc = prefs.getFloat(prefKeys::score);
    scoretxt->setText(formatTruncated(abc));
    // Must come before the button choice: `previous` on car 1 gives 0, which becomes 2 here and
    // gets car 2's buttons in this same frame.
    if (counter == 0) counter = kSecondCar;  // before the first car: the last
    if (counter == kFirstCar) {
        unlockbtn->setActive(false);
        Playbtn->setActive(true);
    }
    if (counter == kSecondCar) {
        const bool bought = prefs.getInt(prefKeys::car2) == kSecondCarBought;
        Playbtn->setActive(bought);
        unlockbtn->setActive(!bought);
    }
    // While the counter is 3 neither branch above has run, so the buttons keep their last state
    // for this frame.
    if (counter == kSecondCar + 1) counter = kFirstCar;  // after the last car: the first, next frame
}

// Opens no panel: hiding the start panel is all it takes to reach the carousel.
void MainMenu::Playy() {
    soundOff();
    Startpanel->setActive(false);
}

void MainMenu::BackTostartPanel() {
    soundOff();
    Startpanel->setActive(true);
}

void MainMenu::Next() {
    soundOff();
    ++state::MainMenu::counter;
}

void MainMenu::previous() {
    soundOff();
    --state::MainMenu::counter;
}

void MainMenu::StartGame() {
    soundOff();
    SelectLevel->setActive(true);
}

void MainMenu::Unlock() {
    soundOff();
    // The price is inclusive: a score of 500 buys and leaves 0, 620 leaves 120, and 499.9 is
    // refused although it is close. The counter test keeps a press on car 1 from spending
    // anything.
    if (abc >= kCarPrice && state::MainMenu::counter == kSecondCar) {
        abc -= kCarPrice;
        Preferences& prefs = engine().prefs();
        prefs.setInt(prefKeys::car2, kSecondCarBought);
        prefs.setFloat(prefKeys::score, abc);
    }
}

void MainMenu::chooseLevel(int level) {
    const auto all = flags();
    // One pass both sets and clears: for level 4 only position 3 becomes true, so exactly one flag
    // is left set.
    for (int k = 1; k <= kLevels; ++k) *all[static_cast<size_t>(k - 1)] = k == level;
    Loadingpanel->setActive(true);
    startSequence(&MainMenu::Loadingg);
}

void MainMenu::RAte() {
    soundOff();
    services(engine()).web().open(WebPages::kOtherGamePage);
}

void MainMenu::More() {
    soundOff();
    services(engine()).web().open(WebPages::kMakerListing);
}

// The object stays active until a handler that calls `soundOff` runs; the level buttons do not
// call it.
void MainMenu::BtnSound() { ButtonSoundd->setActive(true); }

Sequence MainMenu::Loadingg() {
    SelectLevel->setActive(false);
    co_await wait(kCoverSeconds);
    // Read after the wait, so the flags as they stand now decide the level, not those at the time
    // of the press. They are not cleared afterwards; the next choice overwrites them.
    const auto all = flags();
    for (int k = 1; k <= kLevels; ++k)
        if (*all[static_cast<size_t>(k - 1)]) engine().loadScene(k);
}

TRI_REGISTER(MainMenu)

}  // namespace tri::game
