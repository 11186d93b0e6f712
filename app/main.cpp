// triform: plays the game headless, validates content, runs scenarios.
#include "app/Program.h"

int main(int argc, char** argv) { return tri::app::runProgram(argc, argv); }
