#pragma once
// The main menu: start panel, then the form choice, then the level choice, then
// the loading panel.
//
//   start panel --Playy--> cover (1 s of game time) --> form choice
//   form choice --Lion--> level choice (big cat selected)
//   level choice --StartGame(level)--> loading panel (count = level)
//
// The back handlers step back one panel. The cover's second counts game time,
// so behind the consent dialog (time scale 0) `Playy` shows the cover and the
// form choice comes one second after time runs again. `StartGame` writes only
// `count`: a level chosen without `Lion` keeps the form selected before.
//
// `StartGame` takes the level's build index as its button argument. An index
// with no scene in the build list is refused with a diagnostic and the level
// choice stays on screen, so a mistyped button never leaves the player behind
// a loading panel that cannot load.
//
// Button sound: every button also calls `BtnSound`, which activates
// `ButtonSoundd` (its sound plays on activation); the action handlers
// deactivate it first so the next activation plays again.
//
// What the designer must provide: the five panels and the button-sound object.
// `RAte` and `More` open the build settings' "storePage" and "makerListing"
// addresses; a build without one opens nothing.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class MainmenuScript : public Script {
    TRI_TYPE(MainmenuScript)
public:
    static constexpr double kCoverSeconds = 1.0;  // the cover between start panel and form choice

    // Designer-set.
    Ref<GameObject> Startpanel;     // play, rate, more games
    Ref<GameObject> ButtonSoundd;   // plays the click when activated
    Ref<GameObject> Loadingpanel;   // holds the loading screen
    Ref<GameObject> SelectLevel;    // the level choice
    Ref<GameObject> SelectAnimal;   // the form choice
    Ref<GameObject> fazoolLoading;  // the brief cover before the form choice
    // The selected form and the scene to load are the game state's
    // MainmenuScript.DoziDoRurizINT and MainmenuScript.count.

    static void describe(Describe<MainmenuScript>& d) {
        d.field("Startpanel", &MainmenuScript::Startpanel);
        d.field("ButtonSoundd", &MainmenuScript::ButtonSoundd);
        d.field("Loadingpanel", &MainmenuScript::Loadingpanel);
        d.field("SelectLevel", &MainmenuScript::SelectLevel);
        d.field("SelectAnimal", &MainmenuScript::SelectAnimal);
        d.field("fazoolLoading", &MainmenuScript::fazoolLoading);
        d.handler("Playy", &MainmenuScript::Playy);
        d.handler("BackTostartPanel", &MainmenuScript::BackTostartPanel);
        d.handler("Lion", &MainmenuScript::Lion);
        d.handler("BackTpSelectanimal", &MainmenuScript::BackTpSelectanimal);
        d.handler("StartGame", &MainmenuScript::StartGame);
        d.handler("RAte", &MainmenuScript::RAte);
        d.handler("More", &MainmenuScript::More);
        d.handler("BtnSound", &MainmenuScript::BtnSound);
        d.sequence("loadd", &MainmenuScript::loadd);
    }

    void start() override;

    void Playy();
    void BackTostartPanel();
    void Lion();
    void BackTpSelectanimal();
    void StartGame(int level);
    void RAte();
    void More();
    void BtnSound();

    // The cover, then the form choice.
    Sequence loadd();

private:
    void soundOff() { ButtonSoundd->setActive(false); }
};

}  // namespace tri::game
