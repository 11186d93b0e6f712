#pragma once
// The window's speaker: plays the engine's sound events (Audio.h) through
// SDL's audio device, with short sounds made in code instead of recorded clips.
// Which sound a source makes is read from its clip name, else from its
// object's path (SoundKind below): "click", "shot", "explosion", "roar",
// "footsteps", "engine". Looping sources loop until their source stops; a
// one-shot rings out to its end even when its source is stopped at once (as a
// button's sound object is, the frame after its click). The car's engine
// changes pitch with the speed of the car it sits on. The global sound pause holds every
// voice where it is, silent, and lets it go on when the pause ends.
//
//   SoundPlayer sound;
//   if (!sound.open()) ...              // no device: silent, one line said why
//   Audio::setSink([&](const SoundEvent& e) { sound.onEvent(engine, e); });
//   sound.update(engine);               // once a frame: pause state, engine pitch
//
// Without a device every call does nothing.
#include <memory>
#include <string>
#include <string_view>

#include <SDL.h>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace tri::window {

enum class SoundKind { Click, Shot, Explosion, Roar, Footsteps, Engine };

// The sound a source makes: the first name in its clip, then in its object's
// path, that it knows; a click when neither says.
SoundKind soundKindOf(std::string_view clip, std::string_view objectPath);

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Opens the default output device; false (and one line on the error
    // stream) when there is none.
    bool open();
    bool isOpen() const { return device_ != 0; }
    // Closes the device (before SDL itself is shut down); open() may follow.
    void close();

    void onEvent(const Engine& engine, const SoundEvent& e);
    void update(const Engine& engine);

    struct Mixer;  // the audio thread's half (SoundPlayer.cpp)

private:
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace tri::window
