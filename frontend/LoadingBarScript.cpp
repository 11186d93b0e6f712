/*
 * Starts one asynchronous load from the first `update`, then leaves the polling to a sequence that
 * resumes once per frame. `loadScene` links the two: `update` sets it, and only the failure path
 * clears it.
 */
#include "frontend/LoadingBarScript.h"

#include <memory>

#include "core/GameState.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void LoadingBarScript::start() { sliderBar->gameObject().setActive(false); }

void LoadingBarScript::update() {
    if (loadScene) return;
    loadScene = true;
    sliderBar->gameObject().setActive(true);
    startSequence(&LoadingBarScript::LoadNewScene, state::MainmenuScript::count);
}

Sequence LoadingBarScript::LoadNewScene(int sceneName) {
    const std::shared_ptr<AsyncLoad> operation = engine().loadSceneAsync(sceneName);
    float shown = 0;
    while (!operation->isDone()) {
        if (operation->failed()) {
            // The engine has said why. Rearm and step aside for the menu.
            loadScene = false;
            sliderBar->gameObject().setActive(false);
            // With `loadScene` cleared, another `update` would start a new load, so the script's
            // own object goes inactive until the menu activates it again.
            gameObject().setActive(false);
            co_return;
        }
        shown = barValue(operation->progress());
        sliderBar->setValue(shown);
        co_await nextFrame();
    }
}

TRI_REGISTER(LoadingBarScript)

}  // namespace tri::game
