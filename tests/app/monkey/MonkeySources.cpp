// The monkey's sources, compiled into the program's tests beside the commands
// (app/Program.cpp adds `monkey`).
#include "app/monkey/InputScript.cpp"
#include "app/monkey/Monkey.cpp"
#include "app/monkey/MonkeyPlayer.cpp"
