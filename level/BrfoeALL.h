#pragma once
// A level intro: four seconds after the script starts the intro's big cat plays
// its death clip (in the levels with an intro object instead, FlseObject[1] is
// shown) and the intro shooter on `stopshott` stops firing; three seconds later
// the play objects replace the intro objects. Waits are game time, so a panel
// that stops time holds the intro.
#include "core/Names.h"
#include "core/StartOrder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class BrfoeALL : public Script {
    TRI_TYPE(BrfoeALL)
public:
    static constexpr double kIntroSeconds = 4.0;    // until the big cat dies
    static constexpr double kOutroSeconds = 3.0;    // from then until the objects switch
    static constexpr int kIntroObjectIndex = 1;     // FlseObject entry shown in levels without the big cat

    // Designer-set.
    List<Ref<GameObject>> TrueObject;  // switched on when the intro ends
    List<Ref<GameObject>> FlseObject;  // switched off when the intro ends; needs 2 entries where the intro object shows
    Ref<GameObject> stopshott;         // carries the intro's ShooterScript
    Ref<GameObject> Lion;              // carries the intro big cat's Animation

    static void describe(Describe<BrfoeALL>& d) {
        d.order(startOrder::kIntro);  // core/StartOrder.h
        d.field("TrueObject", &BrfoeALL::TrueObject);
        d.field("FlseObject", &BrfoeALL::FlseObject);
        d.field("stopshott", &BrfoeALL::stopshott);
        d.field("Lion", &BrfoeALL::Lion);
        d.sequence("StarAniammtion", &BrfoeALL::StarAniammtion);
    }

    void start() override;
    Sequence StarAniammtion();

    // Which intro a scene of that build index plays.
    static bool playsLionDeath(int buildIndex);
    static bool showsIntroObject(int buildIndex);
};

}  // namespace tri::game
