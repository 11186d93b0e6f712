#pragma once
// An orbiting camera: it starts at `target[0]` + `temp` and every frame looks
// at the target and slides to its own right by frame time × `speed`. Since each
// slide is tangent to the circle, the camera circles the target at its start
// height and drifts slowly outward (a slide s at distance r leaves it at
// sqrt(r² + s²)).
//
// What the designer must provide: `target` with at least one entry.
#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class CameraClass : public tri::Script {
    TRI_TYPE(CameraClass)
public:
    tri::List<tri::Ref<tri::GameObject>> target;  // entry 0 is orbited
    glm::vec3 temp{7, 2, 0};                      // start offset from the target, metres
    float speed = 10;                             // sideways, metres per second

    static void describe(tri::Describe<CameraClass>& d) {
        d.field("target", &CameraClass::target);
        d.field("temp", &CameraClass::temp);
        d.field("speed", &CameraClass::speed);
    }

    void start() override;
    void update() override;
};

}  // namespace tri::game
