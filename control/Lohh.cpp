/*
 * Re-aims this object on each update without moving it.
 */
#include "control/Lohh.h"

namespace tri::game {

void Lohh::update() { transform().lookAt(target->transform().position()); }

TRI_REGISTER(Lohh)

}  // namespace tri::game
