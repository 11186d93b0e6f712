#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"

namespace tri {

TRI_SUBSYSTEM(AudioSystem)

void AudioSystem::add(AudioSource& s) {
    for (auto& r : live_)
        if (r.get() == &s) return;
    live_.emplace_back(&s);
}

void AudioSystem::remove(AudioSource& s) {
    std::erase_if(live_, [&s](const Ref<AudioSource>& r) { return r.get() == &s || !r.alive(); });
}

std::vector<AudioSource*> AudioSystem::live() const {
    std::vector<AudioSource*> out;
    for (auto& r : live_)
        if (AudioSource* s = r.get()) out.push_back(s);
    return out;
}

void AudioSystem::endFrame() {
    const double dt = engine_.time().unscaledDeltaTime;
    bool stale = false;
    for (size_t i = 0; i < live_.size(); ++i) {
        if (AudioSource* s = live_[i].get())
            s->advance(dt);
        else
            stale = true;
    }
    if (stale) std::erase_if(live_, [](const Ref<AudioSource>& r) { return !r.alive(); });
}

}  // namespace tri
