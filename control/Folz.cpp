/*
 * Keeps this object exactly on its target, without offset or smoothing.
 */
#include "control/Folz.h"

namespace tri::game {

void Folz::update() { transform().setPosition(Target->transform().position()); }

TRI_REGISTER(Folz)

}  // namespace tri::game
