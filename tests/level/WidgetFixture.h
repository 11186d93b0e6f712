#pragma once
// A tiny level scene built in code, loaded under a chosen build index, on the
// real engine, driven in frames of a fixed length.
#include <gtest/gtest.h>

#include <string>

#include "core/GameState.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace tri::test {

class WidgetScene : public ::testing::Test {
protected:
    // 0.25 s is exact in binary, so the frame that crosses a wait or a limit is
    // known in advance.
    static constexpr double kFrame = 0.25;

    WidgetScene() {
        game::resetGameState();
        Audio::reset();
    }
    ~WidgetScene() override { Audio::reset(); }

    void load(json objects, int buildIndex, json templates = json::array()) {
        ASSERT_TRUE(engine.loadSceneJson(json{{"objects", std::move(objects)}, {"templates", std::move(templates)}},
                                         "fixture", buildIndex));
    }
    GameObject& object(const std::string& path) {
        GameObject* o = engine.findPath(path);
        if (!o) throw std::runtime_error("fixture has no object " + path);
        return *o;
    }
    template <class T>
    T& component(const std::string& path) {
        return object(path).require<T>();
    }
    bool active(const std::string& path) { return object(path).activeInHierarchy(); }
    void frames(int n) { engine.runFrames(n, kFrame); }

    Engine engine;
};

}  // namespace tri::test
