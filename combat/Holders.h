#pragma once
// The holders of the scene (the objects spawned shells and bullets are put
// under, found by name): every gun looks its holder up when it starts, and a
// level with a thousand guns among a hundred thousand objects would walk the
// whole scene a thousand times. The holder found last is kept by a checked
// reference and handed out again while it is still what a search by name would
// find (alive, in that engine, active, not being destroyed, still so named), so
// a start costs a few compares; otherwise the scene is searched as before.
//
// One holder of a name per scene is what the levels have: with two active
// holders of one name, the one found first keeps being handed out while it
// stays active, as the first search chose it.
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace tri::game {

// The first active object named `name` (Engine::find), or nullptr.
GameObject* findHolder(Engine& engine, std::string_view name);

}  // namespace tri::game
