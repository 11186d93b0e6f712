#pragma once
// Reaching a script of another folder by its registered type name, for the
// few places where a world script only switches another script on or off and
// must not depend on that script's header (the pedestrian's look-at camera
// and gun). Scenes name scripts by the same bare class name.
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace tri::game {

// The first live component of that registered type on the object; throws
// MissingReference naming the type when there is none (the failure model).
tri::Component& requireScriptNamed(const tri::GameObject& object, const char* typeName);

}  // namespace tri::game
