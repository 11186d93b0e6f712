#pragma once
// The on-foot touch joystick. For now only its globals; the level controller's
// special moves raise and clear joyR.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

class joystick : public tri::Script {
    TRI_TYPE(joystick)
public:
    // A special move is running: the joystick chooses no clips.
    static inline bool joyR = false;
    // Index of the steered character in the joystick's list; always 0.
    static inline int a = 0;
    // A touch holds the knob; shared by every joystick.
    static inline bool isJoyStickTouched = false;
    // The fast-run effect is on.
    static inline bool BlurEffectON = false;
};
