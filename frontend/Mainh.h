#pragma once
// The four-mode menu: four modes of three levels each, and an exit dialog on the
// device's back key.
//
//   start panel --Playy--> mode choice --ModeM--> that mode's level panel
//   level panel --ModeMlevelL--> cover (2 s of game time) --> scene 3 × (M − 1) + L
//
// `Backbuton` returns from a level panel to the mode choice. The back (escape)
// key opens `ExitPanel` over any panel; `NoExit` closes it and `YesExit` ends
// the program. Each level button sets its level's flag (Mainh.one ... twelve)
// and clears the other eleven, so a later choice in the same run loads only the
// later level. A level whose scene is missing from the build list is refused by
// the engine with a diagnostic.
//
// `RAte` opens the build settings' "otherGamePage", `More` its "makerListing";
// a build without one opens nothing.
//
// What the designer must provide: the panels below and the button-sound object.
#include <array>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Mainh : public Script {
    TRI_TYPE(Mainh)
public:
    static constexpr double kCoverSeconds = 2.0;  // the cover before the level loads
    static constexpr int kLevelsPerMode = 3;
    static constexpr int kLevels = 12;

    // Designer-set.
    Ref<GameObject> Startpanel;
    Ref<GameObject> ButtonSoundd;
    Ref<GameObject> Loadingpanel;  // the cover while the level loads
    Ref<GameObject> SelectLevel;   // the mode choice
    Ref<GameObject> firstmode, secondmode, thirdmode, fourthmode;  // each mode's level panel
    Ref<GameObject> ExitPanel;     // the exit confirmation
    // The chosen level is one of the game state's Mainh.one ... Mainh.twelve.

    static void describe(Describe<Mainh>& d);

    void update() override;

    void YesExit();
    void NoExit();
    void Playy();
    void BackTostartPanel();
    void Mode1() { showMode(firstmode); }
    void Mode2() { showMode(secondmode); }
    void Mode3() { showMode(thirdmode); }
    void Mode4() { showMode(fourthmode); }
    void Backbuton();
    void Mode1level1() { chooseLevel(1, 1); }
    void Mode1level2() { chooseLevel(1, 2); }
    void Mode1level3() { chooseLevel(1, 3); }
    void Mode2level1() { chooseLevel(2, 1); }
    void Mode2level2() { chooseLevel(2, 2); }
    void Mode2level3() { chooseLevel(2, 3); }
    void Mode3level1() { chooseLevel(3, 1); }
    void Mode3level2() { chooseLevel(3, 2); }
    void Mode3level3() { chooseLevel(3, 3); }
    void Mode4level1() { chooseLevel(4, 1); }
    void Mode4level2() { chooseLevel(4, 2); }
    void Mode4level3() { chooseLevel(4, 3); }
    void RAte();
    void More();
    void BtnSound();

    // Hides the mode panels, waits out the cover, loads the chosen level.
    Sequence Loadingg();

    // The scene of level L of mode M.
    static constexpr int sceneOf(int mode, int levelInMode) { return kLevelsPerMode * (mode - 1) + levelInMode; }

private:
    void soundOff() { ButtonSoundd->setActive(false); }
    void showMode(Ref<GameObject>& modePanel);
    void chooseLevel(int mode, int levelInMode);
    // Flag k - 1 marks the level of scene k.
    static std::array<bool*, kLevels> flags();
};

}  // namespace tri::game
