// The object tree: creating, spawning, parenting at the root, finding.
#include "platform/engine/Engine.h"

#include <algorithm>

#include "platform/engine/SceneBuilder.h"

namespace tri {

// ---- objects -------------------------------------------------------------------------------

void Engine::noteTransformChanged(GameObject& o) {
    if (o.transformNotedIn_ == transformRound_) return;
    o.transformNotedIn_ = transformRound_;
    changedTransforms_.emplace_back(&o);
}

// The list is handed over and a new round begins: every object noted in the
// last one reads as not noted at once, without a write to each (a street moves
// thousands of objects a step, each of them a cache miss here otherwise). The
// round is never 0, which a new object holds; when the count comes round,
// every object's mark is cleared once.
void Engine::takeChangedTransforms(std::vector<GameObject*>& out) {
    out.clear();
    for (auto& r : changedTransforms_)
        if (GameObject* o = r.get()) out.push_back(o);
    changedTransforms_.clear();
    nextTransformRound();
}

void Engine::nextTransformRound() {
    if (++transformRound_ != 0) return;
    transformRound_ = 1;
    for (auto& o : objects_) o->transformNotedIn_ = 0;
}

void Engine::adoptRoot(GameObject& o) {
    o.rootIndex_ = static_cast<uint32_t>(roots_.size());
    roots_.push_back(&o);
}

// A root leaves a gap that is closed once gaps are half the list: a frame that
// destroys many roots among many others costs what it destroys, not the list.
void Engine::dropRoot(GameObject& o) {
    if (o.rootIndex_ >= roots_.size() || roots_[o.rootIndex_] != &o) return;
    roots_[o.rootIndex_] = nullptr;
    ++rootGaps_;
    if (rootGaps_ * 2 > roots_.size()) closeRootGaps();
}

void Engine::closeRootGaps() const {
    if (rootGaps_ == 0) return;
    std::erase(roots_, nullptr);
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->rootIndex_ = static_cast<uint32_t>(i);
    rootGaps_ = 0;
}

void Engine::attachBuilt(std::vector<std::unique_ptr<GameObject>>& built, GameObject* parent) {
    std::vector<GameObject*> newRoots;
    for (auto& o : built) {
        o->inScene_ = true;
        if (!o->parent_) newRoots.push_back(o.get());
        o->ownerIndex_ = static_cast<uint32_t>(objects_.size());
        objects_.push_back(std::move(o));
    }
    built.clear();
    for (GameObject* r : newRoots) {
        if (parent) {
            r->linkParent(parent);
            parent->children_.push_back(r);
        } else {
            adoptRoot(*r);
        }
    }
    for (GameObject* r : newRoots) {
        const bool parentActive = !r->parent_ || r->parent_->activeInHierarchy_;
        if (r->activeSelf_ && parentActive) r->propagateActive(true);
    }
}

GameObject& Engine::createObject(std::string name, GameObject* parent, bool active) {
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *o;
    ref.activeSelf_ = active;
    std::vector<std::unique_ptr<GameObject>> v;
    v.push_back(std::move(o));
    attachBuilt(v, parent);
    return ref;
}

std::vector<std::unique_ptr<GameObject>> Engine::buildTemplate(const Template& t) {
    if (!t.valid()) throwMissing(t.label(), "template");
    try {
        // From the template's plan, read once: a spawn walks no JSON keys.
        return SceneBuilder::spawn(*this, sceneDoc_, *t.data());
    } catch (const LoadError& e) {
        throw MissingReference(std::string("template '") + t.name() + "' cannot be built: " + e.what());
    }
}

GameObject& Engine::spawn(const Template& t) {
    auto built = buildTemplate(t);
    GameObject& root = *built.front();
    attachBuilt(built, nullptr);
    return root;
}

GameObject& Engine::spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation, GameObject* parent) {
    auto built = buildTemplate(t);
    GameObject& root = *built.front();
    // Place before activation so awake/onEnable see the final pose; the parent's
    // transform turns the world pose into the local one.
    root.linkParent(parent);
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    root.linkParent(nullptr);
    attachBuilt(built, parent);
    return root;
}

GameObject* Engine::resolveName(std::string_view nameOrPath, bool activeOnly) const {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        const size_t slash = nameOrPath.find('/');
        const std::string_view head = nameOrPath.substr(0, slash);
        for (GameObject* r : roots_)
            if (r && r->name() == head && !r->destroyPending_)
                if (GameObject* o = r->findChild(nameOrPath.substr(slash + 1)))
                    if (!activeOnly || o->activeInHierarchy()) return o;
        return nullptr;
    }
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (!found && o.name() == nameOrPath && (!activeOnly || o.activeInHierarchy())) found = &o;
    });
    return found;
}

GameObject* Engine::find(std::string_view nameOrPath) const { return resolveName(nameOrPath, true); }

GameObject* Engine::findPath(std::string_view path) const {
    if (path.find('/') == std::string_view::npos) {
        for (GameObject* r : roots_)
            if (r && r->name() == path && !r->destroyPending_) return r;
        return nullptr;
    }
    return resolveName(path, false);
}

std::vector<GameObject*> Engine::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& o) {
        if (o.activeInHierarchy() && o.tag() == tag) out.push_back(&o);
    });
    return out;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o || o->destroyPending_) continue;
        fn(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
}

}  // namespace tri
