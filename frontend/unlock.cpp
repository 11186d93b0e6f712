/*
 * Polls nine stored integers every frame and switches off each overlay whose own number is stored,
 * pairing keys with the member-pointer table by index.
 */
#include "frontend/unlock.h"

#include <string>

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"

namespace tri::game {

namespace {
// "selectedlevel1" ... "selectedlevel9", made once.
const std::array<std::string, 9>& selectedLevelKeys() {
    // Built on the first call, so later frames create no key strings.
    static const auto keys = [] {
        std::array<std::string, 9> k;
        for (size_t i = 0; i < k.size(); ++i) k[i] = std::string(prefKeys::selectedlevelPrefix) + std::to_string(i + 1);
        return k;
    }();
    return keys;
}
}  // namespace

void unlock::update() {
    const Preferences& prefs = engine().prefs();
    const auto& keys = selectedLevelKeys();
    for (size_t i = 0; i < kOverlays.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        // Equality, not a threshold: 5 stored under the third key hides nothing.
        if (prefs.getInt(keys[i]) == k) (this->*kOverlays[i])->setActive(false);
    }
}

TRI_REGISTER(unlock)

}  // namespace tri::game
