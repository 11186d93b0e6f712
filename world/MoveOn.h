#pragma once
// A prop that moves from waypoint to waypoint along a closed path (Tr) and
// hops when particles hit it.
//
// Every frame it moves straight towards its waypoint by at most `speed` ×
// frame time, never past it, and turns towards it by the fraction
// `rotationspeed` × frame time of the remaining turn; standing exactly on the
// waypoint it keeps its rotation. If it started the frame within
// `reachdistance` of the waypoint it heads for the next, after the last for
// the first. With an empty path, or an index beyond it, it stands still (the
// stop is reported).
//
// A particle hit raises it by 50 × frame time, shoves its rigid body forward
// (force 525, one physics step) and leaves a hidden solid unit cube 0.3 m
// below it for half a second; each hit does all of that again.
//
// What the designer must provide: `pathtofollow`, a `speed`, and a Rigidbody
// on this object for the shove.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/Rigidbody.h"
#include "world/Tr.h"

namespace tri::game {

class MoveOn : public tri::Script {
    TRI_TYPE(MoveOn)
public:
    static constexpr float kHopSpeed = 50;          // metres per second of frame time
    static constexpr float kShove = 525;            // force along the own forward axis
    static constexpr float kCubeDrop = 0.3f;        // the cube sits this far below
    static constexpr float kCubeLifetime = 0.5f;    // seconds

    // ---- designer-set ----
    tri::Ref<Tr> pathtofollow;
    int currentwaypointid = 0;      // the waypoint it heads for
    float speed = 0;                // metres per second
    float rotationspeed = 5;        // fraction of the remaining turn per second
    // ---- state ----
    float reachdistance = 1;        // metres
    tri::Ref<tri::Rigidbody> rb;    // its own rigid body, found at start

    static void describe(tri::Describe<MoveOn>& d) {
        d.field("pathtofollow", &MoveOn::pathtofollow);
        d.field("currentwaypointid", &MoveOn::currentwaypointid);
        d.field("speed", &MoveOn::speed);
        d.field("reachdistance", &MoveOn::reachdistance);
        d.field("rotationspeed", &MoveOn::rotationspeed);
        d.field("rb", &MoveOn::rb);
    }

    void start() override;
    void update() override;
    void onParticleCollision(tri::GameObject& other) override;
};

}  // namespace tri::game
