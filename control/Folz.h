#pragma once
// Copies `Target`'s world position every frame; the rotation is left alone.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Folz : public tri::Script {
    TRI_TYPE(Folz)
public:
    tri::Ref<tri::GameObject> Target;

    static void describe(tri::Describe<Folz>& d) { d.field("Target", &Folz::Target); }

    void update() override;
};

}  // namespace tri::game
