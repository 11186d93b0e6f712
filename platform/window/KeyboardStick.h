#pragma once
// Steering with the keyboard: while an arrow key (or W, A, S, D) is held, a
// finger of its own holds the on-screen joystick's knob and pushes it that
// way, as a thumb would: up walks forward, left and right turn while walking,
// down backs up. The knob is the first visible image whose object carries one
// of the named knob scripts (the game's joysticks), so the keys steer whichever
// form's joystick is showing. While no joystick shows, the same keys hold the
// car's on-screen controls (DrivingControl) with a finger each: up the
// accelerator, down the brake, left and right the steering buttons.
//
//   KeyboardStick stick({"joystick", "PlayerJoyStick"});
//   stick.update(engine, SDL_GetKeyboardState(nullptr), feed);   // once a frame, before the frame
#include <array>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace tri::window {

class KeyboardStick {
public:
    // The finger ids the keys use (the joystick's, then one per car control);
    // touches and the mouse take ids from 0 up.
    static constexpr int kFinger = 90;

    explicit KeyboardStick(std::vector<std::string> knobScripts) : knobScripts_(std::move(knobScripts)) {}

    // Feeds this frame's touch of the keyboard's finger, if any.
    void update(const Engine& engine, const Uint8* keys, InputSource& feed);
    // Where the keys' fingers are down.
    std::vector<glm::vec2> fingers() const;

private:
    enum class Phase { Up, Down, Pushing };
    const GameObject* findKnob(const Engine& engine, glm::vec2& centre) const;
    void updateCar(const Engine& engine, const bool wanted[4], InputSource& feed);

    // A car control held by a key: where its finger went down.
    struct Pedal {
        const GameObject* control = nullptr;
        glm::vec2 at{0};
    };
    Pedal pedals_[4];  // by DrivingInput

    std::vector<std::string> knobScripts_;
    Phase phase_ = Phase::Up;
    const GameObject* knob_ = nullptr;
    glm::vec2 rest_{0}, position_{0};
};

}  // namespace tri::window
