/*
 * The two handlers set latch, images and lamp together, while update alone passes the latch on.
 */
#include "control/Handbreakes.h"

#include "platform/physics/HandBrakeControl.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

// Images and lamp change at the press itself; the control sees the new latch at the next update.
void Handbreakes::update() { handbrkeup->require<HandBrakeControl>().setPressed(abc); }

void Handbreakes::HandBrakeON() {
    hanbrakdown->require<Image>().setEnabled(true);
    handbrkeup->require<Image>().setEnabled(false);
    abc = true;
    handbrakelight->setActive(true);
}

void Handbreakes::HndBrkOFF() {
    hanbrakdown->require<Image>().setEnabled(false);
    handbrkeup->require<Image>().setEnabled(true);
    abc = false;
    handbrakelight->setActive(false);
}

TRI_REGISTER(Handbreakes)

}  // namespace tri::game
