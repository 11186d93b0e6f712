#pragma once
// The base of the tests that build a small scene in code: a fresh engine with
// every global and the sound state as at program start, a loader for objects
// and templates under a chosen build index, and lookups by object path that
// fail the test loudly when the fixture lacks the object.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/GameState.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace tri::test {

class CodeScene : public ::testing::Test {
protected:
    CodeScene() {
        game::resetGameState();
        Audio::reset();
    }
    ~CodeScene() override { Audio::reset(); }

    void loadObjects(json objects, json templates, const std::string& sceneName, int buildIndex) {
        ASSERT_TRUE(engine.loadSceneJson(json{{"objects", std::move(objects)}, {"templates", std::move(templates)}},
                                         sceneName, buildIndex));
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

    Engine engine;
};

}  // namespace tri::test
