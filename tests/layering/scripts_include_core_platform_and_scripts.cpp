// Must compile: a script sees the game state, the engine and other scripts.
#include "control/Rotation.h"
#include "core/GameState.h"
#include "platform/engine/Script.h"

int probeSeesAllBelow() { return tri::game::state::Genral::Enemycounter; }
