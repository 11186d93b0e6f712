#include "control/joystick.h"

#include "core/Globals.h"

TRI_GLOBAL(joystick, joyR)
TRI_GLOBAL(joystick, a)
TRI_GLOBAL(joystick, isJoyStickTouched)
TRI_GLOBAL(joystick, BlurEffectON)
