/*
 * Steers a vehicle frame by frame: update picks the selected form's path, repairs the index, then
 * either moves and turns or calls ChangeDestNode, never both.
 */
#include "world/AgentTraffic.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "core/GameState.h"
#include "platform/engine/Transform.h"

namespace tri::game {

PathTraffic& AgentTraffic::currentPath() const { return *path[state::MainmenuScript::DoziDoRurizINT]; }

void AgentTraffic::update() {
    PathTraffic& route = currentPath();
    // A form change may leave the index beyond a shorter path: start it over.
    if (currentNodeID < 0 || currentNodeID >= route.nodeCount()) currentNodeID = 0;

    tri::Transform& t = transform();
    const glm::vec3 position = t.position();
    const glm::vec3 toNode = route.GetNodePos(currentNodeID) - position;
    if (glm::dot(toNode, toNode) > reachDistance) {
        // With reachDistance at 0 or more, toNode has some length here, so normalize does not
        // divide by zero.
        const glm::vec3 dir = glm::normalize(toNode);
        const float dt = deltaTime();
        t.setPosition(position + dir * speed * dt);
        // Capped so slerp cannot turn past the target: at rotSpeed 10, a 0.2 s frame would give 2.
        const float turn = std::min(rotSpeed * dt, 1.0f);
        t.setRotation(glm::slerp(t.rotation(), tri::lookRotation(dir), turn));
    } else {
        ChangeDestNode();
    }
}

void AgentTraffic::ChangeDestNode() {
    ++currentNodeID;
    if (currentNodeID >= currentPath().nodeCount()) currentNodeID = 0;
}

TRI_REGISTER(AgentTraffic)

}  // namespace tri::game
