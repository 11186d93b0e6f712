#pragma once
// Advances every live audio source by the frame's real time (frame step 9).
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace tri {

class AudioSource;

class AudioSystem final : public Subsystem {
public:
    explicit AudioSystem(Engine& engine) : engine_(engine) {}

    void add(AudioSource& s);
    void remove(AudioSource& s);
    std::vector<AudioSource*> live() const;

    void endFrame() override;

private:
    Engine& engine_;
    std::vector<Ref<AudioSource>> live_;
};

}  // namespace tri
