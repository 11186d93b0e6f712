// Destruction: deferred to the end of the frame or a delay in game time.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace tri {

namespace {
double dueTime(double now, double delay) { return now + std::max(0.0, std::isfinite(delay) ? delay : 0.0); }
}  // namespace

bool Engine::PendingDestroy::later(const PendingDestroy& a, const PendingDestroy& b) {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}

void Engine::queueDestroy(PendingDestroy p) {
    p.order = nextDestroyOrder_++;
    pendingDestroy_.push_back(std::move(p));
    std::push_heap(pendingDestroy_.begin(), pendingDestroy_.end(), &PendingDestroy::later);
}

void Engine::destroy(GameObject& o, double delay) {
    if (o.destroyPending_) return;
    queueDestroy({dueTime(time_.time, delay), 0, Ref<GameObject>(&o), {}});
}

void Engine::destroy(Component& c, double delay) {
    if (c.destroyed_) return;
    queueDestroy({dueTime(time_.time, delay), 0, {}, Ref<Component>(&c)});
}

void Engine::processDestruction() {
    // Only the front of the queue is looked at: destroys waiting for later cost
    // nothing per frame. What falls due is taken out first, so a destroy asked
    // for by an onDestroy of this pass waits for the next frame.
    std::vector<PendingDestroy> due;
    while (!pendingDestroy_.empty() && pendingDestroy_.front().due <= time_.time + kTimeEpsilon) {
        std::pop_heap(pendingDestroy_.begin(), pendingDestroy_.end(), &PendingDestroy::later);
        due.push_back(std::move(pendingDestroy_.back()));
        pendingDestroy_.pop_back();
    }
    for (auto& p : due) {
        if (GameObject* o = p.object.get())
            destroyNow(*o);
        else if (Component* c = p.component.get())
            destroyComponentNow(*c);
    }
}

// onDisable and onDestroy, then its sequences and calls end and it leaves the
// dispatch lists; the memory is freed by the caller.
void Engine::retire(Component& c) {
    if (c.live_) componentStoppedLive(c);
    if (c.awoken_) guard(c, "onDestroy", [&c] { c.onDestroy(); });
    c.destroyed_ = true;
    if (c.isScript_) {
        auto& s = static_cast<Script&>(c);
        scheduler_->stopAll(s);
        scheduler_->cancelAll(s);
        removeScript(s);
    }
}

void Engine::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    retire(c);
    auto& v = c.object_->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == &c) {
            v.erase(it);
            break;
        }
}

std::vector<GameObject*> Engine::tearDown(GameObject& o) {
    if (o.destroyPending_) return {};
    if (o.activeInHierarchy_) o.propagateActive(false);
    // Mark the subtree, then tear it down children first.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        subtree.push_back(x);
        x->destroyPending_ = true;
        for (GameObject* c : x->children_) stack.push_back(c);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* x = *it;
        for (size_t i = x->components_.size(); i-- > 0;) {
            Component& c = *x->components_[i];
            if (!c.destroyed_) retire(c);
        }
    }
    return subtree;
}

void Engine::destroyNow(GameObject& o) {
    if (o.destroyPending_) return;
    std::vector<GameObject*> subtree = tearDown(o);
    if (o.parent_) {
        auto& v = o.parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), &o), v.end());
        o.linkParent(nullptr);
    } else {
        dropRoot(o);
    }
    // Free the memory: objects_ owns them.
    for (GameObject* x : subtree) {
        x->children_.clear();
        x->components_.clear();
    }
    // objects_ is only ownership (scene order lives in roots and children): swap-remove.
    for (GameObject* x : subtree) {
        const size_t i = x->ownerIndex_;
        if (i >= objects_.size() || objects_[i].get() != x) continue;
        if (i + 1 != objects_.size()) {
            std::swap(objects_[i], objects_.back());
            objects_[i]->ownerIndex_ = static_cast<uint32_t>(i);
        }
        objects_.pop_back();
    }
}

}  // namespace tri
