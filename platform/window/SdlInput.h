#pragma once
// Feeds SDL's events to the engine's input: mouse, keys and touches, flipped to
// the engine's pixels (origin bottom-left, y up). The left mouse button is a
// finger: pressed, it is a touch that follows the mouse until released, so the
// game's touch joysticks and its buttons take the mouse as they take a thumb
// (the game also sees the mouse's position, and its right and middle buttons
// as mouse buttons). Mouse events that SDL makes up from touches, and touch
// events it makes up from the mouse, are dropped, so a real finger is one
// pointer and the mouse another. Escape (and a phone's back key) arrive as the
// engine's back key.
#include <map>
#include <optional>
#include <vector>

#include <SDL.h>

#include "platform/input/Input.h"

namespace tri::window {

// The engine key of an SDL key, if the engine knows it.
std::optional<Key> keyFromSdl(SDL_Keycode k);

class SdlInput {
public:
    // `pixelsPerPoint`: drawable pixels per window coordinate (1 without high-DPI).
    void setScreen(int widthPixels, int heightPixels, float pixelsPerPoint);
    // Passes one event on. While `pointerCaptured` (an overlay has the pointer)
    // presses and new touches do not reach the game; releases always do, or a
    // button would stick.
    void handle(const SDL_Event& e, InputSource& feed, bool pointerCaptured);

    // Where every finger that is down is (the mouse's too), in the engine's pixels.
    std::vector<glm::vec2> heldPointers() const;

private:
    // The key the mouse's finger has among SDL's finger ids.
    static constexpr SDL_FingerID kMouseFinger = -0x7fffffff;

    glm::vec2 fromWindow(int x, int y) const;
    glm::vec2 fromTouch(float x, float y) const;
    int fingerId(SDL_FingerID id, bool add);

    int width_ = 1, height_ = 1;
    float pixelsPerPoint_ = 1;
    std::map<SDL_FingerID, int> fingers_;  // SDL's finger ids -> small engine ids
    std::map<SDL_FingerID, glm::vec2> held_;  // where each is
};

}  // namespace tri::window
