#pragma once
// A vehicle that drives a closed node path (PathTraffic), the getaway car of
// the chase among them. The path is the entry of `path` for the selected form,
// read every frame, so a transformation switches the vehicle to another path
// at once; `currentNodeID` is kept across the switch.
//
// Every frame the vehicle moves straight at its node at `speed`, whatever way
// it faces, and turns towards it by the fraction `rotSpeed` × frame time of the
// remaining turn. A node counts as reached when the squared distance to it is
// at most `reachDistance` (squared metres, compared as they stand: 1 means 1 m,
// 4 means 2 m); on that frame the vehicle stands still and heads for the next
// node, after the last node for node 0.
//
// The vehicle is moved by its transform alone: give it colliders and, if it
// needs a body at all, a kinematic one. Physics then only follows it.
//
// Edge cases: with no path for the selected form (a list too short, an empty
// entry, a path without nodes) the vehicle stands still and the stop is
// reported; when after a form change `currentNodeID` lies beyond the new
// path's last node, it heads for node 0 of the new path.
//
// What the designer must provide: one path per form (0 big cat, 1 robot,
// 2 car); the same path may stand in several entries. Scripts switch the
// vehicle on and off by enabling this script (the chase's opening).
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "world/PathTraffic.h"

namespace tri::game {

class AgentTraffic : public tri::Script {
    TRI_TYPE(AgentTraffic)
public:
    // ---- designer-set ----
    tri::List<tri::Ref<PathTraffic>> path;  // one per form, indexed by the selected form
    float reachDistance = 1;                // squared metres
    float speed = 5;                        // metres per second
    float rotSpeed = 10;                    // fraction of the remaining turn per second
    bool drawGizmos = false;                // editor-only: a line to the current node
    // ---- state ----
    int currentNodeID = 0;                  // the node the vehicle heads for

    static void describe(tri::Describe<AgentTraffic>& d) {
        d.field("path", &AgentTraffic::path);
        d.field("reachDistance", &AgentTraffic::reachDistance);
        d.field("speed", &AgentTraffic::speed);
        d.field("rotSpeed", &AgentTraffic::rotSpeed);
        d.field("drawGizmos", &AgentTraffic::drawGizmos);
        d.field("currentNodeID", &AgentTraffic::currentNodeID);
        d.method("ChangeDestNode", &AgentTraffic::ChangeDestNode);
    }

    void update() override;
    // Heads for the next node of the current path, after the last for node 0.
    void ChangeDestNode();

private:
    // The path of the selected form (throws MissingReference when it has none).
    PathTraffic& currentPath() const;
};

}  // namespace tri::game
