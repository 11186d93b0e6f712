#pragma once
// Named layers (0..31) and layer masks. The game uses "Shootable" for things an
// explosion or a laser may push or hurt; "UI" holds widgets.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tri {

namespace layers {
constexpr int Default = 0;
constexpr int TransparentFX = 1;
constexpr int IgnoreRaycast = 2;
constexpr int Water = 4;
constexpr int UI = 5;
constexpr int Shootable = 8;
}  // namespace layers

// -1 when the name is not a layer.
int layerFromName(std::string_view name);
std::string layerName(int layer);
// A layer as a scene file gives it: a number 0..31 (checked as the number it
// is, so 4294967301 is not taken for 5) or a layer name; -1 for anything else.
int layerFromJson(const nlohmann::json& v);
// Mask of the named layers; unknown names add nothing.
uint32_t layerMask(std::initializer_list<std::string_view> names);
constexpr uint32_t kAllLayers = 0xffffffffu;

}  // namespace tri
