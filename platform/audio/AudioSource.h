#pragma once
// A sound on a scene object.
//
//   m_ShootingAudio->play();
//   fastruuning->require<tri::AudioSource>("AudioSource").setEnabled(false);
//
// With `playOnAwake` (the default) the source plays each time it becomes live:
// when its object is activated or the source enabled. That is how button-sound
// objects click: a handler activates the object, and deactivates it first so
// the next activation clicks again. A disabled source, or one on an inactive
// object, does not play. Sources run on real time (the time scale does not
// slow sound) and stand still while the global sound pause holds (Audio.h).
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class AudioSource : public Component {
    TRI_TYPE(AudioSource)
public:
    // Designer data.
    std::string clip;         // the sound's name
    float length = 1;         // seconds; a non-looping source stops after it
    bool loop = false;
    bool playOnAwake = true;
    float volume = 1;

    static void describe(Describe<AudioSource>& d) {
        d.field("clip", &AudioSource::clip);
        d.field("length", &AudioSource::length);
        d.field("loop", &AudioSource::loop);
        d.field("playOnAwake", &AudioSource::playOnAwake);
        d.field("volume", &AudioSource::volume);
    }

    // Starts the sound from its beginning (also when it already plays). Nothing
    // happens on a disabled source or an inactive object.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds of sound heard since the last play().
    double playTime() const { return time_; }

    // Advances by `dt` seconds of real time unless the global pause holds.
    // Called by the audio system once per frame; tests may call it directly.
    void advance(double dt);

    void onEnable() override;
    void onDisable() override;

private:
    bool playing_ = false;
    double time_ = 0;
};

// The ears of the scene, usually on the active camera. Only its enabled flag
// matters to the game: the intro camera's listener is switched off when the
// play objects' camera takes over.
class AudioListener : public Component {
    TRI_TYPE(AudioListener)
public:
    static void describe(Describe<AudioListener>&) {}
};

}  // namespace tri
