#pragma once
// The components a subsystem drives each frame: added when they go live
// (onEnable), removed when they stop (onDisable); destroyed ones drop out.
#include <algorithm>
#include <vector>

#include "platform/engine/Ref.h"

namespace tri {

template <class T>
class LiveSet {
public:
    void add(T& c) {
        for (auto& r : items_)
            if (r.get() == &c) return;
        items_.emplace_back(&c);
    }
    void remove(T& c) {
        std::erase_if(items_, [&c](const Ref<T>& r) { return r.get() == &c || !r.alive(); });
    }
    std::vector<T*> live() const {
        std::vector<T*> out;
        for (auto& r : items_)
            if (T* c = r.get()) out.push_back(c);
        return out;
    }
    // Calls fn on every live member; an index loop, so fn may add members.
    template <class Fn>
    void forEach(Fn&& fn) {
        bool stale = false;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (T* c = items_[i].get())
                fn(*c);
            else
                stale = true;
        }
        if (stale) std::erase_if(items_, [](const Ref<T>& r) { return !r.alive(); });
    }

private:
    std::vector<Ref<T>> items_;
};

}  // namespace tri
