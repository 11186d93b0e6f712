// The program's other commands, compiled in beside the scenario sources so the
// whole command line runs in-process (app/main.cpp only calls runProgram).
#include "app/Check.cpp"
#include "app/Launch.cpp"
#include "app/Play.cpp"
#include "app/Program.cpp"
