#pragma once
// The car's brake lamps follow the brake button: on while a pointer holds the
// button this script sits on, off when it comes up. The button is the brake
// pedal (a DrivingControl), so the lamps light whenever the player brakes.
//
// What the designer must provide: the script on the button's object (which
// carries its Image); the lamps in `brakelight`.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class BrakeLiught : public tri::Script {
    TRI_TYPE(BrakeLiught)
public:
    tri::Ref<tri::GameObject> brakelight;

    static void describe(tri::Describe<BrakeLiught>& d) { d.field("brakelight", &BrakeLiught::brakelight); }

    void onPointerDown() override;
    void onPointerUp() override;
};

}  // namespace tri::game
