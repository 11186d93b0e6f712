#pragma once
// Base of everything attached to a scene object: engine components (colliders,
// images, audio sources...) and the game's scripts.
#include <cstddef>
#include <string>

#include "platform/engine/Ref.h"

namespace tri {

class Engine;
class GameObject;
class Transform;
struct TypeInfo;

class Component : public Tracked {
public:
    static constexpr bool kIsScript = false;
    // Classes declare their designer fields and handlers by hiding this.
    template <class D>
    static void describe(D&) {}

    ~Component() override = default;

    // Components come from size-class pools, so scripts of one kind created
    // together sit together in memory and a frame's dispatch walks them in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    // A disabled component (or one on an inactive object) gets no hooks.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, in the order the engine sends them. awake runs once when the
    // object is first active; onEnable / onDisable each time the component becomes
    // live or stops being live; start once before the first update or physics step;
    // onDestroy once when it goes away.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Fields were written by name from outside the game (a scenario, a tool):
    // components that mirror their fields elsewhere (the physics world) refresh.
    virtual void onFieldsChanged() {}

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    bool destroyed() const { return destroyed_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneBuilder;
    friend class Scheduler;  // reads live_ for every repeating call
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;  // enabled and its object active in the scene, onEnable sent
    bool destroyed_ = false;
    bool isScript_ = false;
};

}  // namespace tri
