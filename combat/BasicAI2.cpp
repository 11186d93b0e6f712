#include "combat/BasicAI2.h"

#include "core/Globals.h"

TRI_GLOBAL(BasicAI2, counter)
TRI_GLOBAL(BasicAI2, deathbool)
