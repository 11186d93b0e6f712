#pragma once
// The health and death of a fighter whose kill counts 3 s after it falls. Hits
// follow the fighter hit rule (combat/FighterHit.h). While its bar is exactly
// 0 (in every frame, until it is removed) the fighter plays "death", goes to
// state NONE with both speeds 0, sets the shared BasicAI2.deathbool (which
// silences every NewShoot gun) and destroys `cubee`; 3 s after the first such
// frame "Complete" adds 1 to BasicAI2.counter and Genral.Enemycounter, clears
// deathbool, activates `R2` and removes the fighter, once.
//
// "Complete" is started only while none runs: every run would wait the same
// 3 s and the first to finish ends the others, so one run is the same kill
// counted once at the same moment.
//
// Edge cases: deathbool is one flag for all these fighters; the first count
// clears it while a second fighter may still lie dead (its next frame sets it
// again). A fighter destroyed by other means before its death frame is never
// counted. Every BasicAI2 refills its bar and clears deathbool when it starts.
//
// Also carried for the designer: the state loop "FSM" (once per frame while
// `alive`: CHASE plays "run", IDLE plays "idle", NONE plays "death"), the
// failure timeline "Fail" (3 s, then `Gameover` shown, sound paused, time
// stopped) and the speeds and range; no rule of the game starts them.
//
// The designer provides the bar, `cubee`, `R2`, a clip player with "death",
// "idle" and "run" on the fighter's object, and a trigger collider for hits.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class BasicAI2 : public Script {
    TRI_TYPE(BasicAI2)
public:
    enum class State { PETROL = 0, CHASE = 1, IDLE = 2, NONE = 3 };
    static constexpr double kCountAfter = 3.0;  // seconds from death to the count
    static constexpr double kFailAfter = 3.0;

    // Designer-set.
    float Enemyhealth = 0;     // damage per "Fire" hit, a fraction of the bar
    Ref<Image> EnemyHealth;    // the health bar
    Ref<GameObject> cubee;     // destroyed at death
    Ref<GameObject> R2;        // activated when the kill is counted
    Ref<GameObject> Gameover;  // shown by "Fail"
    State state = State::PETROL;
    bool alive = false;        // the state loop runs while set
    float patrolspeed = 0.5f;
    float chasespeed = 1.0f;
    float range = 20;

    static void describe(Describe<BasicAI2>& d) {
        d.field("Enemyhealth", &BasicAI2::Enemyhealth);
        d.field("EnemyHealth", &BasicAI2::EnemyHealth);
        d.field("cubee", &BasicAI2::cubee);
        d.field("R2", &BasicAI2::R2);
        d.field("Gameover", &BasicAI2::Gameover);
        d.field("state", &BasicAI2::state);
        d.field("alive", &BasicAI2::alive);
        d.field("patrolspeed", &BasicAI2::patrolspeed);
        d.field("chasespeed", &BasicAI2::chasespeed);
        d.field("range", &BasicAI2::range);
        d.sequence("Complete", &BasicAI2::Complete);
        d.sequence("FSM", &BasicAI2::FSM);
        d.sequence("Fail", &BasicAI2::Fail);
    }

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence Complete();
    Sequence FSM();
    Sequence Fail();
};

}  // namespace tri::game
