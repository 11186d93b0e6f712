#pragma once
// A tiny level scene built in code, loaded under a chosen build index, on the
// real engine, driven in frames of a fixed length.
#include <string>

#include "tests/support/CodeScene.h"

namespace tri::test {

class WidgetScene : public CodeScene {
protected:
    // 0.25 s is exact in binary, so the frame that crosses a wait or a limit is
    // known in advance.
    static constexpr double kFrame = 0.25;

    void load(json objects, int buildIndex, json templates = json::array()) {
        loadObjects(std::move(objects), std::move(templates), "fixture", buildIndex);
    }
    void frames(int n) { engine.runFrames(n, kFrame); }
};

}  // namespace tri::test
