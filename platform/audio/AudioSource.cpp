/*
 * Starts, stops and times one sound, reporting to Audio. Enabling registers the source with
 * AudioSystem, whose frame step drives advance; disabling stops it and unregisters it.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"

namespace tri {

TRI_REGISTER(AudioSource)
TRI_REGISTER(AudioListener)

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    playing_ = true;
    time_ = 0;
    Audio::record({SoundEvent::Kind::Play, gameObject().path(), clip, !Audio::paused()});
}

void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    time_ = 0;
    Audio::record({SoundEvent::Kind::Stop, gameObject().path(), clip});
}

void AudioSource::advance(double dt) {
    if (!playing_ || Audio::paused()) return;
    time_ += dt;
    // A looping source never gets here, so its time_ keeps growing past length.
    if (!loop && time_ >= length) {
        playing_ = false;  // the sound ran out: nothing to record
        time_ = 0;
    }
}

void AudioSource::onEnable() {
    if (auto* sys = engine().subsystem<AudioSystem>()) sys->add(*this);
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    // stop does not ask whether the source is live, so disabling a playing source still records
    // its Stop.
    stop();
    if (auto* sys = engine().subsystem<AudioSystem>()) sys->remove(*this);
}

}  // namespace tri
