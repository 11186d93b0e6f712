#include "combat/ShooterScript.h"

#include "core/Names.h"

namespace tri::game {

void ShooterScript::start() { invokeRepeating(&ShooterScript::Shoott, kFirstShotDelay, kShotPeriod); }

void ShooterScript::Shoott() { ++shotsFired; }

TRI_REGISTER(ShooterScript)

}  // namespace tri::game
