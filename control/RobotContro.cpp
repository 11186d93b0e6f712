/*
 * Starts a punch or kick on its button's press by playing the clip, hiding the blow's companion
 * object and raising a shared flag; a separate call shows the object again.
 */
#include "control/RobotContro.h"

#include "core/GameState.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"

namespace tri::game {

void RobotContro::PunchDown() {
    robot->require<Animation>().play(clips::Punch);
    punch->setActive(false);
    state::RobotContro::PuchON = true;
}

void RobotContro::KickDown() {
    kick->setActive(false);
    state::RobotContro::PuchON = true;
    robot->require<Animation>().play(clips::Kick);
}

void RobotContro::Punch() { punch->setActive(true); }
void RobotContro::Kick() { kick->setActive(true); }

TRI_REGISTER(RobotContro)

}  // namespace tri::game
