#pragma once
// Feeds SDL's events to the engine's input: mouse, keys and touches, flipped to
// the engine's pixels (origin bottom-left, y up). Mouse events that SDL makes up
// from touches, and touch events it makes up from the mouse, are dropped, so a
// finger is one pointer and the mouse another. Escape (and a phone's back key)
// arrive as the engine's back key.
#include <map>
#include <optional>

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

private:
    glm::vec2 fromWindow(int x, int y) const;
    glm::vec2 fromTouch(float x, float y) const;
    int fingerId(SDL_FingerID id, bool add);

    int width_ = 1, height_ = 1;
    float pixelsPerPoint_ = 1;
    std::map<SDL_FingerID, int> fingers_;  // SDL's finger ids -> small engine ids
};

}  // namespace tri::window
