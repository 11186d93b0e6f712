#pragma once
// A minimap marker held inside the square the current form's minimap camera
// sees. Every frame it follows its parent horizontally, keeping its own height;
// after every frame its x and z are clamped to within `MinimapSize` of the
// minimap camera's (a value below the lower bound goes to the lower bound, one
// above the upper to the upper). With MinimapSize 0 the marker sits exactly at
// the camera's x and z.
//
// What the designer must provide: a parent; `MinimapCam` with an entry for
// every form that can be selected.
#include <glm/glm.hpp>

#include "core/ChainKey.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class StayInside2 : public tri::Script {
    TRI_TYPE(StayInside2)
public:
    tri::List<tri::Ref<tri::GameObject>> MinimapCam;  // one per form
    float MinimapSize = 0;                            // half the square's side, metres
    glm::vec3 TempV3{0};

    static void describe(tri::Describe<StayInside2>& d) {
        d.field("MinimapCam", &StayInside2::MinimapCam);
        d.field("MinimapSize", &StayInside2::MinimapSize);
        d.field("TempV3", &StayInside2::TempV3);
    }

    void update() override;
    void lateUpdate() override;

private:
    // The last answers of each pass and what they were worked out from: a
    // marker over a fighter that stands still gets the same ones every frame.
    ChainKey followKey_, clampKey_;
    glm::vec3 followTemp_{0}, followLocal_{0};
    glm::vec3 clampCam_{0}, clampLocal_{0};
    float clampSize_ = 0;
};

}  // namespace tri::game
