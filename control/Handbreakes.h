#pragma once
// The car's latching hand brake, from two buttons drawn in one place: the
// released button (`handbrkeup`) engages it, the engaged one (`hanbrakdown`)
// releases it. Each swaps which of the two images shows and sets the latch
// `abc`; every frame the latch is written into the pressed flag of the
// HandBrakeControl on `handbrkeup`, which the vehicle controller reads as its
// hand-brake input. So the brake stays on after the finger lifts, until
// HndBrkOFF, whatever the control's own pressed state was.
//
// What the designer must provide: `handbrkeup` with an Image and a
// HandBrakeControl; `hanbrakdown` with an Image; the lamp `handbrakelight`;
// buttons bound to HandBrakeON and HndBrkOFF.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Handbreakes : public tri::Script {
    TRI_TYPE(Handbreakes)
public:
    tri::Ref<tri::GameObject> handbrkeup;      // released button: image + hand-brake control
    tri::Ref<tri::GameObject> hanbrakdown;     // engaged button: image
    tri::Ref<tri::GameObject> handbrakelight;  // the lamp
    bool abc = false;                          // the latch: hand brake engaged

    static void describe(tri::Describe<Handbreakes>& d) {
        d.field("handbrkeup", &Handbreakes::handbrkeup);
        d.field("hanbrakdown", &Handbreakes::hanbrakdown);
        d.field("handbrakelight", &Handbreakes::handbrakelight);
        d.field("abc", &Handbreakes::abc);
        d.handler("HandBrakeON", &Handbreakes::HandBrakeON);
        d.handler("HndBrkOFF", &Handbreakes::HndBrkOFF);
    }

    void update() override;
    void HandBrakeON();
    void HndBrkOFF();
};

}  // namespace tri::game
