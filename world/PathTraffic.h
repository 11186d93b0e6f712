#pragma once
// A closed path of nodes for vehicles (AgentTraffic): the world positions of
// `nodes`, in order; after the last node comes the first. Vehicles read it
// every frame, so moving a node object (or anything it hangs from) moves the
// path.
//
// Each node's position is kept when first read, and read again only after
// some watched transform has moved, been reparented or destroyed (the
// transforms' watch epoch; a node and its parents are watched), or after
// `nodes` names another object there: a street of vehicles reads one small
// array instead of every node's transform chain each frame. Entries refresh
// one at a time, so a path whose nodes hang from something that moves every
// frame costs what reading the node did.
#include <vector>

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
    glm::vec3 GetNodePos(int id) const;
    int nodeCount() const { return nodes.count(); }

private:
    struct Kept {
        tri::Ref<tri::GameObject> node;  // what nodes[i] named when read (a live object)
        glm::vec3 position{0};           // its world position then
        uint64_t epoch = 0;              // the watch epoch then
        bool valid = false;
    };

    mutable std::vector<Kept> kept_;
};

}  // namespace tri::game
