/*
 * Gives the widget tests a fresh engine each, with helpers that build images and buttons from
 * normalised screen coordinates. A button carries its own UiProbe, and a click reaches that probe
 * through a handler bound by name. Probes append lines to the log behind calls(), so a test can
 * check both what was called and in which order.
 */
#pragma once
// A small engine with a 1000 × 500 screen and a probe script whose handlers
// and pointer hooks write what they received into one shared log.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace uitest {

// The function is inline, so its static vector is one object shared by all source files that
// include this header.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

class UiProbe : public tri::Script {
    TRI_TYPE(UiProbe)
public:
    std::string id = "probe";
    void Hit() { calls().push_back(id + ".Hit"); }
    void Take(int v) { calls().push_back(id + ".Take " + std::to_string(v)); }
    void Named(std::string s) { calls().push_back(id + ".Named " + s); }
    void Sender(tri::Ref<tri::GameObject> o) { calls().push_back(id + ".Sender " + o->name()); }
    void Broken() {
        // Logged before the throw, so the log shows that the handler was reached.
        calls().push_back(id + ".Broken");
        throw tri::MissingReference("nothing there");
    }
    void onPointerDown() override { calls().push_back(id + ".down"); }
    void onPointerUp() override { calls().push_back(id + ".up"); }
    static void describe(tri::Describe<UiProbe>& d) {
        d.field("id", &UiProbe::id);
        // The strings are the names that bindings use; button() relies on "Hit" being described
        // here.
        d.handler("Hit", &UiProbe::Hit);
        d.handler("Take", &UiProbe::Take);
        d.handler("Named", &UiProbe::Named);
        d.handler("Sender", &UiProbe::Sender);
        d.handler("Broken", &UiProbe::Broken);
    }
};

class UiTest : public ::testing::Test {
protected:
    static constexpr int kW = 1000, kH = 500;
    // Must stay declared before in and ui, which are initialised from it in declaration order.
    tri::Engine engine;
    tri::Input& in = tri::Input::of(engine);
    tri::UiSystem& ui = tri::UiSystem::of(engine);

    void SetUp() override {
        // The log outlives each test, so lines from the previous one would otherwise remain.
        calls().clear();
        in.source().setScreenSize(kW, kH);
    }

    // An image at a normalised centre with a normalised size.
    tri::Image& image(const char* name, glm::vec2 centre, glm::vec2 size, tri::GameObject* parent = nullptr, float z = 0) {
        tri::GameObject& o = engine.createObject(name, parent);
        o.transform().setPosition({centre.x, centre.y, z});
        auto& img = o.addComponent<tri::Image>();
        img.size = size;
        return img;
    }
    // An image with a Button whose click calls `handler` on a probe named `id`.
    tri::Button& button(const char* name, glm::vec2 centre, glm::vec2 size, const char* id, float z = 0) {
        tri::Image& img = image(name, centre, size, nullptr, z);
        auto& probe = img.gameObject().addComponent<UiProbe>();
        probe.id = id;
        auto& b = img.gameObject().addComponent<tri::Button>();
        b.bind(tri::ButtonEvent::Click, img.gameObject(), "Hit");
        return b;
    }
    // Uses the fixture's fixed size, so px(0.5, 0.5) stays (500, 250) even after a test changes
    // the screen size.
    glm::vec2 px(float nx, float ny) const { return {nx * kW, ny * kH}; }
};

}  // namespace uitest
