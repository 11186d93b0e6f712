#include "control/Knob.h"

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/ui/Widgets.h"

namespace tri::game::knob {

namespace {
// Screen fractions per layout unit on each axis: 1 on a screen of the layout's shape.
glm::vec2 fractionsPerUnit(const GameObject& knob, glm::vec2& screen) {
    screen = input(knob.engine()).screenSize();
    const Image* image = knob.getComponent<Image>();
    return image ? image->unitPixels() / screen : glm::vec2(1);
}
}  // namespace

Step place(glm::vec2 pointerPixels, glm::vec2 screenPixels, glm::vec2 unitPixels, const glm::vec3& rest,
           float maxJoyDelta) {
    // Offsets in screen fractions first, then in layout units; on a screen of
    // the layout's shape the factor is exactly 1 and the steps are the plain
    // fraction steps bit for bit.
    const glm::vec2 k = unitPixels / screenPixels;
    glm::vec3 offset(pointerPixels.x / screenPixels.x - rest.x, pointerPixels.y / screenPixels.y - rest.y, 0);
    offset.x /= k.x;
    offset.y /= k.y;
    const float length = glm::length(offset);
    if (length > maxJoyDelta) offset *= maxJoyDelta / length;
    Step s;
    s.position = rest + glm::vec3(offset.x * k.x, offset.y * k.y, 0);
    s.joyDelta = glm::vec3(-offset.y, 0, offset.x);
    s.distance = k == glm::vec2(1) ? glm::distance(s.position, rest) : glm::length(offset);
    return s;
}

Step place(const GameObject& knob, glm::vec2 pointerPixels, const glm::vec3& rest, float maxJoyDelta) {
    glm::vec2 screen;
    const glm::vec2 k = fractionsPerUnit(knob, screen);
    return place(pointerPixels, screen, k * screen, rest, maxJoyDelta);
}

float layoutHeight(const GameObject& knob, const glm::vec3& rest) {
    glm::vec2 screen;
    const float k = fractionsPerUnit(knob, screen).y;
    const float y = knob.transform().position().y;
    return k == 1 ? y : rest.y + (y - rest.y) / k;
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
