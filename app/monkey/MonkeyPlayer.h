#pragma once
// The monkey: a seeded random player that feeds the game the input a careless
// person gives it — taps, holds and drags on the widgets it sees (buttons
// first), touches anywhere, several fingers at once, the mouse, keys, the back
// key, and pauses with no input. It knows nothing of the game: transformations,
// pauses and scene changes happen because it presses the buttons that make
// them. The same seed and the same game make the same input.
//
//   MonkeyPlayer monkey(seed);
//   monkey.beforeFrame(engine);   // feeds this frame's input
//   engine.runFrame(1.0 / 60);
//   monkey.restarted();           // after the program was started again
//
// Positions are whole pixels, so the input can be written as a scenario that
// replays exactly.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace tri::app {

class MonkeyPlayer {
public:
    explicit MonkeyPlayer(uint64_t seed);

    // Decides and feeds this frame's input through the engine's input feed.
    void beforeFrame(Engine& engine);
    // A new engine: every finger, key and button it held is gone.
    void restarted();

    // What it has done so far (the run's summary).
    long long taps() const { return taps_; }
    long long drags() const { return drags_; }
    long long keys() const { return keys_; }

    static constexpr int kFingers = 4;

private:
    struct Finger {
        bool down = false;
        glm::vec2 at{0};
        glm::vec2 step{0};  // pixels per move
        int frames = 0;     // frames until it comes up
        bool cancel = false;
    };
    struct HeldKey {
        Key key;
        int frames;
    };

    void startAction(Engine& engine);
    void advanceHeld(Engine& engine);
    // A visible widget that takes pointers, buttons preferred; false when none shows.
    bool pickWidget(Engine& engine, glm::vec2& at);
    glm::vec2 randomPoint(const Engine& engine);
    glm::vec2 clampToScreen(const Engine& engine, glm::vec2 p) const;
    int freeFinger() const;
    int range(int lo, int hi);  // lo..hi inclusive
    bool chance(double p);

    std::mt19937_64 rng_;
    std::array<Finger, kFingers> fingers_{};
    std::vector<HeldKey> heldKeys_;
    int mouseFrames_ = 0;  // frames until the left button comes up; 0: up
    int pause_ = 0;        // frames with no new action
    long long taps_ = 0, drags_ = 0, keys_ = 0;
};

}  // namespace tri::app
