#pragma once
// A scene object: name, tag, layer, active flag, parent and children, a
// transform and components. The engine owns every object; scripts hold Ref<>s.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentCast.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace tri {

class Engine;

class GameObject : public Tracked {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return *tag_; }
    void setTag(std::string_view t) { tag_ = &internTag(t); }
    bool compareTag(std::string_view t) const { return *tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    // Own flag, and whether it and all its parents are active (and it is in the
    // loaded scene, not a template).
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return engine_; }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Reparent (nullptr = scene root). keepWorld keeps the world pose.
    void setParent(GameObject* parent, bool keepWorld = true);
    // A descendant by path "A/B/C" relative to this object; nullptr if none.
    GameObject* findChild(std::string_view path) const;
    // Path from the scene root, "Canvas/PausePanel".
    std::string path() const;
    bool isDestroyed() const { return destroyPending_; }

    // Components. A lookup by type finds the first component, in the order
    // they were added, that is a T (its class or one derived from it) and is
    // not being destroyed. Whether a registered type is a T is worked out once
    // (detail::componentAs), so a lookup costs a compare per component.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyed()) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth-first. Inactive ones only
    // when includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (T* t = getComponent<T>()) return t;
        for (GameObject* c : children_)
            if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            for (T* t : getComponents<T>()) out.push_back(t);
        for (GameObject* c : children_) c->getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    // A checked lookup: throws MissingReference naming the type when absent.
    template <class T>
    T& require(const char* typeName) const {
        if (T* t = getComponent<T>()) return *t;
        throwMissing(nullptr, typeName);
    }
    // The same, naming the type by its registered name.
    template <class T>
    T& require() const {
        return require<T>(T::staticTypeName().data());  // the name is a string literal
    }
    template <class T>
    T& addComponent();
    Component& addComponent(const TypeInfo& type);

    // The physics world's own index for this object, a hint it checks before
    // use (0: none): it saves a look-up in a table of every tracked object for
    // each object moved in a frame.
    uint32_t physicsHint() const { return physicsHint_; }
    void setPhysicsHint(uint32_t h) {
        const bool was = physicsHint_ != 0, now = h != 0;
        physicsHint_ = h;
        if (was != now)
            for (GameObject* a = parent_; a; a = a->parent_) a->physicsBelow_ += now ? 1u : ~0u;
    }
    // How many objects below this one (children, their children, ...) have
    // ever had a physics hint, whether active or not. Kept through every
    // reparenting and destruction: moving an object whose count is 0 moves no
    // collider below it, so the physics sync need not walk its children (a
    // car's hull, lamps and wheels, a pedestrian's limbs).
    uint32_t physicsBelow() const { return physicsBelow_; }

private:
    friend class Engine;
    friend class SceneBuilder;
    void propagateActive(bool on);
    // Sets the parent link here and in the transform, which keeps its own.
    void linkParent(GameObject* p) {
        addPhysicsBelowAbove(-1);
        parent_ = p;
        transform_.setParentLink(p ? &p->transform_ : nullptr);
        addPhysicsBelowAbove(1);
    }
    // Adds `sign` times what this object carries (itself, if hinted, and its
    // count) to the counts of every object above it.
    void addPhysicsBelowAbove(int sign) {
        const uint32_t carried = physicsBelow_ + (physicsHint_ != 0 ? 1 : 0);
        if (carried == 0) return;
        for (GameObject* a = parent_; a; a = a->parent_) a->physicsBelow_ += sign > 0 ? carried : 0u - carried;
    }

    // The one copy of a tag's text, kept for the rest of the process, so an
    // object holds a pointer instead of its own string. Tags come from scene
    // files and scripts' constants: a few dozen in all.
    static const std::string& internTag(std::string_view t);

    // What a frame reads of a moved object sits together: the engine, the
    // parent and the flags first, the transform right after; names, children
    // and components last. Indices and the tag are kept narrow so an object
    // (216 bytes) takes a 224-byte heap block, not a 256-byte one.
    Engine& engine_;
    GameObject* parent_ = nullptr;
    int layer_ = 0;
    uint32_t physicsHint_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inScene_ = false;  // false for objects under construction
    bool destroyPending_ = false;
    // The engine's round of changed transforms this object was last noted in
    // (see Engine::takeChangedTransforms); narrow, so it fits beside the flags.
    uint16_t transformNotedIn_ = 0;
    uint32_t ownerIndex_ = 0;  // position in the engine's ownership list
    uint32_t rootIndex_ = 0;   // position in the engine's roots, while a root
    uint32_t physicsBelow_ = 0;  // see physicsBelow()
    Transform transform_{*this};
    std::string name_;
    const std::string* tag_;  // interned: a scene has a handful of tags and thousands of objects
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace tri

#include "platform/engine/TypeInfo.h"

namespace tri {
template <class T>
T& GameObject::addComponent() {
    return static_cast<T&>(addComponent(typeOf<T>()));
}
}  // namespace tri
