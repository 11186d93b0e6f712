// Must not compile: the engine sees no game state.
#include "core/Names.h"
