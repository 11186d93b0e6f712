#pragma once
// A button: calls script handlers, bound by name in the scene, when a pointer
// presses it, releases it, or clicks it (press and release on the same button).
//
// A button sits on an object that also carries a widget (usually an Image);
// that widget's rectangle is where the button can be pressed, so disabling
// the image disables the button with it. Presses are routed by the UiSystem.
//
// Scene file:
//   {"type": "Button",
//    "onClick":   [{"target": "GameController", "handler": "Pausee"}],
//    "onPress":   [{"target": "Canvas/Joystick", "component": "PlayerJoyStick",
//                   "handler": "runactive", "arg": "Canvas/RunButton"}],
//    "onRelease": [{"target": "Canvas/Joystick", "handler": "runUpactive", "arg": "Canvas/RunButton"}]}
//
// A binding names the target object by path, the handler by the name its
// script declares with Describe::handler, optionally the component type (when
// two scripts on the target declare the same name), and the one designer-bound
// argument for handlers that take one. The loader refuses a binding whose
// target has no such handler, or whose argument is missing or superfluous.
//
// Handlers are called whether or not their script is enabled or its object
// active, as long as the target exists; each runs under the engine's failure
// model, so one that stops is counted and the next binding still runs.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

struct HandlerBinding {
    Ref<GameObject> target;
    std::string component;  // type name; empty: the first component declaring the handler
    std::string handler;
    json arg;  // null: no argument

    // The component on the target that declares the handler, or nullptr.
    Component* resolve(const HandlerInfo** info = nullptr) const;
};

template <>
struct FieldCodec<HandlerBinding> {
    static constexpr const char* kind = "handler";
    static void read(HandlerBinding& v, const json& j, FieldContext& c);
    static json write(const HandlerBinding& v, const FieldContext& c);
};

enum class ButtonEvent { Press, Release, Click };

class Button : public Component {
    TRI_TYPE(Button)
public:
    bool interactable = true;
    List<HandlerBinding> onClick;
    List<HandlerBinding> onPress;
    List<HandlerBinding> onRelease;

    // Binds a handler from code (tests, tools). Throws LoadError as the scene
    // loader would when the target has no such handler or the argument does
    // not fit it.
    void bind(ButtonEvent event, GameObject& target, std::string handler, json arg = nullptr, std::string component = {});

    // Calls every handler bound to the event, in order, each under the engine's
    // failure model. Returns how many ran to their end. Does not look at
    // `interactable`; the UiSystem does before it calls.
    int fire(ButtonEvent event);

    // Enabled, on an active object, and interactable.
    bool acceptsPointer() const { return isActiveAndEnabled() && interactable; }

    List<HandlerBinding>& bindings(ButtonEvent event);

    static void describe(Describe<Button>& d) {
        d.field("interactable", &Button::interactable);
        d.field("onClick", &Button::onClick);
        d.field("onPress", &Button::onPress);
        d.field("onRelease", &Button::onRelease);
    }
};

const char* buttonEventName(ButtonEvent e);  // "onClick", "onPress", "onRelease"

}  // namespace tri
