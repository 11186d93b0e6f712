/*
 * Connects button events to handlers that are looked up by name. Bindings come from scene JSON or
 * from bind(), and both routes pass through validate(), so a wrong handler name or argument fails
 * at set-up. fire() looks the handler up again on each call, because the target may have changed
 * in between. Failures while firing stay inside the engine's guard and don't stop later bindings.
 */
#include "platform/ui/Button.h"

#include "platform/engine/Engine.h"

namespace tri {

namespace {
// Returns the handler's info when this component can serve the binding, else nullptr. A component
// already marked destroyed never matches, even while it is still in its object's list.
const HandlerInfo* findHandler(const Component& c, const HandlerBinding& b) {
    if (c.destroyed()) return nullptr;
    if (!b.component.empty() && c.typeName() != b.component) return nullptr;
    return c.type().handler(b.handler);
}

// Checks that the target declares the handler and that the argument fits it.
void validate(const HandlerBinding& b) {
    // resolve() returns nullptr both for a lost target and for a missing handler, so the target is
    // taken through checked() first and the error below can name its path.
    GameObject& target = b.target.checked();
    const HandlerInfo* info = nullptr;
    if (!b.resolve(&info)) {
        std::string what = "object '" + target.path() + "' has no ";
        if (!b.component.empty()) what += "component '" + b.component + "' with a ";
        throw LoadError(what + "handler '" + b.handler + "'");
    }
    // Null stands for "no argument", so "arg": null in a scene is the same as leaving the key out.
    if (info->argKind.empty() && !b.arg.is_null())
        throw LoadError("handler '" + b.handler + "' takes no argument, but one is bound");
    if (!info->argKind.empty() && b.arg.is_null())
        throw LoadError("handler '" + b.handler + "' needs one argument (" + info->argKind + ")");
}

const char* const kTargetLabel = "target";
}  // namespace

// The first match in component order wins. `info` may be null, and is written only when a handler
// is found.
Component* HandlerBinding::resolve(const HandlerInfo** info) const {
    GameObject* o = target.get();
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (const HandlerInfo* h = findHandler(*c, *this)) {
            if (info) *info = h;
            return c.get();
        }
    return nullptr;
}

void FieldCodec<HandlerBinding>::read(HandlerBinding& v, const json& j, FieldContext& c) {
    if (!j.is_object()) throw LoadError("a handler binding is {\"target\": path, \"handler\": name}");
    // Unknown keys are refused, so a misspelt optional key such as "args" can't pass unnoticed.
    // "comment" is accepted but not kept, so write() doesn't bring it back.
    for (auto& [k, _] : j.items())
        if (k != "target" && k != "handler" && k != "component" && k != "arg" && k != "comment")
            throw LoadError("unknown key '" + k + "' in a handler binding");
    if (!j.contains("target") || !j["target"].is_string()) throw LoadError("a handler binding needs a \"target\" object path");
    if (!j.contains("handler") || !j["handler"].is_string()) throw LoadError("a handler binding needs a \"handler\" name");
    HandlerBinding b;
    b.target = Ref<GameObject>(readObjectPath(j["target"], c));
    b.target.setLabel(kTargetLabel);
    b.handler = j["handler"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) throw LoadError("\"component\" must be a type name");
        b.component = j["component"].get<std::string>();
    }
    if (j.contains("arg")) b.arg = j["arg"];
    // This looks among the target's components, so they must exist by the time the binding is
    // read. `v` is assigned only afterwards and keeps its old value if anything throws.
    validate(b);
    v = std::move(b);
}

// Leaves out an empty component and a null argument, the values read() assumes when those keys are
// absent.
json FieldCodec<HandlerBinding>::write(const HandlerBinding& v, const FieldContext& c) {
    json j = json::object();
    j["target"] = v.target ? json(c.pathOf(*v.target.get())) : json(nullptr);
    if (!v.component.empty()) j["component"] = v.component;
    j["handler"] = v.handler;
    if (!v.arg.is_null()) j["arg"] = v.arg;
    return j;
}

const char* buttonEventName(ButtonEvent e) {
    switch (e) {
        case ButtonEvent::Press: return "onPress";
        case ButtonEvent::Release: return "onRelease";
        case ButtonEvent::Click: return "onClick";
    }
    return "?";
}

List<HandlerBinding>& Button::bindings(ButtonEvent event) {
    switch (event) {
        case ButtonEvent::Press: return onPress;
        case ButtonEvent::Release: return onRelease;
        case ButtonEvent::Click: break;
    }
    return onClick;
}

void Button::bind(ButtonEvent event, GameObject& target, std::string handler, json arg, std::string component) {
    HandlerBinding b;
    b.target = Ref<GameObject>(&target);
    b.target.setLabel(kTargetLabel);
    b.handler = std::move(handler);
    b.arg = std::move(arg);
    b.component = std::move(component);
    // Checked before it is appended, so a refused binding leaves the button's list as it was.
    validate(b);
    bindings(event).push_back(std::move(b));
}

int Button::fire(ButtonEvent event) {
    // A copy: a handler may rebind this button or destroy its object.
    const std::vector<HandlerBinding> list(bindings(event).begin(), bindings(event).end());
    Engine& e = engine();
    FieldContext& ctx = e.sceneContext();
    int completed = 0;
    for (const HandlerBinding& b : list) {
        const HandlerInfo* info = nullptr;
        Component* target = b.resolve(&info);
        if (!target) {
            // The target object is gone, or lost the script that declared the handler.
            e.guard(*this, buttonEventName(event), [&] {
                // Thrown inside the guard so that the failure is reported against this button, as
                // there is no target component to report it against.
                GameObject& o = b.target.checked();
                throw MissingReference("object '" + o.path() + "' has no handler '" + b.handler + "'");
            });
            continue;
        }
        // Here the guard is given the target component, not the button. With three bindings, one
        // without its target and one whose handler fails, the result is 1.
        if (e.guard(*target, info->name.c_str(), [&] { info->call(*target, b.arg, ctx); })) ++completed;
    }
    return completed;
}

TRI_REGISTER(Button)

}  // namespace tri
