#pragma once
// The health of an armed enemy robot: a number of points shown over it as a
// whole number (rounded, halves away from zero, a minus sign kept). A "Fire"
// object entering its volume sets it burning (the object is left alone): every
// physics step of the burn takes lerp(0, 15, step) points (15 a second for any
// step under a second), and the burn ends 3 s after its first step ("GGG"), so
// one burn takes about 45 points; a hit during a burn does not lengthen it. At
// 0 points or below the burn ends, the animator shows "death" (not "idle"), the
// robot's BotNormalShooting is disabled at once, and 5 s later ("Complete")
// EnmyLife.Counter rises by 1 and `EnemyRobot` is destroyed, once.
//
// "GGG" and "Complete" are started only while none runs: their runs are alike
// and the first to finish ends the others, so one run does the same at the same
// moment. Every EnmyLife resets EnmyLife.Counter when it starts.
//
// Edge cases: 40 points die from one burn; 50 need a second hit after the
// first burn ends. Points may go below 0 and the label shows it.
//
// The designer provides the animator `Enemy` (flags "death", "idle"),
// `EnemyRobot` (carrying BotNormalShooting; this script should sit on it or a
// child so it goes with it), the label `Enmyhelth`, `healthh`, and a collider
// for hits.
#include "core/RoundedLabel.h"
#include "platform/anim/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class EnmyLife : public Script {
    TRI_TYPE(EnmyLife)
public:
    static constexpr float kBurnPerSecond = 15;
    static constexpr double kBurnSeconds = 3.0;
    static constexpr double kCountAfter = 5.0;

    // Designer-set.
    Ref<Animator> Enemy;
    Ref<GameObject> EnemyRobot;
    Ref<Text3D> Enmyhelth;
    float healthh = 0;

    // Runtime.
    bool healtyh = false;  // burning

    static void describe(Describe<EnmyLife>& d) {
        d.field("Enemy", &EnmyLife::Enemy);
        d.field("EnemyRobot", &EnmyLife::EnemyRobot);
        d.field("Enmyhelth", &EnmyLife::Enmyhelth);
        d.field("healthh", &EnmyLife::healthh);
        d.field("healtyh", &EnmyLife::healtyh);
        d.sequence("GGG", &EnmyLife::GGG);
        d.sequence("Complete", &EnmyLife::Complete);
    }

    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence GGG();
    Sequence Complete();

    // The burn of one physics step of `step` seconds.
    static float burnOf(float step);

private:
    RoundedLabel shown_;  // the health number, printed again only when it changes
};

}  // namespace tri::game
