#pragma once
// The main menu. For now only its globals, which the level scripts read and
// write: the selected form and the build index the loading screen loads.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

class MainmenuScript : public tri::Script {
    TRI_TYPE(MainmenuScript)
public:
    // Selected form: 0 big cat, 1 robot, 2 car; other values select nothing.
    static inline int DoziDoRurizINT = 0;
    // Build index of the scene the loading screen loads.
    static inline int count = 0;
};
