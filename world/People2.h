#pragma once
// A pedestrian who fights back and dies. The first player bullet (tag "Fire")
// stops its walk (People), turns it to the player's current form (LookAtt) and
// has it shoot back (NewShoot1, clip "shoott"). Every bullet is counted, even
// after death. It dies once ten or more bullets have been counted at a frame's
// test, when a vehicle (tag "car") enters its trigger, or when particles hit
// it: clip "die", the look-at, walk and gun switched off, its rigid body made
// kinematic, and 2.7 s later ("Del") the object is removed. There is no way
// back from dying; a car or particles hitting a dying pedestrian do nothing.
//
// What the designer must provide, on this object: a clip player with "shoott"
// and "die", a People walker (enabled), LookAtt and NewShoot1 (both
// disabled), a rigid body and a trigger collider.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class People2 : public tri::Script {
    TRI_TYPE(People2)
public:
    static constexpr int kBulletsToDie = 10;
    static constexpr float kRemoveAfter = 2.7f;  // from the death to removal

    // ---- state ----
    int counter = 0;   // bullet hits
    bool abc = false;  // dying

    static void describe(tri::Describe<People2>& d) {
        d.field("counter", &People2::counter);
        d.field("abc", &People2::abc);
        d.sequence("Del", &People2::Del);
    }

    void start() override;
    void update() override;
    void onTriggerEnter(tri::Collider& other) override;
    void onParticleCollision(tri::GameObject& other) override;

    tri::Sequence Del();

private:
    void die();
};

}  // namespace tri::game
