#pragma once
// A waypoint path for props (MoveOn): the positions of `path_objs`, in order.
// The followers treat it as closed: after the last waypoint comes the first.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Tr : public tri::Script {
    TRI_TYPE(Tr)
public:
    // ---- designer-set ----
    tri::List<tri::Ref<tri::GameObject>> path_objs;  // the waypoints, in order

    static void describe(tri::Describe<Tr>& d) { d.field("path_objs", &Tr::path_objs); }
};

}  // namespace tri::game
