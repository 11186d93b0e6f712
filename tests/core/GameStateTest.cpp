// The shared game state: every global the scripts share is known by name, starts
// at its program-start value and comes back to it.
#include <gtest/gtest.h>

#include <string>

#include "core/Form.h"
#include "core/GameState.h"
#include "core/Globals.h"

using tri::Globals;
using nlohmann::json;
namespace game = tri::game;
namespace state = tri::game::state;

namespace {
// One row of the table both registry tests walk. The start value is held as json, so that int and
// bool globals fit in one list and compare directly with what get() returns.
struct Expected {
    const char* name;
    const char* kind;
    json start;
};

// Names are the registry's keys, class and member joined by a dot. The tests look up just these
// rows, so a new shared global is covered only once it has a row here.
const Expected kEveryGlobal[] = {
    {"MainmenuScript.DoziDoRurizINT", "int", 0}, {"MainmenuScript.count", "int", 0},
    {"Genral.Enemycounter", "int", 0},           {"Genral.shoterbool", "bool", false},
    {"BasicAI2.counter", "int", 0},              {"BasicAI2.deathbool", "bool", false},
    {"EnemyPuch.counter", "int", 0},             {"EnmyLife.Counter", "int", 0},
    {"TankShooting.whengameover", "bool", false}, {"EnemyShoot.chalao", "bool", false},
    {"EnemyShoot1.chalao", "bool", false},       {"NewShoot.chalao", "bool", false},
    {"NewShoot1.chalao", "bool", false},         {"joystick.joyR", "bool", false},
    {"joystick.a", "int", 0},                    {"joystick.isJoyStickTouched", "bool", false},
    {"joystick.BlurEffectON", "bool", false},    {"joystickmouse.joyR", "bool", false},
    {"joystickmouse.a", "int", 0},               {"PlayerJoyStickMouse1.isJoyStickTouched", "bool", false},
    {"LookAtt.changer", "int", 0},               {"RobotContro.PuchON", "bool", false},
    {"Mainh.one", "bool", false},    {"Mainh.two", "bool", false},   {"Mainh.three", "bool", false},
    {"Mainh.four", "bool", false},   {"Mainh.five", "bool", false},  {"Mainh.six", "bool", false},
    {"Mainh.seven", "bool", false},  {"Mainh.eight", "bool", false}, {"Mainh.nine", "bool", false},
    {"Mainh.ten", "bool", false},    {"Mainh.eleven", "bool", false}, {"Mainh.twelve", "bool", false},
    {"MainMenu.one", "bool", false}, {"MainMenu.two", "bool", false}, {"MainMenu.three", "bool", false},
    {"MainMenu.four", "bool", false}, {"MainMenu.five", "bool", false}, {"MainMenu.six", "bool", false},
    {"MainMenu.seven", "bool", false}, {"MainMenu.eight", "bool", false}, {"MainMenu.nine", "bool", false},
    {"MainMenu.ten", "bool", false}, {"MainMenu.counter", "int", 0},
};
}  // namespace

TEST(GameState, EveryGlobalIsRegisteredByNameWithItsKindAndStartValue) {
    // Other tests in the same process may have changed the globals, so the start values can be
    // checked only after a reset.
    game::resetGameState();
    for (const Expected& e : kEveryGlobal) {
        const tri::GlobalInfo* g = Globals::instance().find(e.name);
        // Stops the test on an unknown name, since the next lines go through the pointer.
        ASSERT_NE(g, nullptr) << e.name;
        EXPECT_EQ(g->kind, e.kind) << e.name;
        EXPECT_EQ(g->get(), e.start) << e.name;
    }
}

TEST(GameState, ResetBringsEveryGlobalBackAfterItWasChanged) {
    for (const Expected& e : kEveryGlobal) {
        const tri::GlobalInfo* g = Globals::instance().find(e.name);
        ASSERT_NE(g, nullptr) << e.name;
        // Each global gets a value unlike its start, true for false or 5 for 0, so a reset that
        // missed one would show. The kind is wrapped in a std::string because == on two char
        // pointers would compare addresses, not text.
        ASSERT_TRUE(g->set(std::string(e.kind) == "bool" ? json(true) : json(5))) << e.name;
    }
    EXPECT_EQ(state::Genral::Enemycounter, 5);  // the name reaches the variable the scripts use
    EXPECT_TRUE(state::BasicAI2::deathbool);
    game::resetGameState();
    for (const Expected& e : kEveryGlobal) EXPECT_EQ(Globals::instance().find(e.name)->get(), e.start) << e.name;
    // Reads the variable itself, not the registry, to show that the reset reached what the scripts
    // use.
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 0);
}

TEST(Form, StoredIndexConvertsBothWaysAndOtherValuesSelectNoForm) {
    for (game::Form f : {game::Form::Cat, game::Form::Robot, game::Form::Car}) {
        EXPECT_EQ(game::formFromIndex(game::formIndex(f)), f);
        game::selectForm(f);
        EXPECT_EQ(game::selectedForm(), f);
    }
    // Holds because the loop ends on Car; another order of the list would leave another index
    // stored.
    EXPECT_EQ(state::MainmenuScript::DoziDoRurizINT, 2);  // the car is stored as 2
    // -1 and 3 lie just outside the valid indexes. Such a value must come back as an empty
    // optional, not as a Form cast from a number that names none.
    for (int other : {-1, 3, 100}) {
        state::MainmenuScript::DoziDoRurizINT = other;
        EXPECT_EQ(game::selectedForm(), std::nullopt) << other;
    }
    // The loop leaves 100 in the shared index, which would otherwise carry over into later tests.
    game::resetGameState();
}
