#pragma once
// A small world for the control scripts' tests, built in code: a hero with a
// character controller and a clip player, a canvas with a knob image, and
// helpers that play the player's fingers, mouse and keys through the input
// source. The screen is 1000 × 1000 pixels, so a screen fraction f is 1000 f
// pixels; one frame is one physics step (0.02 s).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/GameState.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace tri::test {

inline std::string controlFixture(const std::string& file) {
    return std::string(TRIFORM_SOURCE_DIR) + "/tests/fixtures/control/" + file;
}

struct ControlWorld {
    static constexpr double kFrame = 0.02;
    static constexpr float kScreen = 1000;

    Engine engine{resetFirst()};
    GameObject& hero = engine.createObject("Hero");
    GameObject& model = engine.createObject("Model", &hero);
    GameObject& canvas = engine.createObject("Canvas");
    CharacterController& controller = hero.addComponent<CharacterController>();
    Animation& clips = model.addComponent<Animation>();

    ControlWorld() {
        controller.setCenter({0, 1, 0});
        clips.playAutomatically = false;
        canvas.addComponent<Canvas>();
        source().setScreenSize(static_cast<int>(kScreen), static_cast<int>(kScreen));
    }

    InputSource& source() { return Input::of(engine).source(); }
    void platform(PlatformKind p) { Input::of(engine).setPlatform(p); }

    // A knob image of side `size` (screen fractions) resting at `rest`.
    GameObject& knob(glm::vec2 rest, float size = 0.2f) {
        GameObject& k = engine.createObject("Knob", &canvas);
        k.transform().setPosition({rest, 0});
        k.addComponent<Image>().size = {size, size};
        return k;
    }
    // A button on the canvas whose click calls `handler` on `target`.
    GameObject& button(const std::string& name, GameObject& target, const std::string& handler,
                       ButtonEvent event = ButtonEvent::Click, json arg = nullptr) {
        GameObject& b = engine.createObject(name, &canvas);
        b.transform().setPosition({0.9f, 0.9f, 0});
        b.addComponent<Image>();
        b.addComponent<Button>().bind(event, target, handler, std::move(arg));
        return b;
    }
    void click(const std::string& path) { ASSERT_TRUE(UiSystem::of(engine).click(path)); }

    // Pixels of a point given in screen fractions.
    static glm::vec2 px(glm::vec2 fraction) { return fraction * kScreen; }

    void frame(int n = 1) { engine.runFrames(n, kFrame); }

    // The hero's yaw in degrees, positive to its right.
    float yaw() const {
        const glm::vec3 f = hero.transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }

private:
    static EngineConfig resetFirst() {
        game::resetGameState();
        return {};
    }
};

}  // namespace tri::test
