/*
 * Enters the shared state variables in the Globals registry through one static registrar each,
 * built during static initialisation, and offers a single call that resets them. A variable added
 * to the header also needs a line here; without it, lookup by name and resetGameState() would both
 * miss it.
 */
#include "core/GameState.h"

#include "core/Globals.h"

// Every global joins the registry here, in one place, so none is left out by a
// script that is not linked or not yet written.
namespace tri::game::state {

// Expands to a static registrar that adds "MainmenuScript.DoziDoRurizINT" with kind "int" and
// start value 0; the unqualified class name resolves because this sits inside namespace state.
TRI_GLOBAL(MainmenuScript, DoziDoRurizINT)
TRI_GLOBAL(MainmenuScript, count)
TRI_GLOBAL(Genral, Enemycounter)
TRI_GLOBAL(Genral, shoterbool)
TRI_GLOBAL(BasicAI2, counter)
TRI_GLOBAL(BasicAI2, deathbool)
TRI_GLOBAL(EnemyPuch, counter)
TRI_GLOBAL(EnmyLife, Counter)
TRI_GLOBAL(TankShooting, whengameover)
TRI_GLOBAL(EnemyShoot, chalao)
TRI_GLOBAL(EnemyShoot1, chalao)
TRI_GLOBAL(NewShoot, chalao)
TRI_GLOBAL(NewShoot1, chalao)
TRI_GLOBAL(joystick, joyR)
TRI_GLOBAL(joystick, a)
TRI_GLOBAL(joystick, isJoyStickTouched)
TRI_GLOBAL(joystick, BlurEffectON)
TRI_GLOBAL(joystickmouse, joyR)
TRI_GLOBAL(joystickmouse, a)
TRI_GLOBAL(PlayerJoyStickMouse1, isJoyStickTouched)
TRI_GLOBAL(LookAtt, changer)
TRI_GLOBAL(RobotContro, PuchON)
TRI_GLOBAL(Mainh, one)
TRI_GLOBAL(Mainh, two)
TRI_GLOBAL(Mainh, three)
TRI_GLOBAL(Mainh, four)
TRI_GLOBAL(Mainh, five)
TRI_GLOBAL(Mainh, six)
TRI_GLOBAL(Mainh, seven)
TRI_GLOBAL(Mainh, eight)
TRI_GLOBAL(Mainh, nine)
TRI_GLOBAL(Mainh, ten)
TRI_GLOBAL(Mainh, eleven)
TRI_GLOBAL(Mainh, twelve)
TRI_GLOBAL(MainMenu, one)
TRI_GLOBAL(MainMenu, two)
TRI_GLOBAL(MainMenu, three)
TRI_GLOBAL(MainMenu, four)
TRI_GLOBAL(MainMenu, five)
TRI_GLOBAL(MainMenu, six)
TRI_GLOBAL(MainMenu, seven)
TRI_GLOBAL(MainMenu, eight)
TRI_GLOBAL(MainMenu, nine)
TRI_GLOBAL(MainMenu, ten)
TRI_GLOBAL(MainMenu, counter)

}  // namespace tri::game::state

namespace tri::game {

// Restores values only; the registrations themselves stay in place.
void resetGameState() { Globals::instance().resetAll(); }

}  // namespace tri::game
