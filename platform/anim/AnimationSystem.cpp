/*
 * Once per frame, passes the game-time step to each live Animation's advance.
 */
#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animation.h"

namespace tri {

TRI_SUBSYSTEM(AnimationSystem)

void AnimationSystem::endFrame() {
    const double dt = engine_.time().deltaTime;
    live_.forEach([dt](Animation& x) { x.advance(dt); });
}

}  // namespace tri
