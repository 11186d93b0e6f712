#pragma once
// Advances every live audio source by the frame's real time (frame step 9).
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/LiveSet.h"

namespace tri {

class AudioSource;

class AudioSystem final : public Subsystem {
public:
    explicit AudioSystem(Engine& engine) : engine_(engine) {}

    void add(AudioSource& s) { live_.add(s); }
    void remove(AudioSource& s) { live_.remove(s); }
    std::vector<AudioSource*> live() const { return live_.live(); }

    void endFrame() override;

private:
    Engine& engine_;
    LiveSet<AudioSource> live_;
};

}  // namespace tri
