// The scenario language and the program's commands live in the triform program
// (app/), which the test programs do not link; their sources are compiled into
// this test program (the fixture scripts come from the test support library).
#include "app/scenario/Parser.cpp"
#include "app/scenario/Runner.cpp"
#include "app/scenario/RunCommand.cpp"
#include "app/scenario/Writes.cpp"
