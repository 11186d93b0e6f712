#pragma once
// Enemy brawler. For now only its global kill counter, read by the level controller.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

class EnemyPuch : public tri::Script {
    TRI_TYPE(EnemyPuch)
public:
    // Brawlers killed in this level.
    static inline int counter = 0;
};
