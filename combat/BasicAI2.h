#pragma once
// Enemy fighter robot. For now only its globals, which the level controller reads
// and resets.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

class BasicAI2 : public tri::Script {
    TRI_TYPE(BasicAI2)
public:
    // Fighters of this kind killed in this level.
    static inline int counter = 0;
    // A dead fighter is not yet counted; the gunners hold fire meanwhile.
    static inline bool deathbool = false;
};
