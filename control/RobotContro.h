#pragma once
// The robot's punch and kick buttons. A press plays the blow's clip at once (a
// clip already playing goes on) and hides the blow's companion object until the
// scene signals the blow is over by calling `Punch` or `Kick` (a widget, or the
// end of the clip). Every press sets RobotContro.PuchON, which nothing clears.
//
// What the designer must provide: `robot` with an Animation holding "Punch" and
// "Kick"; the `punch` and `kick` objects; buttons bound to PunchDown and
// KickDown, and something that calls Punch and Kick.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class RobotContro : public tri::Script {
    TRI_TYPE(RobotContro)
public:
    tri::Ref<tri::GameObject> robot;
    tri::Ref<tri::GameObject> punch;  // hidden from a punch until Punch
    tri::Ref<tri::GameObject> kick;   // hidden from a kick until Kick

    static void describe(tri::Describe<RobotContro>& d) {
        d.field("robot", &RobotContro::robot);
        d.field("punch", &RobotContro::punch);
        d.field("kick", &RobotContro::kick);
        d.handler("PunchDown", &RobotContro::PunchDown);
        d.handler("KickDown", &RobotContro::KickDown);
        d.handler("Punch", &RobotContro::Punch);
        d.handler("Kick", &RobotContro::Kick);
    }

    void PunchDown();
    void KickDown();
    void Punch();
    void Kick();
};

}  // namespace tri::game
