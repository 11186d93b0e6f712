#include "combat/EnemyPuch.h"

#include "core/Globals.h"

TRI_GLOBAL(EnemyPuch, counter)
