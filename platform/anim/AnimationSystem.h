#pragma once
// Advances the clips of every live Animation component by the frame's game time,
// after lateUpdate (frame step 9), so a clip played in update() is one frame
// further when the window draws it.
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace tri {

class Animation;

class AnimationSystem final : public Subsystem {
public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}

    void add(Animation& a);
    void remove(Animation& a);
    // Live components (for the window and diagnostics).
    std::vector<Animation*> live() const;

    void endFrame() override;

private:
    Engine& engine_;
    std::vector<Ref<Animation>> live_;
};

}  // namespace tri
