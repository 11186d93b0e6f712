#pragma once
// Scripts that another part of the game builds, reached by the name they are
// registered under ("AgentTraffic", "LookAtt"), so the fighters switch them on
// and off without including their headers. A missing one throws
// MissingReference naming the type, as require<T>() does.
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace tri::game {

// The first live component of that registered type name on the object.
Component& requireNamed(const GameObject& o, std::string_view typeName);

inline void enableNamed(const GameObject& o, std::string_view typeName, bool on) {
    requireNamed(o, typeName).setEnabled(on);
}

// Registered names of the scripts the fighters switch.
namespace scriptNames {
constexpr std::string_view AgentTraffic = "AgentTraffic";
constexpr std::string_view LookAtt = "LookAtt";
}  // namespace scriptNames

}  // namespace tri::game
