#pragma once
// A camera that looks at the selected form's target every frame. The form
// index is copied into LookAtt.changer only when it names a form (0, 1 or 2),
// so an index outside 0..2 keeps aiming at the last valid entry. Other scripts
// switch it on and off by enabling and disabling it.
//
// What the designer must provide: `target` with an entry for every form that
// can be selected (0 big cat, 1 robot, 2 car).
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class LookAtt : public tri::Script {
    TRI_TYPE(LookAtt)
public:
    tri::List<tri::Ref<tri::GameObject>> target;  // one per form
    tri::Ref<tri::GameObject> Player;             // the current target, target[changer]

    static void describe(tri::Describe<LookAtt>& d) {
        d.field("target", &LookAtt::target);
        d.field("Player", &LookAtt::Player);
    }

    void start() override;
    void update() override;

private:
    void chooseTarget();
};

}  // namespace tri::game
