#pragma once
// Routes pointers (touches and mouse button 0) to widgets and widget events to
// script handlers, at frame step 5.
//
// A pointer that goes down is routed to the topmost visible widget under it
// that catches pointers (Widget::raycastTarget). That widget's object, or the
// nearest ancestor carrying a Button or a script, receives the press: in
// component order, each Button calls its onPress handlers and each live script
// gets onPointerDown(). When that pointer comes up, the same object receives
// the release (onRelease handlers, onPointerUp()), and then, if the pointer is
// still over that object and was not cancelled, the click (onClick handlers).
// Every touch is its own pointer (by finger id) and the mouse is one more, so
// two fingers can hold two buttons.
//
// Scenario runners and tests can also act on a widget by its object path,
// without geometry: press(), release() and click() queue the same deliveries
// for the next frame's step 5, after checking that a player could press it
// now. To go through the geometry instead, feed a touch at centrePixels().
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Widgets.h"

namespace tri {


// What a tester reads of a widget object (an object path in a scenario).
struct WidgetState {
    bool active = false;         // the object is active in the scene
    bool enabled = false;        // its widget (or 3D label) component is enabled
    bool visible = false;        // drawn: active, enabled and its canvas enabled
    bool interactable = false;   // it carries a Button that would take a press
    Color color{0};
    std::optional<std::string> text;  // Text or Text3D
    std::optional<float> fill;        // Image
    std::optional<float> value;       // Slider
};

class UiSystem final : public Subsystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}

    // The widget system of an engine (never null while the engine lives).
    static UiSystem& of(const Engine& engine);

    // ---- queries ----
    // The topmost widget catching pointers at a pixel (origin bottom-left), or nullptr.
    Widget* widgetAt(glm::vec2 pixel) const;
    // Every visible widget in drawing order (first drawn first): by canvas
    // sorting order, then nearer the viewer (higher z) first, then scene order.
    // It looks at the live widgets only, kept in scene order as they go live
    // and leave and re-sorted only when that order may have changed (a widget
    // went live or left, an object was reparented); visibility, sorting order
    // and z are read at each call.
    std::vector<Widget*> drawOrder() const;

    // Widget::onEnable / onDisable.
    void widgetLive(Widget& w);
    void widgetGone(Widget& w);

    // ---- by object path (scenarios, tests) ----
    // Queue a press / release / click of the object at `path`, delivered at
    // the next frame's step 5. Refused (false, `error` says why) when there is
    // no such object, it is not active, its widget is hidden, or its Button is
    // not interactable. A click is a press, a release and a click together.
    bool press(std::string_view path, std::string* error = nullptr);
    bool release(std::string_view path, std::string* error = nullptr);
    bool click(std::string_view path, std::string* error = nullptr);
    // The centre of the object's widget in pixels, to feed a touch there.
    std::optional<glm::vec2> centrePixels(std::string_view path) const;
    // Text, fill, slider value, colour and flags of the object at `path`;
    // nullopt when there is no object there.
    std::optional<WidgetState> state(std::string_view path) const;

    // Step 5.
    void widgetEvents() override;
    void sceneUnloading() override { pressed_.clear(); queued_.clear(); }

private:
    struct Queued {
        Ref<GameObject> target;
        ButtonEvent kind;
    };
    GameObject* eventTarget(Widget& hit) const;
    GameObject* targetAt(glm::vec2 pixel) const;
    bool checkPressable(std::string_view path, GameObject*& out, std::string* error) const;
    void deliver(GameObject& target, ButtonEvent e);
    void pointerDown(int pointer, glm::vec2 pixel);
    void pointerUp(int pointer, glm::vec2 pixel, bool cancelled);

    // The live widgets in scene order, rebuilt from widgets_ when stale.
    void refreshSceneOrder() const;

    Engine& engine_;
    // The live widgets in no particular order (a widget that leaves swaps
    // with the last; the scene order is worked out from the scene), each
    // knowing its place (Widget::liveSlot_). A destroyed widget leaves
    // through onDisable; the checked references keep one that did not from
    // being read.
    mutable std::vector<Ref<Widget>> widgets_;
    mutable std::vector<Ref<Widget>> sceneOrder_;
    mutable bool sceneOrderStale_ = true;
    mutable uint64_t reparentsSeen_ = 0;
    std::map<int, Ref<GameObject>> pressed_;  // pointer id -> object that took its press
    std::vector<Queued> queued_;
};

// The pointer id of the mouse (touches use their finger ids, which are >= 0).
inline constexpr int kMousePointer = -1;

}  // namespace tri
