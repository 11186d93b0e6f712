/*
 * Passes unscaled frame time to each live source, keeping sound independent of time scale.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioSource.h"

namespace tri {

TRI_SUBSYSTEM(AudioSystem)

void AudioSystem::endFrame() {
    const double dt = engine_.time().unscaledDeltaTime;
    live_.forEach([dt](AudioSource& x) { x.advance(dt); });
}

}  // namespace tri
