/*
 * Turns one stored progress number into lock visibility while pushing it upward. Each open-next
 * step writes the store before the marking reads it back, and highestUnlocked carries the result
 * onward. The reward callback only raises a flag that update consumes.
 */
#include "frontend/unlocksystem.h"

#include "core/Names.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"

namespace tri::game {

void unlocksystem::start() {
    services(engine()).ads().onRewardedVideoWatched(*this, &unlocksystem::RewardUser);
    markLocks();
}

void unlocksystem::update() {
    for (int i = 0; i < kOpenNextPerFrame; ++i) openNext();
    if (rewardfzool) {
        engine().setTimeScale(1);
        Audio::setPaused(false);
        openNext();
        rewardfzool = false;
    }
}

void unlocksystem::markLocks() {
    const Preferences& prefs = engine().prefs();
    for (size_t b = 1; b < level.size(); ++b) {
        // Read afresh for every entry, as the open-next step has just written it.
        const int open = prefs.getInt(prefKeys::Level);
        levels& entry = level[b];
        if (open < entry.levelnum) {
            entry.locks->setActive(true);
        } else {
            entry.locks->setActive(false);
            // The last open entry wins; with none open the earlier value stays.
            highestUnlocked = static_cast<int>(b);
        }
    }
}

void unlocksystem::openNext() {
    // From 1 this writes 2, marking opens the entry numbered 2 at index 1, and the index ends at
    // 2, so the next call writes 3.
    engine().prefs().setInt(prefKeys::Level, plusOne(highestUnlocked));
    markLocks();
    highestUnlocked = plusOne(highestUnlocked);
}

void unlocksystem::RewardUser() { rewardfzool = true; }

void unlocksystem::ShowwVideo() {
    // Off first, so that the next BtnSound is a fresh activation.
    ButtonSoundd->setActive(false);
    services(engine()).ads().showRewardedVideo(kRewardedVideoPlacement);
}

void unlocksystem::BtnSound() { ButtonSoundd->setActive(true); }

TRI_REGISTER(unlocksystem)

}  // namespace tri::game
