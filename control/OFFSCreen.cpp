/*
 * Picks target and camera by form index each frame, then either pins the marker to the view or
 * rests it at its parent.
 */
#include "control/OFFSCreen.h"

#include <glm/common.hpp>

#include "core/GameState.h"

namespace tri::game {

void OFFSCreen::start() { PlayerQuad = target[state::MainmenuScript::DoziDoRurizINT]; }

void OFFSCreen::update() {
    const int form = state::MainmenuScript::DoziDoRurizINT;
    PlayerQuad = target[form];
    const glm::vec3 own = transform().position();
    if (glm::distance(PlayerQuad->transform().position(), own) > kPinBeyond) {
        const Camera& view = *cam[form];
        // For example, a viewport point (1.4, 0.5, 300) becomes (1, 0.5, 1), on the right edge.
        const glm::vec3 v = glm::clamp(view.worldToViewport(own), glm::vec3(0), glm::vec3(1));
        transform().setPosition(view.viewportToWorld(v));
    } else {
        transform().setLocalPosition(kRestOffset);
    }
}

TRI_REGISTER(OFFSCreen)

}  // namespace tri::game
