/*
 * Paces a walker between two local x limits measured from its start.
 */
#include "world/People.h"

#include "platform/engine/Transform.h"

namespace tri::game {

void People::start() { newcal = transform().localPosition().x; }

void People::update() {
    tri::Transform& t = transform();
    t.translate({0, 0, speed * deltaTime()}, tri::Space::Self);
    const float x = t.localPosition().x;
    // Started at x 2, it turns at 6.89 and later at 2.1; without xyz it would already turn on its
    // first steps.
    if (x >= newcal + kFarEnd) {
        t.rotate({0, kTurnDegrees, 0}, tri::Space::Self);
        xyz = true;
    } else if (x <= newcal + kNearEnd && xyz) {
        t.rotate({0, kTurnDegrees, 0}, tri::Space::Self);
    }
}

TRI_REGISTER(People)

}  // namespace tri::game
