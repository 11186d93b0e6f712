/*
 * Sets the position afresh each frame from the stored start and a sine of level time, so no error
 * builds up between frames.
 */
#include "level/GlowButton.h"

#include <cmath>

#include "platform/engine/Engine.h"

namespace tri::game {

void GlowButton::start() {
    bounceObject = Ref<GlowButton>(this);
    bounceObject.setLabel("bounceObject");
    startPosition = transform().position();
}

void GlowButton::update() {
    // The phase runs on while Move is off, so switching it back on can make the object jump.
    if (!Move) return;
    const double phase = time().timeSinceLevelLoad * static_cast<double>(MoveSpeed);
    const float swing = MoveRange * static_cast<float>(std::sin(phase));
    bounceObject->transform().setPosition(startPosition + MoveVector * swing);
}

TRI_REGISTER(GlowButton)

}  // namespace tri::game
