/*
 * Hides the minimap and robot controls at start, then lets a tagged collider launch a timed
 * coroutine that switches scene objects on and off. The coroutine ends with time stopped, which
 * OkBtn undoes as it shows both displays.
 */
#include "world/Robber.h"

#include "control/Rotation.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "world/AgentTraffic.h"

namespace tri::game {

void Robber::start() {
    minimap->setActive(false);
    RobotCanvas->setActive(false);
}

void Robber::onTriggerEnter(tri::Collider& other) {
    if (other.tag() != tags::Robber) return;
    Robber1->setActive(false);
    Robber2->setActive(false);
    startSequence(&Robber::smokeOn);
}

tri::Sequence Robber::smokeOn() {
    // Each wait counts from the step before it, so changing one constant shifts everything after
    // it.
    co_await tri::wait(kSmokeAfter);

    smokeparticle->setActive(true);
    Tyreparticle->setActive(true);
    co_await tri::wait(kDriveAfter);

    ChaseCArHelath->setActive(true);
    smokeparticle->setActive(false);
    car->require<AgentTraffic>().setEnabled(true);
    Tyre->require<Rotation>().setEnabled(true);
    Tyre1->require<Rotation>().setEnabled(true);
    co_await tri::wait(kBriefAfter);

    RobotController->setActive(true);
    MovieCam->setActive(false);
    // A second run still waiting would otherwise stop time and open the panel again.
    stopSequence(&Robber::smokeOn);
    engine().setTimeScale(0.0f);
    InstructionPanel->setActive(true);
    const int scene = engine().sceneIndex();
    if (scenes::ChaseText.contains(scene))
        InstructiuonText->setText(std::string(kChaseText));
    else if (scenes::ShootDownCarText.contains(scene))
        InstructiuonText->setText(std::string(kShootDownText));
}

void Robber::OkBtn() {
    // Sets normal speed outright; an earlier time scale is not restored.
    engine().setTimeScale(1.0f);
    minimap->setActive(true);
    InstructionPanel->setActive(false);
    RobotCanvas->setActive(true);
}

TRI_REGISTER(Robber)

}  // namespace tri::game
