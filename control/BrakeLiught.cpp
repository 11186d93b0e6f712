/*
 * Turns pointer events directly into the lamps' active state, storing nothing.
 */
#include "control/BrakeLiught.h"

namespace tri::game {

void BrakeLiught::onPointerDown() { brakelight->setActive(true); }
void BrakeLiught::onPointerUp() { brakelight->setActive(false); }

TRI_REGISTER(BrakeLiught)

}  // namespace tri::game
