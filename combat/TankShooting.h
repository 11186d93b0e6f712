#pragma once
// The hero's automatic guns: two fire buttons each start a stream of shells,
// one every 0.1 s of game time, and one release stops both streams. While a
// stream runs the firing indicator blinks (0.1 s on, 0.1 s off).
//
// Edge cases: once the hero is dead (TankShooting.whengameover) a press starts
// nothing, and a stream already running keeps its repeating calls but fires and
// blinks nothing while the indicator is held off. The release does not look at
// the flag. Only the second button plays "shoteer", and only for the robot in
// shooting mode. Shells leave at m_MinLaunchForce (their velocity is set, no
// charge-up); the script never destroys them. Streams keep their beat whatever
// the frame rate: two streams are 20 shells a second of game time.
//
// The designer provides: `m_Shell` (a template with a Rigidbody), the muzzle
// `m_FireTransform` (its forward axis is the launch direction), the indicator
// `canvassound`, and `CharacterAnim` with "shoteer" and "shootidle". Shells
// become children of the object named "BulletsPrefabs"; without one they stay
// where they spawned in the hierarchy.
#include "platform/anim/Animation.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

class TankShooting : public Script {
    TRI_TYPE(TankShooting)
public:
    static constexpr double kShotDelay = 0.1;   // first shell after the press, game seconds
    static constexpr double kShotPeriod = 0.1;  // then one every period
    static constexpr float kDefaultLaunchForce = 15;

    // Designer-set.
    Ref<Animation> CharacterAnim;  // the hero's clips "shoteer" and "shootidle"
    Template m_Shell;              // the shell, with a Rigidbody
    Ref<GameObject> m_FireTransform;  // the muzzle
    float m_MinLaunchForce = kDefaultLaunchForce;  // launch speed of every shell, m/s
    Ref<GameObject> canvassound;   // the firing indicator

    // Runtime.
    float m_CurrentLaunchForce = 0;  // speed of the next shell
    Ref<GameObject> Bulletss;        // "BulletsPrefabs", found at start
    Ref<Rigidbody> shellInstance;    // the last shell spawned

    static void describe(Describe<TankShooting>& d) {
        d.field("CharacterAnim", &TankShooting::CharacterAnim);
        d.field("m_Shell", &TankShooting::m_Shell);
        d.field("m_FireTransform", &TankShooting::m_FireTransform);
        d.field("m_MinLaunchForce", &TankShooting::m_MinLaunchForce);
        d.field("canvassound", &TankShooting::canvassound);
        d.field("m_CurrentLaunchForce", &TankShooting::m_CurrentLaunchForce);
        d.field("Bulletss", &TankShooting::Bulletss);
        d.field("shellInstance", &TankShooting::shellInstance);
        d.handler("Fire", &TankShooting::Fire);
        d.handler("Fire2", &TankShooting::Fire2);
        d.handler("Fireee", &TankShooting::Fireee);
        d.method("Firing", &TankShooting::Firing);
        d.method("Firing2", &TankShooting::Firing2);
        d.method("FlashLabel", &TankShooting::FlashLabel);
        d.method("FlashLabel2", &TankShooting::FlashLabel2);
    }

    void start() override;
    void onEnable() override;
    void update() override;

    // Press handlers: start stream 1 / stream 2.
    void Fire();
    void Fire2();
    // Release handler: stops both streams and hides the indicator.
    void Fireee();
    // One shell of stream 1 / 2 (repeating calls).
    void Firing();
    void Firing2();
    // One blink of the indicator for stream 1 / 2 (repeating calls).
    void FlashLabel();
    void FlashLabel2();

private:
    void fireShell();
    void blink();
    bool robotInShootingMode() const;
};

}  // namespace tri::game
