// The soak, compiled into the program's tests beside the commands (app/Program.cpp adds `soak`).
#include "app/monkey/Soak.cpp"
