#pragma once
// The on-foot joystick driven by touch or mouse. For now only its globals; the
// level controller's special moves raise and clear joyR.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

class joystickmouse : public tri::Script {
    TRI_TYPE(joystickmouse)
public:
    // A special move is running: the joystick chooses no clips.
    static inline bool joyR = false;
    // Index of the steered character in the joystick's list; always 0.
    static inline int a = 0;
};
