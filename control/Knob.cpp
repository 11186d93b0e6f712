#include "control/Knob.h"

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/ui/Widgets.h"

namespace tri::game::knob {

Step place(glm::vec2 pointerPixels, glm::vec2 screenPixels, const glm::vec3& rest, float maxJoyDelta) {
    glm::vec3 offset(pointerPixels.x / screenPixels.x - rest.x, pointerPixels.y / screenPixels.y - rest.y, 0);
    const float length = glm::length(offset);
    if (length > maxJoyDelta) offset *= maxJoyDelta / length;
    Step s;
    s.position = rest + offset;
    s.joyDelta = glm::vec3(-offset.y, 0, offset.x);
    s.distance = glm::distance(s.position, rest);
    return s;
}

void turnAndMove(GameObject& character, CharacterController& controller, float turnDegrees, float distance) {
    Transform& t = character.transform();
    t.rotate(t.up() * turnDegrees, Space::Self);
    controller.move(t.forward() * distance);
}

int firstTouchOn(const Image& image, const Input& in) {
    for (int i = 0; i < in.touchCount(); ++i)
        if (image.hitTest(in.touch(i).position)) return i;
    return -1;
}

}  // namespace tri::game::knob
