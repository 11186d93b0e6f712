/*
 * Keeps named boolean flags and derives a state name from them. awake seeds the flags from the
 * designer lists, and setBool changes them or adds new ones. Each change to true takes the next
 * clock_ value, which state compares to find the latest.
 */
#include "platform/anim/Animator.h"

namespace tri {

TRI_REGISTER(Animator)

Animator::Flag* Animator::find(std::string_view name) {
    for (auto& f : flags_)
        if (f.name == name) return &f;
    return nullptr;
}

const Animator::Flag* Animator::find(std::string_view name) const {
    for (auto& f : flags_)
        if (f.name == name) return &f;
    return nullptr;
}

void Animator::awake() {
    // setBool may already have run this; a second pass would turn the initial flags back on over
    // later changes.
    if (declared_) return;
    declared_ = true;
    for (const auto& p : parameters)
        if (!find(p)) flags_.push_back({p, false, 0});
    for (const auto& p : initiallyTrue) {
        if (!find(p)) flags_.push_back({p, false, 0});
        Flag* f = find(p);
        f->value = true;
        // List order counts: for "idle", "walk" setAt becomes 1 and 2, so state returns "walk".
        f->setAt = ++clock_;
    }
}

void Animator::setBool(std::string_view name, bool value) {
    if (!declared_) awake();  // set before the object was first active
    Flag* f = find(name);
    if (!f) {
        flags_.push_back({std::string(name), false, 0});
        f = &flags_.back();
    }
    // Setting true again keeps the old setAt, so the flag does not overtake ones set later.
    if (f->value == value) return;
    f->value = value;
    if (value) f->setAt = ++clock_;
    ++changes_;
}

bool Animator::getBool(std::string_view name) const {
    const Flag* f = find(name);
    if (f) return f->value;
    if (!declared_)
        for (const auto& p : initiallyTrue)
            if (p == name) return true;
    return false;
}

bool Animator::hasParameter(std::string_view name) const {
    if (find(name)) return true;
    for (const auto& p : parameters)
        if (p == name) return true;
    return false;
}

std::string_view Animator::state() const {
    const Flag* best = nullptr;
    for (const auto& f : flags_)
        if (f.value && (!best || f.setAt > best->setAt)) best = &f;
    return best ? std::string_view(best->name) : std::string_view(defaultState);
}

}  // namespace tri
