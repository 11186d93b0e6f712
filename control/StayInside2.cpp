#include "control/StayInside2.h"

#include <cstring>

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

bool sameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// Each pass's answer is a function of the marker's chain (and, for the clamp,
// of the camera's position and the size) alone: when those are what they were
// last time, the kept answer is written, as the pass would write it.
void StayInside2::update() {
    const Ref<GameObject> parent(gameObject().parent());
    Transform& own = transform();
    const Transform& up = parent->transform();
    if (followKey_.unchanged(own)) {
        TempV3 = followTemp_;
        own.setLocalPosition(followLocal_);
        return;
    }
    TempV3 = up.position();
    TempV3.y = own.position().y;
    own.setPosition(TempV3);
    followTemp_ = TempV3;
    followLocal_ = own.localPosition();
}

void StayInside2::lateUpdate() {
    const glm::vec3 c = MinimapCam[state::MainmenuScript::DoziDoRurizINT]->transform().position();
    Transform& own = transform();
    if (clampKey_.unchanged(own) && sameBits(c, clampCam_) && sameBits(MinimapSize, clampSize_)) {
        own.setLocalPosition(clampLocal_);
        return;
    }
    glm::vec3 p = own.position();
    p.x = clampInto(p.x, c.x - MinimapSize, c.x + MinimapSize);
    p.z = clampInto(p.z, c.z - MinimapSize, c.z + MinimapSize);
    own.setPosition(p);
    clampCam_ = c;
    clampSize_ = MinimapSize;
    clampLocal_ = own.localPosition();
}

TRI_REGISTER(StayInside2)

}  // namespace tri::game
