#pragma once
// The ten-level menu with a carousel of two cars.
//
//   start panel --Playy--> (the carousel) --StartGame--> ten-level panel
//   level panel --LevelN--> cover (2 s of game time) --> scene N
//
// Every frame the score label shows the stored "score" truncated toward zero
// (499.9 shows 499), and the carousel shows car `counter` (MainMenu.counter):
// car 1 always offers Play; car 2 offers Play once bought ("car2" = 2) and the
// buy button before. `Next` and `previous` move the counter freely; the frame
// folds 0 into 2 at once and 3 into 1 after choosing the buttons, so `Next` on
// car 2 shows car 1's buttons from the following frame. `Unlock` on car 2 with
// a score of at least 500 spends 500 and buys it; otherwise nothing changes.
// Nothing in the game raises "score", so with a fresh store car 2 stays locked.
//
// Each level button sets its flag (MainMenu.one ... ten) and clears the other
// nine, so a later choice in the same run loads only the later level.
//
// `RAte` opens the build settings' "otherGamePage", `More` its "makerListing";
// a build without one opens nothing.
//
// What the designer must provide: the panels, the score label, the two
// carousel buttons and the button-sound object.
#include <array>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class MainMenu : public Script {
    TRI_TYPE(MainMenu)
public:
    static constexpr double kCoverSeconds = 2.0;  // the cover before the level loads
    static constexpr int kLevels = 10;
    static constexpr float kCarPrice = 500.0f;
    static constexpr int kFirstCar = 1, kSecondCar = 2;
    static constexpr int kSecondCarBought = 2;  // "car2" once bought

    // Designer-set.
    Ref<GameObject> Startpanel;
    Ref<GameObject> ButtonSoundd;
    Ref<GameObject> Loadingpanel;  // the cover while the level loads
    Ref<GameObject> SelectLevel;   // the ten-level panel
    Ref<Text> scoretxt;            // the score
    Ref<GameObject> Playbtn;       // the carousel's play button
    Ref<GameObject> unlockbtn;     // the carousel's buy button
    // Runtime state: a copy of the stored score.
    float abc = 0;
    // The car shown is the game state's MainMenu.counter; the chosen level one
    // of MainMenu.one ... ten.

    static void describe(Describe<MainMenu>& d);

    void start() override;
    void update() override;

    void Playy();
    void BackTostartPanel();
    void Next();
    void previous();
    void StartGame();
    void Unlock();
    void Level1() { chooseLevel(1); }
    void Level2() { chooseLevel(2); }
    void Level3() { chooseLevel(3); }
    void Level4() { chooseLevel(4); }
    void Level5() { chooseLevel(5); }
    void Level6() { chooseLevel(6); }
    void Level7() { chooseLevel(7); }
    void Level8() { chooseLevel(8); }
    void Level9() { chooseLevel(9); }
    void Level10() { chooseLevel(10); }
    void RAte();
    void More();
    void BtnSound();

    // Hides the level panel, waits out the cover, loads the chosen level.
    Sequence Loadingg();

private:
    void soundOff() { ButtonSoundd->setActive(false); }
    void chooseLevel(int level);
    // Flag k - 1 marks level k (scene k).
    static std::array<bool*, kLevels> flags();
};

}  // namespace tri::game
