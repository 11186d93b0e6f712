#pragma once
// Health of the armed robots. For now only its global kill counter, which the
// level controller resets.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

class EnmyLife : public tri::Script {
    TRI_TYPE(EnmyLife)
public:
    // Armed robots killed.
    static inline int Counter = 0;
};
