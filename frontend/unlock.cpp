#include "frontend/unlock.h"

#include <string>

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"

namespace tri::game {

void unlock::update() {
    const Preferences& prefs = engine().prefs();
    for (int k = 1; k <= static_cast<int>(kOverlays.size()); ++k) {
        const std::string key = std::string(prefKeys::selectedlevelPrefix) + std::to_string(k);
        if (prefs.getInt(key) == k) (this->*kOverlays[static_cast<size_t>(k - 1)])->setActive(false);
    }
}

TRI_REGISTER(unlock)

}  // namespace tri::game
