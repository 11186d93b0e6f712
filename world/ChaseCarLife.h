#pragma once
// The getaway car's health. Every player bullet (tag "Fire") entering the car's
// trigger takes 0.05 off the bar and every blow (tag "enemypunch") 0.02, in
// single precision: twenty bullets empty a full bar, fifty blows leave a
// remainder under a millionth and the fifty-first empties it. The bar never
// refills and stays within 0..1 (a hit below 0 leaves exactly 0).
//
// Every frame, while the bar is exactly empty, the mission is won: the
// completion panel is shown, the player's car and robot controllers are
// switched off and time stops (again each frame, until the scene is left).
//
// What the designer must provide: `CarLife`, the bar's Image, full at 1; the
// panel and both controller objects.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class ChaseCarLife : public tri::Script {
    TRI_TYPE(ChaseCarLife)
public:
    static constexpr float kBulletDamage = 0.05f;
    static constexpr float kBlowDamage = 0.02f;

    // ---- designer-set ----
    tri::Ref<tri::Image> CarLife;              // fill 0..1 is the car's health
    tri::Ref<tri::GameObject> Completedpanel;  // the mission-won panel
    tri::Ref<tri::GameObject> VehConstroller;  // the player's car controller object
    tri::Ref<tri::GameObject> RobotController; // the player's robot controller object

    static void describe(tri::Describe<ChaseCarLife>& d) {
        d.field("CarLife", &ChaseCarLife::CarLife);
        d.field("Completedpanel", &ChaseCarLife::Completedpanel);
        d.field("VehConstroller", &ChaseCarLife::VehConstroller);
        d.field("RobotController", &ChaseCarLife::RobotController);
    }

    void onTriggerEnter(tri::Collider& other) override;
    void update() override;
};

}  // namespace tri::game
