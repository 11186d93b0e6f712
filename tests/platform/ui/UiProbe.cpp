/*
 * Registers UiProbe in a single source file, although several include its header.
 */
#include "UiFixture.h"

namespace uitest {
TRI_REGISTER(UiProbe)
}
