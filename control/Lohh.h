#pragma once
// Looks at `target` every frame (forward at it, world up as the hint).
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Lohh : public tri::Script {
    TRI_TYPE(Lohh)
public:
    tri::Ref<tri::GameObject> target;

    static void describe(tri::Describe<Lohh>& d) { d.field("target", &Lohh::target); }

    void update() override;
};

}  // namespace tri::game
