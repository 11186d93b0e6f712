#pragma once
// The opening of the robbers'-car chase. Sits on a trigger volume at the
// getaway car; when a robber (tag "Robber") walks into it the robbers vanish
// into the car and "smokeOn" runs the opening as a timeline:
//
//   0 s    robbers gone
//   1.5 s  engine and tyre smoke
//   4 s    health bar shown, engine smoke off (tyre smoke stays), the car's
//          path follower and both wheel spinners switched on
//   7.5 s  the player's robot controller on, the cinematic camera off, time
//          stopped behind the instruction panel with the mission text of the
//          scene (4-6: the chase, 7-9: shoot the car down; any other scene
//          keeps the panel's own text)
//
// `OkBtn` on the panel resumes play with the minimap and the robot controls.
// Two robbers entering in the same step start the opening twice; both runs do
// the same things at the same moments, and the first to finish stops the other.
//
// What the designer must provide: `car` with a disabled AgentTraffic, `Tyre`
// and `Tyre1` each with a disabled Rotation, `InstructiuonText` a Text on the
// panel, and every other reference.
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class Robber : public tri::Script {
    TRI_TYPE(Robber)
public:
    using ObjectRef = tri::Ref<tri::GameObject>;

    static constexpr float kSmokeAfter = 1.5f;   // from boarding to the smoke
    static constexpr float kDriveAfter = 2.5f;   // from the smoke to driving off
    static constexpr float kBriefAfter = 3.5f;   // from driving off to the briefing
    static constexpr std::string_view kChaseText = " Chase the Robbers Car ";
    static constexpr std::string_view kShootDownText =
        " Shoot down the Gangster Car before it reaches the enemy hideout ";

    // ---- designer-set ----
    ObjectRef Robber1, Robber2;              // the two robbers
    ObjectRef smokeparticle, Tyreparticle;   // engine smoke, tyre smoke
    ObjectRef car;                           // the getaway car (AgentTraffic, disabled)
    ObjectRef Tyre, Tyre1;                   // wheels, each with a disabled Rotation
    ObjectRef ChaseCArHelath;                // the car's health bar display
    ObjectRef RobotController;               // inactive during the opening
    ObjectRef MovieCam;                      // the cinematic camera
    ObjectRef minimap;
    ObjectRef RobotCanvas;                   // the robot's on-screen controls
    ObjectRef InstructionPanel;              // its OK button is bound to OkBtn
    tri::Ref<tri::Text> InstructiuonText;

    static void describe(tri::Describe<Robber>& d) {
        d.field("Robber1", &Robber::Robber1);
        d.field("Robber2", &Robber::Robber2);
        d.field("smokeparticle", &Robber::smokeparticle);
        d.field("Tyreparticle", &Robber::Tyreparticle);
        d.field("car", &Robber::car);
        d.field("Tyre", &Robber::Tyre);
        d.field("Tyre1", &Robber::Tyre1);
        d.field("ChaseCArHelath", &Robber::ChaseCArHelath);
        d.field("RobotController", &Robber::RobotController);
        d.field("MovieCam", &Robber::MovieCam);
        d.field("minimap", &Robber::minimap);
        d.field("RobotCanvas", &Robber::RobotCanvas);
        d.field("InstructionPanel", &Robber::InstructionPanel);
        d.field("InstructiuonText", &Robber::InstructiuonText);
        d.handler("OkBtn", &Robber::OkBtn);
        d.sequence("smokeOn", &Robber::smokeOn);
    }

    void start() override;
    void onTriggerEnter(tri::Collider& other) override;
    // Resumes play after the briefing.
    void OkBtn();

    tri::Sequence smokeOn();
};

}  // namespace tri::game
