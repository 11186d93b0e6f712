#pragma once
// A level world for the level scripts' tests: the small build list of
// tests/fixtures/level (intro, menu stand-in at build index 1, levels "1".."10"
// at 2..11 and "Arena" at 12), loaded on a fresh engine with every global and
// the sound state as at program start and preferences in memory.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/GameState.h"
#include "core/Names.h"
#include "level/Genral.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"

namespace tri::test {

inline std::string levelFixture(std::string_view file) {
    return std::string(TRIFORM_SOURCE_DIR) + "/tests/fixtures/level/" + std::string(file);
}

struct LevelWorld {
    static constexpr double kFrame = 1.0 / 60.0;

    Engine engine;

    LevelWorld() : engine(resetFirst()) {}

    // Loads a scene by build index and runs its first frame (start, first update).
    void load(int buildIndex) {
        EXPECT_TRUE(engine.loadScene(buildIndex));
        engine.runFrame(kFrame);
    }
    // A level with play started: the instruction panel and big-cat tip dealt with.
    void play(int buildIndex = scenes::FirstLevel) {
        engine.prefs().setInt(prefKeys::LionControllerTip, 1);
        load(buildIndex);
        controller().ContinueOffcontinue();
    }

    game::Genral& controller() {
        auto all = engine.findAll<game::Genral>();
        EXPECT_EQ(all.size(), 1u);
        return *all.at(0);
    }
    GameObject& at(std::string_view path) {
        GameObject* o = engine.findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool active(std::string_view path) { return at(path).activeSelf(); }
    Animation& clipsOf(std::string_view path) { return *at(path).getComponent<Animation>(); }
    int level() { return engine.prefs().getInt(prefKeys::Level); }

    // Real seconds of frames; game time follows the time scale.
    void run(double realSeconds) { engine.runSeconds(realSeconds, kFrame); }
    void frames(int n) { engine.runFrames(n, kFrame); }

private:
    static EngineConfig resetFirst() {
        game::resetGameState();
        Audio::reset();
        EngineConfig c;
        c.buildList = levelFixture("build.json");
        return c;
    }
};

}  // namespace tri::test
