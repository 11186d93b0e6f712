#pragma once
// The knob maths every on-screen joystick shares (joystick, joystickmouse,
// PlayerJoyStick, PlayerJoyStickMouse1): where the knob goes for a pointer, and
// the turn-then-move of the steered character.
//
// The knob is a screen image whose object position is in normalised screen
// coordinates (x a fraction of the width, y of the height, from the bottom-left
// corner; z only orders drawing). Pointers are in pixels, origin bottom-left.
// The knob's travel is measured in its canvas's layout units (the units of a
// widget's size, Widget::unitPixels), so the circle it moves in scales with the
// knob on any screen; on a screen of the layout's shape those units are plain
// screen fractions.
#include <glm/glm.hpp>

namespace tri {
class CharacterController;
class GameObject;
class Image;
class Input;
}  // namespace tri

namespace tri::game::knob {

// One placement of the knob for a pointer.
struct Step {
    glm::vec3 position{0};  // rest + the offset clamped to the travel radius (rest z kept)
    glm::vec3 joyDelta{0};  // (-clamped dy, 0, clamped dx): the turn input is its z
    float distance = 0;     // from rest to the new position: the clamped length d
};

// The pointer's offset from rest in layout units (`unitPixels` pixels per unit
// on each axis), clamped to `maxJoyDelta` (a longer offset keeps its
// direction); `position` is back in screen fractions. joyDelta and distance
// are in layout units. Travel is an ellipse in pixels when the layout is not
// square, as x and y are fractions of different sides.
Step place(glm::vec2 pointerPixels, glm::vec2 screenPixels, glm::vec2 unitPixels, const glm::vec3& rest,
           float maxJoyDelta);
// The same for the knob `knob` (its image's layout units; plain screen
// fractions when it has no image).
Step place(const GameObject& knob, glm::vec2 pointerPixels, const glm::vec3& rest, float maxJoyDelta);
// The knob's height as the joysticks compare it with their "pulled down"
// line: its rest height plus its offset from rest in layout units. Exactly its
// position's y when layout units are screen fractions.
float layoutHeight(const GameObject& knob, const glm::vec3& rest);

// Turns `character` by (its world up × turnDegrees) Euler degrees in its own
// frame, then moves its controller along its forward by `distance` metres
// (collision-aware, no gravity). For an upright character a positive turn is
// to its right.
void turnAndMove(GameObject& character, CharacterController& controller, float turnDegrees, float distance);

// The first touch, from index 0 up, whose position lies on `image`; -1 if none.
int firstTouchOn(const Image& image, const Input& in);

}  // namespace tri::game::knob
