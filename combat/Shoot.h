#pragma once
// A single-shot gun with a charge bar: a press fires one shell when the bar is
// at 0.9 or more, and the shot drains the bar (0.01 a frame down to 0.01), after
// which it refills slowly (0.0005 a frame; about 1,780 frames back to 0.9).
//
// Edge cases: a press at 0.899 does nothing; at 0.9 it fires and the drain
// starts at once, so a second press in the next frames is refused. The shell's
// velocity is set to m_MinLaunchForce along the muzzle's forward axis; the gun
// never destroys it.
//
// The designer provides the bar `filling`, the shell template `m_Shell` (with a
// Rigidbody) and the muzzle `m_FireTransform`. Shells become children of
// "BulletsPrefabs" when there is one.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class Shoot : public Script {
    TRI_TYPE(Shoot)
public:
    static constexpr float kDefaultLaunchForce = 15;

    // Designer-set.
    Ref<Image> filling;               // the charge bar
    Template m_Shell;
    Ref<GameObject> m_FireTransform;  // the muzzle
    float m_MinLaunchForce = kDefaultLaunchForce;

    // Runtime.
    Ref<GameObject> Bulletss;  // "BulletsPrefabs"
    Ref<Rigidbody> shellInstance;
    bool droping = false;  // the bar drains after a shot

    static void describe(Describe<Shoot>& d) {
        d.field("filling", &Shoot::filling);
        d.field("m_Shell", &Shoot::m_Shell);
        d.field("m_FireTransform", &Shoot::m_FireTransform);
        d.field("m_MinLaunchForce", &Shoot::m_MinLaunchForce);
        d.field("Bulletss", &Shoot::Bulletss);
        d.field("shellInstance", &Shoot::shellInstance);
        d.field("droping", &Shoot::droping);
        d.handler("Firing", &Shoot::Firing);
    }

    void start() override;
    void update() override;
    // Press handler: one shot if the bar allows it.
    void Firing();
};

}  // namespace tri::game
