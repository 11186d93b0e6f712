#pragma once
// A closed path of nodes for vehicles (AgentTraffic): the world positions of
// `nodes`, in order; after the last node comes the first. Vehicles read it
// every frame, so moving a node object moves the path.
#include <glm/glm.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class PathTraffic : public tri::Script {
    TRI_TYPE(PathTraffic)
public:
    // ---- designer-set ----
    tri::List<tri::Ref<tri::GameObject>> nodes;  // the path's nodes, in order

    static void describe(tri::Describe<PathTraffic>& d) { d.field("nodes", &PathTraffic::nodes); }

    // The world position of node `id`; an id outside the list, or a node that
    // is gone, throws MissingReference (the failure model).
    glm::vec3 GetNodePos(int id) const { return nodes[id]->transform().position(); }
    int nodeCount() const { return nodes.count(); }
};

}  // namespace tri::game
