#include "platform/physics/CharacterMotor.h"

namespace tri {
TRI_REGISTER(CharacterMotor)
}  // namespace tri
