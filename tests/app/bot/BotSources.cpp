// The bot's sources, compiled into the program's tests beside the commands
// (app/Program.cpp adds `demo` and `scenes`).
#include "app/bot/Demo.cpp"
#include "app/bot/NavMesh.cpp"
#include "app/bot/Panels.cpp"
#include "app/bot/PlayerBot.cpp"
#include "app/bot/Timeline.cpp"
