#pragma once
// A simple lock display for a ten-button level panel. Every frame, for k = 1 ... 9,
// a stored "selectedlevel<k>" equal to k hides the lock overlay of button k + 1
// ("selectedlevel3" = 3 hides `level4`). Nothing shows an overlay again, and
// nothing in the game writes those keys: the overlays go only when the store
// already holds them.
//
// What the designer must provide: the nine overlays `level2` ... `level10`; a
// missing one stops that frame's pass at it.
#include <array>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class unlock : public Script {
    TRI_TYPE(unlock)
public:
    // Designer-set: the lock overlays of level buttons 2 ... 10.
    Ref<GameObject> level2, level3, level4, level5, level6, level7, level8, level9, level10;

    static void describe(Describe<unlock>& d) {
        d.field("level2", &unlock::level2);
        d.field("level3", &unlock::level3);
        d.field("level4", &unlock::level4);
        d.field("level5", &unlock::level5);
        d.field("level6", &unlock::level6);
        d.field("level7", &unlock::level7);
        d.field("level8", &unlock::level8);
        d.field("level9", &unlock::level9);
        d.field("level10", &unlock::level10);
    }

    void update() override;

private:
    // The overlay that "selectedlevel<k>" hides, for k = 1 ... 9.
    static constexpr std::array<Ref<GameObject> unlock::*, 9> kOverlays{
        &unlock::level2, &unlock::level3, &unlock::level4, &unlock::level5, &unlock::level6,
        &unlock::level7, &unlock::level8, &unlock::level9, &unlock::level10};
};

}  // namespace tri::game
