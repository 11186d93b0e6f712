/*
 * Measures the offset once, then reapplies it in lateUpdate, after updates that may move the
 * player.
 */
#include "control/CameraFollow.h"

namespace tri::game {

void CameraFollow::start() { offset = transform().position() - player->transform().position(); }
void CameraFollow::lateUpdate() { transform().setPosition(player->transform().position() + offset); }

TRI_REGISTER(CameraFollow)

}  // namespace tri::game
