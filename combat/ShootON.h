#pragma once
// A trigger volume that switches every EnemyShoot gun on while the player (tag
// "Player") is inside: entering sets EnemyShoot.chalao, leaving clears it. The
// flag is one for all volumes, so leaving one volume silences every gun even
// while another volume still holds the player.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class ShootON : public Script {
    TRI_TYPE(ShootON)
public:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

}  // namespace tri::game
