#pragma once
// The global game state: the process-wide counters and flags the scripts share,
// grouped by the script class that owns them and named as the game addresses
// them (`state::Genral::Enemycounter` is "Genral.Enemycounter"). They live for
// the whole run of the program: a scene load resets none of them, only the
// scripts that write them do.
//
// Each one is registered by name with its program-start value (core/Globals.h),
// so scenarios and diagnostics read and set it by name and resetGameState()
// brings the whole state back to program start. Scripts read and assign these
// directly; they never reach another script's statics.
namespace tri::game {

// Every global back to its program-start value, as in a new process. Tests and
// scenarios start from it.
void resetGameState();

namespace state {

namespace MainmenuScript {
// Selected form: 0 big cat, 1 robot, 2 car (see core/Form.h); other values
// select nothing. Per-form lists of designer objects are indexed by it.
inline int DoziDoRurizINT = 0;
// Build index of the scene the loading screen loads.
inline int count = 0;
}  // namespace MainmenuScript

namespace Genral {
// Kills of the level, shown counting up.
inline int Enemycounter = 0;
// The robot's shooting mode is on; no level start resets it.
inline bool shoterbool = false;
}  // namespace Genral

namespace BasicAI2 {
// Fighter robots killed in this level (counted 3 s after each death).
inline int counter = 0;
// A dead fighter is not yet counted; the NewShoot gunners hold fire meanwhile.
inline bool deathbool = false;
}  // namespace BasicAI2

namespace EnemyPuch {
// Brawlers killed in this level.
inline int counter = 0;
}  // namespace EnemyPuch

namespace EnmyLife {
// Armed robots killed; nothing reads it.
inline int Counter = 0;
}  // namespace EnmyLife

namespace TankShooting {
// The hero is dead: the player's guns fire nothing.
inline bool whengameover = false;
}  // namespace TankShooting

namespace EnemyShoot {
// Every EnemyShoot gun fires while set (the player is in range).
inline bool chalao = false;
}  // namespace EnemyShoot

namespace EnemyShoot1 {
// Declared only: nothing writes or reads it.
inline bool chalao = false;
}  // namespace EnemyShoot1

namespace NewShoot {
// Shared firing flag of the NewShoot guns.
inline bool chalao = false;
}  // namespace NewShoot

namespace NewShoot1 {
// Shared firing flag of the NewShoot1 guns.
inline bool chalao = false;
}  // namespace NewShoot1

namespace joystick {
// A special move is running: the on-foot joystick chooses no clips.
inline bool joyR = false;
// Index of the steered character in the joystick's character list; always 0.
inline int a = 0;
// A touch holds the on-foot knob; shared by every joystick.
inline bool isJoyStickTouched = false;
// The fast-run effect is on.
inline bool BlurEffectON = false;
}  // namespace joystick

namespace joystickmouse {
// As joystick.joyR, for the touch-or-mouse joystick.
inline bool joyR = false;
// Index of the steered character; always 0.
inline int a = 0;
}  // namespace joystickmouse

namespace PlayerJoyStickMouse1 {
// A touch or the mouse holds the shooting-stance knob.
inline bool isJoyStickTouched = false;
}  // namespace PlayerJoyStickMouse1

namespace LookAtt {
// The form whose target the look-at camera uses.
inline int changer = 0;
}  // namespace LookAtt

namespace RobotContro {
// A blow was pressed; never cleared.
inline bool PuchON = false;
}  // namespace RobotContro

namespace Mainh {
// Which of the four-mode menu's twelve levels was chosen.
inline bool one = false, two = false, three = false, four = false, five = false, six = false;
inline bool seven = false, eight = false, nine = false, ten = false, eleven = false, twelve = false;
}  // namespace Mainh

namespace MainMenu {
// Which of the ten-level menu's levels was chosen.
inline bool one = false, two = false, three = false, four = false, five = false;
inline bool six = false, seven = false, eight = false, nine = false, ten = false;
// The car shown in its carousel.
inline int counter = 0;
}  // namespace MainMenu

}  // namespace state
}  // namespace tri::game
