// The scenario language lives in the triform program (app/scenario/), which the
// test programs do not link; its sources are compiled into this test program (the fixture scripts come
// from the test support library).
#include "app/scenario/Parser.cpp"
#include "app/scenario/Runner.cpp"
#include "app/scenario/RunCommand.cpp"
