#include "platform/engine/GameObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/engine/Engine.h"

namespace tri {

namespace {
struct TagHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::typeName() const { return type_->name; }
bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on || destroyed_) return;
    enabled_ = on;
    if (!object_->activeInHierarchy()) return;
    if (on)
        engine().componentBecameLive(*this);
    else
        engine().componentStoppedLive(*this);
}

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)), tag_(&internTag("Untagged")) {}

const std::string& GameObject::internTag(std::string_view t) {
    // Never freed (objects destroyed during static destruction still read
    // theirs); nodes do not move, so the pointers objects hold stay valid.
    // Loads build on the game thread, but tests run engines side by side.
    static auto* tags = new std::unordered_set<std::string, TagHash, std::equal_to<>>;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto it = tags->find(t);
    if (it == tags->end()) it = tags->emplace(t).first;
    return *it;
}
GameObject::~GameObject() = default;

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (!inScene_) return;
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    const bool now = on && parentActive;
    if (now != activeInHierarchy_) propagateActive(now);
}

void GameObject::propagateActive(bool on) {
    if (destroyPending_ && on) return;
    activeInHierarchy_ = on;
    // Components of this object first, then the children that follow it.
    // Iterate by index: a hook may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_) continue;
        if (on) {
            if (!c.awoken_) {
                c.awoken_ = true;
                engine_.guard(c, "awake", [&] { c.awake(); });
            }
            if (c.enabled_ && activeInHierarchy_ && !c.live_) engine_.componentBecameLive(c);
        } else {
            if (c.live_) engine_.componentStoppedLive(c);
            // Deactivating the object (not disabling a script) ends the
            // sequences of its scripts, enabled or not.
            if (c.isScript_ && !activeInHierarchy_) engine_.scheduler().stopAll(static_cast<Script&>(c));
        }
        if (activeInHierarchy_ != on) return;  // a hook changed our state again
    }
    // The children as they are now (a hook below may reparent some), kept on
    // the engine's shared stack: a scene going live copies no list per parent.
    // The calls below push above this object's part and truncate back to it.
    auto& kids = engine_.activationKids_;
    const size_t base = kids.size();
    kids.insert(kids.end(), children_.begin(), children_.end());
    const size_t end = kids.size();
    for (size_t i = base; i < end; ++i) {
        GameObject* ch = kids[i];
        if (ch->activeSelf_ && ch->activeInHierarchy_ != on && ch->parent_ == this) ch->propagateActive(on && activeInHierarchy_);
    }
    kids.resize(base);
}

void GameObject::setParent(GameObject* p, bool keepWorld) {
    if (p == parent_) return;
    for (GameObject* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    ++engine_.reparents_;
    glm::vec3 wp{};
    glm::quat wr{};
    glm::vec3 ws{};
    if (keepWorld) {
        wp = transform_.position();
        wr = transform_.rotation();
        ws = transform_.lossyScale();
    }
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    } else if (inScene_) {
        engine_.dropRoot(*this);
    }
    linkParent(p);
    if (p)
        p->children_.push_back(this);
    else if (inScene_)
        engine_.adoptRoot(*this);
    if (keepWorld) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
        const glm::vec3 ps = p ? p->transform().lossyScale() : glm::vec3(1);
        transform_.setLocalScale(ws / glm::max(ps, glm::vec3(1e-6f)));
    } else {
        // The local pose is kept, so the world pose follows the new parent:
        // physics and whatever watches the transform must hear it moved.
        transform_.changed();
    }
    if (inScene_) {
        const bool now = activeSelf_ && (!p || p->activeInHierarchy_);
        if (now != activeInHierarchy_) propagateActive(now);
    }
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : cur->children_)
            if (c->name_ == part && !c->destroyPending_) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* a = parent_; a; a = a->parent_) p = a->name_ + "/" + p;
    return p;
}

Component& GameObject::addComponent(const TypeInfo& type) {
    auto c = type.create();
    c->object_ = this;
    c->type_ = &type;
    c->isScript_ = type.isScript;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (inScene_) ++engine_.sceneComponentAdds_;
    if (inScene_ && activeInHierarchy_) {
        ref.awoken_ = true;
        engine_.guard(ref, "awake", [&] { ref.awake(); });
        if (ref.enabled_ && activeInHierarchy_ && !ref.live_) engine_.componentBecameLive(ref);
    }
    return ref;
}

}  // namespace tri
