/*
 * Runs a timed intro as one coroutine launched from start, with lookups on the scene's build index
 * choosing what its middle step shows.
 */
#include "level/BrfoeALL.h"

#include "combat/ShooterScript.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"

namespace tri::game {

bool BrfoeALL::playsLionDeath(int buildIndex) { return scenes::contains(scenes::LionDeathClip, buildIndex); }
bool BrfoeALL::showsIntroObject(int buildIndex) { return scenes::contains(scenes::IntroObject, buildIndex); }

void BrfoeALL::start() {
    // The waits follow game time, so a scale still at 0 would hold the first one.
    engine().setTimeScale(1.0f);
    startSequence(&BrfoeALL::StarAniammtion);
}

Sequence BrfoeALL::StarAniammtion() {
    co_await wait(kIntroSeconds);

    const int scene = engine().sceneIndex();
    // Lion is touched only in listed scenes, so others may leave it unset.
    if (playsLionDeath(scene)) Lion->require<Animation>().play(clips::death);
    if (showsIntroObject(scene)) FlseObject[kIntroObjectIndex]->setActive(true);
    stopshott->require<ShooterScript>().cancelInvoke();
    co_await wait(kOutroSeconds);

    for (auto& o : TrueObject) o->setActive(true);
    // Runs second, so an object in both lists ends up hidden.
    for (auto& o : FlseObject) o->setActive(false);
    stopSequence(&BrfoeALL::StarAniammtion);
}

TRI_REGISTER(BrfoeALL)

}  // namespace tri::game
