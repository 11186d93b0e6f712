#pragma once
// The robbers' hideout. When the getaway car (tag "ChaseCar") enters this
// trigger the mission is lost: the failure panel comes up, the minimap goes,
// the player's car and robot controllers are switched off and time stops.
//
// What the designer must provide: every reference; the trigger collider on
// this object. A car already removed by the fight trigger never gets here.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Gameover : public tri::Script {
    TRI_TYPE(Gameover)
public:
    // ---- designer-set ----
    tri::Ref<tri::GameObject> Fail;            // the mission-lost panel
    tri::Ref<tri::GameObject> VehConstroller;  // the player's car controller object
    tri::Ref<tri::GameObject> RobotController; // the player's robot controller object
    tri::Ref<tri::GameObject> Minimap;

    static void describe(tri::Describe<Gameover>& d) {
        d.field("Fail", &Gameover::Fail);
        d.field("VehConstroller", &Gameover::VehConstroller);
        d.field("RobotController", &Gameover::RobotController);
        d.field("Minimap", &Gameover::Minimap);
    }

    void onTriggerEnter(tri::Collider& other) override;
};

}  // namespace tri::game
