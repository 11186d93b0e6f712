#pragma once
// The cast behind GameObject::getComponent<T>: whether a component is a T,
// without a dynamic_cast for each component asked about.
//
// Every component is made by its registered type's `create`, so all the
// components of one registered type have one C++ class, and whether they are
// a T is the same answer for all of them. The answer is worked out by a
// dynamic_cast the first time a registered type meets a T and kept in a small
// table per T indexed by the type's registration number; after that a
// lookup costs a load and a compare per component. Where a T is reached from
// a Component by a plain pointer adjustment (every class derived from
// Component without a virtual base) the kept answer is that adjustment; a T
// reached otherwise (an interface beside Component) still takes the
// dynamic_cast, only the components that are no T are skipped without one.
#include <atomic>
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri::detail {

// Registration numbers below this have a kept answer; a type past it (or a
// type info made by hand, numbered kNoTypeIndex) is cast each time.
inline constexpr uint32_t kKeptCastTypes = 512;

enum class CastVerdict : uint8_t { unknown = 0, no, adjust, dynamic };

template <class T>
struct CastVerdicts {
    // Zero-initialised: every type starts unknown. Atomic because engines may
    // run side by side in tests; two threads working out one answer agree.
    static inline std::atomic<CastVerdict> of[kKeptCastTypes];
};

// Whether a Component pointer reaches a T by static_cast (no virtual base between).
template <class T>
inline constexpr bool kAdjustable = requires(Component* p) { static_cast<T*>(p); };

template <class T>
CastVerdict workOutCast(Component* c, T* t) {
    if (!t) return CastVerdict::no;
    if constexpr (kAdjustable<T>)
        if (static_cast<T*>(c) == t) return CastVerdict::adjust;
    return CastVerdict::dynamic;
}

// c as a T, or nullptr: the same answer as dynamic_cast<T*>(c).
template <class T>
T* componentAs(Component* c) {
    const uint32_t i = c->type().index;
    if (i >= kKeptCastTypes) return dynamic_cast<T*>(c);
    std::atomic<CastVerdict>& kept = CastVerdicts<T>::of[i];
    switch (kept.load(std::memory_order_relaxed)) {
    case CastVerdict::no:
        return nullptr;
    case CastVerdict::adjust:
        if constexpr (kAdjustable<T>)
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);  // not reached: adjust needs the static cast
    case CastVerdict::dynamic:
        return dynamic_cast<T*>(c);
    case CastVerdict::unknown:
        break;
    }
    T* t = dynamic_cast<T*>(c);
    kept.store(workOutCast<T>(c, t), std::memory_order_relaxed);
    return t;
}

}  // namespace tri::detail
