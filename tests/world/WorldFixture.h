#pragma once
// Worlds for the world scripts' tests: a fresh engine with every global at its
// program-start value, either empty (scenes built in code) or with the chase
// fixture scene (tests/fixtures/world/chase.json) loaded under a build index.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/GameState.h"
#include "platform/engine/Engine.h"

namespace tri::test {

inline std::string worldFixture(std::string_view file) {
    return std::string(TRIFORM_SOURCE_DIR) + "/tests/fixtures/world/" + std::string(file);
}

struct World {
    static constexpr double kFrame = 1.0 / 60.0;

    Engine engine;

    World() : engine(resetFirst()) {}

    // The chase scene under a build index (its mission text depends on it),
    // with its first frame run.
    void loadChase(int buildIndex) {
        EXPECT_TRUE(engine.loadSceneFile(worldFixture("chase.json"), buildIndex));
        engine.runFrame(kFrame);
    }
    GameObject& at(std::string_view path) {
        GameObject* o = engine.findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool active(std::string_view path) { return at(path).activeInHierarchy(); }
    bool gone(std::string_view path) { return engine.findPath(path) == nullptr; }

    // Real seconds of frames; game time follows the time scale.
    void run(double realSeconds) { engine.runSeconds(realSeconds, kFrame); }
    void frames(int n) { engine.runFrames(n, kFrame); }

private:
    static EngineConfig resetFirst() {
        game::resetGameState();
        return {};
    }
};

}  // namespace tri::test
