#include "control/StayInside2.h"

#include "core/GameState.h"

namespace tri::game {

namespace {
// Lower bound first, then upper: defined for any bounds, also crossed ones (a
// negative size), where std::clamp is not.
float clampInto(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}
}  // namespace

void StayInside2::update() {
    const Ref<GameObject> parent(gameObject().parent());
    TempV3 = parent->transform().position();
    TempV3.y = transform().position().y;
    transform().setPosition(TempV3);
}

void StayInside2::lateUpdate() {
    const glm::vec3 c = MinimapCam[state::MainmenuScript::DoziDoRurizINT]->transform().position();
    glm::vec3 p = transform().position();
    p.x = clampInto(p.x, c.x - MinimapSize, c.x + MinimapSize);
    p.z = clampInto(p.z, c.z - MinimapSize, c.z + MinimapSize);
    transform().setPosition(p);
}

TRI_REGISTER(StayInside2)

}  // namespace tri::game
