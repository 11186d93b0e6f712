#pragma once
// A fixed-offset follow camera: the offset from `player` is measured when the
// script starts and kept exactly, after every frame; the camera never turns,
// so it keeps its scene orientation however the player turns.
//
// What the designer must provide: `player`.
#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class CameraFollow : public tri::Script {
    TRI_TYPE(CameraFollow)
public:
    tri::Ref<tri::GameObject> player;
    glm::vec3 offset{0};  // camera minus player, measured at start

    static void describe(tri::Describe<CameraFollow>& d) {
        d.field("player", &CameraFollow::player);
        d.field("offset", &CameraFollow::offset);
    }

    void start() override;
    void lateUpdate() override;
};

}  // namespace tri::game
