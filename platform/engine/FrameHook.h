#pragma once
// The per-frame hooks a script may override. The engine keeps one dispatch list
// per hook, holding only the scripts whose class overrides it.
#include <cstddef>
#include <cstdint>

namespace tri {

enum class FrameHook : uint8_t {
    FixedUpdate,  // once per physics step
    Update,       // once per frame
    LateUpdate,   // once per frame, after the due sequences and calls
};
inline constexpr size_t kFrameHookCount = 3;

constexpr size_t hookSlot(FrameHook h) { return static_cast<size_t>(h); }

}  // namespace tri
