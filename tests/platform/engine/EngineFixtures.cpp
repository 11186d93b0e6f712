/*
 * Registers the two fixture scripts in one place, outside their header.
 */
#include "tests/platform/engine/EngineFixtures.h"

namespace tri::test {
TRI_REGISTER(Recorder)
TRI_REGISTER(Quiet)
}  // namespace tri::test
