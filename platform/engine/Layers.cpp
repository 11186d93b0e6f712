/*
 * Converts between layer names, numbers and masks through one table in which an entry's position
 * is its layer number.
 */
#include "platform/engine/Layers.h"

#include <array>

#include <nlohmann/json.hpp>

namespace tri {
namespace {
constexpr std::array<std::string_view, 32> kNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Shootable"};
}

int layerFromName(std::string_view name) {
    // Unnamed slots hold empty strings, so without this an empty name would match slot 3.
    if (name.empty()) return -1;
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::string layerName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return std::string(kNames[static_cast<size_t>(layer)]);
}

int layerFromJson(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() < kNames.size() ? static_cast<int>(v.get<std::uint64_t>()) : -1;
    if (v.is_number_integer()) return v.get<std::int64_t>() == 0 ? 0 : -1;  // "-0", or negative
    if (v.is_string()) return layerFromName(v.get_ref<const std::string&>());
    return -1;
}

uint32_t layerMask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    // "Water" and "UI" give 1<<4 | 1<<5 = 0x30; the -1 of an unknown name must not reach the
    // shift.
    for (auto n : names)
        if (int l = layerFromName(n); l >= 0) m |= 1u << l;
    return m;
}

}  // namespace tri
