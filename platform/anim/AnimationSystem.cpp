#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/anim/Animation.h"

namespace tri {

TRI_SUBSYSTEM(AnimationSystem)

void AnimationSystem::add(Animation& a) {
    for (auto& r : live_)
        if (r.get() == &a) return;
    live_.emplace_back(&a);
}

void AnimationSystem::remove(Animation& a) {
    std::erase_if(live_, [&a](const Ref<Animation>& r) { return r.get() == &a || !r.alive(); });
}

std::vector<Animation*> AnimationSystem::live() const {
    std::vector<Animation*> out;
    for (auto& r : live_)
        if (Animation* a = r.get()) out.push_back(a);
    return out;
}

void AnimationSystem::endFrame() {
    const double dt = engine_.time().deltaTime;
    bool stale = false;
    // Index loop: nothing here adds components, but stay safe if a future hook does.
    for (size_t i = 0; i < live_.size(); ++i) {
        if (Animation* a = live_[i].get())
            a->advance(dt);
        else
            stale = true;
    }
    if (stale) std::erase_if(live_, [](const Ref<Animation>& r) { return !r.alive(); });
}

}  // namespace tri
