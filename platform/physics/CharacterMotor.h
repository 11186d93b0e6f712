#pragma once
// The character motor of the hero's on-foot rig. The game uses only its jump
// input, which the on-foot joystick clears when the jump animation ends.
#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class CharacterMotor : public Component {
    TRI_TYPE(CharacterMotor)
public:
    static void describe(Describe<CharacterMotor>& d) {
        d.field("inputJump", &CharacterMotor::inputJump);
        d.field("canControl", &CharacterMotor::canControl);
    }
    bool inputJump = false;   // a jump is requested
    bool canControl = true;   // the motor accepts input
};

}  // namespace tri
