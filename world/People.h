#pragma once
// A pedestrian who paces. It walks along its own forward axis at `speed`;
// when its local x has come 4.89 past where it started it turns 179.9° about
// its own vertical axis, and once it has made that first turn it turns again
// whenever it is back within 0.1 of its start. Each turn is 0.1° short of a
// half turn, so the line drifts slowly over many laps.
//
// What the designer must provide: the walker set up facing along its parent's
// x axis (only the local x is tested), and a `speed`.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class People : public tri::Script {
    TRI_TYPE(People)
public:
    static constexpr float kFarEnd = 4.89f;      // from the start, in local x
    static constexpr float kNearEnd = 0.1f;
    static constexpr float kTurnDegrees = 179.9f;

    // ---- designer-set ----
    float speed = 0;     // metres per second
    // ---- state ----
    float newcal = 0;    // local x when the script started
    bool xyz = false;    // the first far-end turn is made

    static void describe(tri::Describe<People>& d) {
        d.field("speed", &People::speed);
        d.field("newcal", &People::newcal);
        d.field("xyz", &People::xyz);
    }

    void start() override;
    void update() override;
};

}  // namespace tri::game
