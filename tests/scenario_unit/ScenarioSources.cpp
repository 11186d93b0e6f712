// The scenario language lives in the triform program (app/scenario/), which the
// test programs do not link; its sources are compiled into this test program.
#include "app/scenario/Parser.cpp"
#include "app/scenario/Runner.cpp"
#include "app/scenario/fixture_scripts/FixtureScripts.cpp"
#include "app/scenario/RunCommand.cpp"
