#pragma once
// The one path by which the game's state is written from outside its scripts:
// a scenario's `set` lines and the window's inspector both write through these,
// so an edit made by hand in the window and the same edit in a scenario do the
// same thing (and a recorded run replays it).
//
//   std::string why;
//   if (!writeField(engine, comp, *comp.type().field("RemainingEnemy"), 3, why)) report(why);
//
// Each returns false with the reason when the value does not fit; none throws.
#include <string>

#include <nlohmann/json.hpp>

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeInfo.h"
#include "platform/prefs/Preferences.h"

namespace tri::scenario {

// Sets a designer field through its declaration (references by object path,
// templates by name), then tells the component its fields changed, so a
// collider rebuilds its shape; a stop in that call is counted by the failure
// model like any hook's.
bool writeField(Engine& engine, Component& comp, const FieldInfo& field, const nlohmann::json& value, std::string& error);
// A global of the game state: a bool takes true or false, an int a whole number.
bool writeGlobal(const GlobalInfo& global, const nlohmann::json& value, std::string& error);
// A whole number sets an int preference (32 bits), any other number a float.
bool writePref(Preferences& prefs, const std::string& key, const nlohmann::json& value, std::string& error);
// The time scale, a number within float range.
bool writeTimeScale(Engine& engine, const nlohmann::json& value, std::string& error);

}  // namespace tri::scenario
