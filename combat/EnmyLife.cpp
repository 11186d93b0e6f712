#include "combat/EnmyLife.h"

#include "core/Globals.h"

TRI_GLOBAL(EnmyLife, Counter)
