#pragma once
// Steering with the keyboard: while an arrow key (or W, A, S, D) is held, a
// finger of its own holds the on-screen joystick's knob and pushes it that
// way, as a thumb would: up walks forward, left and right turn while walking,
// down backs up. The knob is the first visible image whose object carries one
// of the named knob scripts (the game's joysticks), so the keys steer whichever
// form's joystick is showing.
//
//   KeyboardStick stick({"joystick", "PlayerJoyStick"});
//   stick.update(engine, SDL_GetKeyboardState(nullptr), feed);   // once a frame, before the frame
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace tri::window {

class KeyboardStick {
public:
    // The finger id the keys use; touches and the mouse take ids from 0 up.
    static constexpr int kFinger = 90;

    explicit KeyboardStick(std::vector<std::string> knobScripts) : knobScripts_(std::move(knobScripts)) {}

    // Feeds this frame's touch of the keyboard's finger, if any.
    void update(const Engine& engine, const Uint8* keys, InputSource& feed);
    // Where the keyboard's finger is, while it is down.
    bool held() const { return phase_ != Phase::Up; }
    glm::vec2 position() const { return position_; }

private:
    enum class Phase { Up, Down, Pushing };
    const GameObject* findKnob(const Engine& engine, glm::vec2& centre) const;

    std::vector<std::string> knobScripts_;
    Phase phase_ = Phase::Up;
    const GameObject* knob_ = nullptr;
    glm::vec2 rest_{0}, position_{0};
};

}  // namespace tri::window
