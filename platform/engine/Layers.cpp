#include "platform/engine/Layers.h"

#include <array>

namespace tri {
namespace {
constexpr std::array<std::string_view, 32> kNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Shootable"};
}

int layerFromName(std::string_view name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::string layerName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return std::string(kNames[static_cast<size_t>(layer)]);
}

uint32_t layerMask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (auto n : names)
        if (int l = layerFromName(n); l >= 0) m |= 1u << l;
    return m;
}

}  // namespace tri
