#include "level/BrfoeALL.h"

#include <algorithm>
#include <array>

#include "combat/ShooterScript.h"
#include "core/Names.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"

namespace tri {

namespace {
constexpr std::array kLionDeathScenes{0, 2, 4, 5, 6, 8, 9, 10, 11};
constexpr std::array kIntroObjectScenes{3, 7};

template <size_t N>
bool holds(const std::array<int, N>& set, int v) {
    return std::find(set.begin(), set.end(), v) != set.end();
}
}  // namespace

bool BrfoeALL::playsLionDeath(int buildIndex) { return holds(kLionDeathScenes, buildIndex); }
bool BrfoeALL::showsIntroObject(int buildIndex) { return holds(kIntroObjectScenes, buildIndex); }

void BrfoeALL::start() {
    engine().setTimeScale(1.0f);
    startSequence(&BrfoeALL::StarAniammtion);
}

Sequence BrfoeALL::StarAniammtion() {
    co_await wait(kIntroSeconds);

    const int scene = engine().sceneIndex();
    if (playsLionDeath(scene)) Lion->require<Animation>("Animation").play(clips::death);
    if (showsIntroObject(scene)) FlseObject[kIntroObjectIndex]->setActive(true);
    stopshott->require<ShooterScript>("ShooterScript").cancelInvoke();
    co_await wait(kOutroSeconds);

    for (auto& o : TrueObject) o->setActive(true);
    for (auto& o : FlseObject) o->setActive(false);
    stopSequence(&BrfoeALL::StarAniammtion);
}

TRI_REGISTER(BrfoeALL)

}  // namespace tri
