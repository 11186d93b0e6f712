#pragma once
// Advances the clips of every live Animation component by the frame's game time,
// after lateUpdate (frame step 9), so a clip played in update() is one frame
// further when the window draws it.
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/LiveSet.h"

namespace tri {

class Animation;

class AnimationSystem final : public Subsystem {
public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}

    void add(Animation& a) { live_.add(a); }
    void remove(Animation& a) { live_.remove(a); }
    // Live components (for the window and diagnostics).
    std::vector<Animation*> live() const { return live_.live(); }

    void endFrame() override;

private:
    Engine& engine_;
    LiveSet<Animation> live_;
};

}  // namespace tri
