#pragma once
// A missile: from the moment it is active it flies straight along its own
// forward axis at `speed` m/s (moved by its transform each frame, so game time
// sets the pace). Its first collision stops it and hides its trail; unless the
// other body is tagged "enemy" it also shows `explosion`, hides its own mesh
// and is destroyed 3.3 s later ("disabledd").
//
// Edge cases: on an "enemy" body it stops without exploding and stays where it
// is, still visible. It needs a solid (non-trigger) collider to hear
// collisions; moved by its script, that collider reports against static walls
// and bodies alike.
//
// The designer provides `explosion` and `missleparticle`, and a MeshRenderer on
// the missile's object.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class MisselScript : public Script {
    TRI_TYPE(MisselScript)
public:
    static constexpr double kRemoveAfter = 3.3;  // seconds from the explosion to its removal

    // Designer-set.
    float speed = 1;                  // m/s
    Ref<GameObject> explosion;        // shown on impact
    Ref<GameObject> missleparticle;   // the trail, hidden on impact

    // Runtime.
    bool stop = false;  // it hit something

    static void describe(Describe<MisselScript>& d) {
        d.field("speed", &MisselScript::speed);
        d.field("explosion", &MisselScript::explosion);
        d.field("missleparticle", &MisselScript::missleparticle);
        d.field("stop", &MisselScript::stop);
        d.sequence("disabledd", &MisselScript::disabledd);
    }

    void update() override;
    void onCollisionEnter(const Collision& c) override;
    Sequence disabledd();
};

}  // namespace tri::game
