// Must not compile: the engine sees no script.
#include "level/Timer.h"
