#include "world/PathTraffic.h"

#include "platform/engine/Transform.h"

namespace tri::game {

glm::vec3 PathTraffic::GetNodePos(int id) const {
    const tri::Ref<tri::GameObject>& node = nodes[id];  // throws past the end
    const auto i = static_cast<size_t>(id);
    if (kept_.size() != nodes.size()) kept_.resize(nodes.size());
    Kept& k = kept_[i];
    // An unchanged epoch means no node, nor a parent of one, has moved or died
    // since the entry was read, so it needs only to name the object the field
    // names now.
    if (k.valid && k.epoch == tri::Transform::watchEpoch() && k.node.sameTarget(node)) return k.position;
    tri::Transform& t = node->transform();  // throws when the node is unset or gone
    t.watch();
    k.node = node;
    k.position = t.position();
    k.epoch = tri::Transform::watchEpoch();
    k.valid = true;
    return k.position;
}

TRI_REGISTER(PathTraffic)

}  // namespace tri::game
