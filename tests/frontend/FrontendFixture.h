#pragma once
// A front-end world for the front end's tests: the build list of
// tests/fixtures/frontend (intro 0, menu 1, stand-in levels 2..12, the web-page
// addresses) on a fresh engine with every global and the sound state as at
// program start. Preferences live in memory unless a directory is given.
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/GameState.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"

namespace tri::test {

inline std::string frontendFixture(std::string_view file) {
    return std::string(TRIFORM_SOURCE_DIR) + "/tests/fixtures/frontend/" + std::string(file);
}

// A preference directory of its own, removed afterwards.
struct PrefsDir {
    std::filesystem::path path;
    PrefsDir() {
        static std::atomic<int> next{0};
        path = std::filesystem::temp_directory_path() /
               ("triform-frontend-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
        std::filesystem::create_directories(path);
    }
    ~PrefsDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct FrontWorld {
    static constexpr double kFrame = 1.0 / 60.0;

    Engine engine;

    explicit FrontWorld(std::filesystem::path prefsDirectory = {}) : engine(resetFirst(std::move(prefsDirectory))) {
        services(engine).loadBuildSettings(frontendFixture("build.json"));
    }

    // Builds a scene now (by build index or fixture file) and runs its first frame.
    void load(int buildIndex) {
        EXPECT_TRUE(engine.loadSceneNow(buildIndex));
        engine.runFrame(kFrame);
    }
    void loadFile(std::string_view file) {
        EXPECT_TRUE(engine.loadSceneFile(frontendFixture(file)));
        engine.runFrame(kFrame);
    }

    GameObject& at(std::string_view path) {
        GameObject* o = engine.findPath(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + std::string(path));
        return *o;
    }
    bool active(std::string_view path) { return at(path).activeInHierarchy(); }
    template <class T>
    T& script(std::string_view path) {
        T* t = at(path).getComponent<T>();
        if (!t) throw std::runtime_error("no script on " + std::string(path));
        return *t;
    }

    // What a player's tap does: the button's click handlers, only on a button the
    // player can reach.
    void click(std::string_view path) {
        GameObject& o = at(path);
        ASSERT_TRUE(o.activeInHierarchy()) << path << " is hidden";
        o.getComponent<Button>()->fire(ButtonEvent::Click);
    }
    void key(Key k) {
        input(engine).source().key(k, true);
        frames(1);
        input(engine).source().key(k, false);
        frames(1);
    }

    Preferences& prefs() { return engine.prefs(); }
    void frames(int n) { engine.runFrames(n, kFrame); }
    void run(double realSeconds) { engine.runSeconds(realSeconds, kFrame); }
    // Frames until the scene of that build index plays (an asynchronous load
    // reads on a worker thread, so frames give it a moment); false at the limit.
    bool framesUntilScene(int buildIndex, int limit = 2000) {
        for (int i = 0; i < limit && engine.sceneIndex() != buildIndex; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return engine.sceneIndex() == buildIndex;
    }

private:
    static EngineConfig resetFirst(std::filesystem::path prefsDirectory) {
        game::resetGameState();
        Audio::reset();
        EngineConfig c;
        c.buildList = frontendFixture("build.json");
        c.prefsDirectory = std::move(prefsDirectory);
        return c;
    }
};

}  // namespace tri::test
