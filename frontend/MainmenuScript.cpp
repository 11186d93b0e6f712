#include "frontend/MainmenuScript.h"

#include "core/Globals.h"

TRI_GLOBAL(MainmenuScript, DoziDoRurizINT)
TRI_GLOBAL(MainmenuScript, count)
