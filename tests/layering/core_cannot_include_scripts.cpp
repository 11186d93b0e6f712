// Must not compile: the game state sees no script.
#include "control/Rotation.h"
