#pragma once
// The loading screen, on the loading panel of the menu scene. The menu writes
// the level's build index into MainmenuScript.count and activates the panel;
// in its first frame this script shows the progress bar and starts loading that
// scene asynchronously (the index is read once, then), and every frame until
// the engine switches scenes the bar shows the load's progress ÷ 0.9, so a
// reported 0.45 is half full and 0.9 or more full. The switch ends the menu
// scene and the loading screen with it.
//
// The bar is hidden when the script starts, before any progress. `loadScene`
// keeps one activation from loading twice.
//
// A load the engine refuses (no scene at that index) or that fails (a broken
// scene file) is reported by the engine; the loading screen then stops
// polling, hides its panel and rearms, so the menu behind stays usable and the
// next activation tries again.
//
// What the designer must provide: `sliderBar`, the progress bar. `loadingText`
// and `LoadingSceneINT` are kept for the scene's own use; nothing reads them.
#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class LoadingBarScript : public Script {
    TRI_TYPE(LoadingBarScript)
public:
    // Loads report up to 0.9 while they read and build; the bar is full from there.
    static constexpr float kFullAtProgress = 0.9f;

    bool loadScene = false;     // the load has been started
    int LoadingSceneINT = 0;    // designer-set; nothing reads it
    Ref<Text> loadingText;      // designer-set; nothing writes it
    Ref<Slider> sliderBar;      // the progress bar, 0 to 1

    static void describe(Describe<LoadingBarScript>& d) {
        d.field("loadScene", &LoadingBarScript::loadScene);
        d.field("LoadingSceneINT", &LoadingBarScript::LoadingSceneINT);
        d.field("loadingText", &LoadingBarScript::loadingText);
        d.field("sliderBar", &LoadingBarScript::sliderBar);
        d.sequence("LoadNewScene", &LoadingBarScript::LoadNewScene);
    }

    void start() override;
    void update() override;

    // Loads the scene of build index `sceneName` and fills the bar until the switch.
    Sequence LoadNewScene(int sceneName);

    // What the bar shows for a reported load progress.
    static float barValue(float progress) { return std::clamp(progress / kFullAtProgress, 0.0f, 1.0f); }
};

}  // namespace tri::game
