#include "control/joystickmouse.h"

#include "core/Globals.h"

TRI_GLOBAL(joystickmouse, joyR)
TRI_GLOBAL(joystickmouse, a)
