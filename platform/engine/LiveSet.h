#pragma once
// The components a subsystem drives each frame: added when they go live
// (onEnable), removed when they stop (onDisable); destroyed ones drop out.
//
// Members keep the order they were added in. Adding and removing cost the same
// however many members there are (a volley of shells, each with its sound,
// joins and leaves a set of thousands every frame): an index by address finds
// a member's place, a removed one leaves a hole, and the holes are closed up
// once they are as many as the members (or a walk meets a destroyed one).
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/engine/Ref.h"

namespace tri {

template <class T>
class LiveSet {
public:
    void add(T& c) {
        auto [it, fresh] = index_.try_emplace(&c, items_.size());
        if (!fresh) {
            if (items_[it->second].get() == &c) return;  // already in
            // A destroyed member had this address: its place becomes a hole.
            items_[it->second].reset(nullptr);
            ++holes_;
            it->second = items_.size();
        }
        items_.emplace_back(&c);
    }
    void remove(T& c) {
        const auto it = index_.find(&c);
        if (it == index_.end()) return;
        items_[it->second].reset(nullptr);
        index_.erase(it);
        ++holes_;
        if (holes_ > kMinHoles && 2 * holes_ > items_.size()) compact();
    }
    std::vector<T*> live() const {
        std::vector<T*> out;
        for (auto& r : items_)
            if (T* c = r.get()) out.push_back(c);
        return out;
    }
    // Calls fn on every live member; an index loop, so fn may add members (and
    // remove them: a removed one leaves a hole until the walk is over).
    template <class Fn>
    void forEach(Fn&& fn) {
        bool stale = false;
        ++walking_;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (T* c = items_[i].get())
                fn(*c);
            else
                stale = true;
        }
        --walking_;
        if (stale) compact();
    }

private:
    static constexpr size_t kMinHoles = 16;  // a small set is not worth closing up

    void compact() {
        if (walking_ > 0) return;  // the walk's indices stay valid; closed up next time
        size_t kept = 0;
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i)
            if (T* c = items_[i].get()) {
                items_[kept] = items_[i];
                index_[c] = kept++;
            }
        items_.resize(kept);
        holes_ = 0;
    }

    std::vector<Ref<T>> items_;         // in the order added; empty Refs are holes
    std::unordered_map<T*, size_t> index_;  // member -> its place in items_
    size_t holes_ = 0;
    int walking_ = 0;
};

}  // namespace tri
