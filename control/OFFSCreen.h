#pragma once
// The minimap marker of a distant object, pinned to the edge of the current
// form's camera view. Every frame: when the form's player marker is more than
// 200 m from this marker, the marker's position is converted to a viewport
// point of the form's camera, each of x, y and depth clamped to 0..1, and
// converted back (so it sits on the view's edge, on the marked object's side,
// at most a metre in front of the camera); at 200 m or less it rests at
// (0, 46, 0) above its parent. The distance is measured from where the marker
// is, which after a pinned frame is the pinned point near the camera.
//
// What the designer must provide: `cam` and `target` with an entry for every
// form that can be selected.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/render/Camera.h"

namespace tri::game {

class OFFSCreen : public tri::Script {
    TRI_TYPE(OFFSCreen)
public:
    static constexpr float kPinBeyond = 200;  // metres
    static constexpr glm::vec3 kRestOffset{0, 46, 0};

    tri::List<tri::Ref<tri::Camera>> cam;         // one per form
    tri::List<tri::Ref<tri::GameObject>> target;  // the player's marker, one per form
    tri::Ref<tri::GameObject> PlayerQuad;         // target of the current form

    static void describe(tri::Describe<OFFSCreen>& d) {
        d.field("cam", &OFFSCreen::cam);
        d.field("target", &OFFSCreen::target);
        d.field("PlayerQuad", &OFFSCreen::PlayerQuad);
    }

    void start() override;
    void update() override;
};

}  // namespace tri::game
