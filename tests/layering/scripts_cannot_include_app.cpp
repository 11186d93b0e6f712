// Must not compile: scripts do not see the program.
#include "app/Launch.h"
