#pragma once
// The lock display of a level-choice panel: a lock over every level button that
// is not open yet, read from the progress value "Level" (the number of the
// highest open level; a fresh store reads 0).
//
// When it starts it registers for watched rewarded videos and marks the locks.
// Every frame it then runs the open-next step eleven times (open-all), so every
// level is open to the player: with entries numbered index + 1 the first frame
// opens up to level 12 and the next frame the rest, after which "Level" settles
// at the number of entries + 1 and is no longer changed. The store coalesces the
// eleven writes of a frame into one file write at most, and none once settled.
//
// A watched rewarded video (`ShowwVideo`, placement 4) only sets `rewardfzool`;
// the next frame sets the time scale to 1, unpauses the sound and opens one
// more level. The registration lives as long as this script: once the display
// is gone, a video watched later acts on nothing.
//
// Entry 0 is never examined: that level is always open. With no entry past 0
// "Level" rises by eleven a frame; it stops at the largest int instead of
// overflowing.
//
// What the designer must provide: `level`, one entry per level button in button
// order, each with its lock overlay and level number; the button-sound object.
// A missing lock stops that frame's marking at its entry.
#include <climits>

#include "frontend/levels.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class unlocksystem : public Script {
    TRI_TYPE(unlocksystem)
public:
    static constexpr int kOpenNextPerFrame = 11;     // open-all: the open-next step this many times
    static constexpr int kRewardedVideoPlacement = 4;

    // Designer-set.
    List<levels> level;            // one per level button; entry 0 always open
    Ref<GameObject> ButtonSoundd;  // plays the click when activated
    // Runtime state.
    int highestUnlocked = 1;       // index of the highest entry found open
    bool rewardfzool = false;      // a watched video waits for the next frame

    static void describe(Describe<unlocksystem>& d) {
        d.field("level", &unlocksystem::level);
        d.field("highestUnlocked", &unlocksystem::highestUnlocked);
        d.field("rewardfzool", &unlocksystem::rewardfzool);
        d.field("ButtonSoundd", &unlocksystem::ButtonSoundd);
        d.handler("ShowwVideo", &unlocksystem::ShowwVideo);
        d.handler("BtnSound", &unlocksystem::BtnSound);
        d.method("RewardUser", &unlocksystem::RewardUser);
    }

    void start() override;
    void update() override;

    // Called by the advertising service for each video watched to the end.
    void RewardUser();
    void ShowwVideo();
    void BtnSound();

private:
    // Shows the lock of every entry past 0 whose number is above "Level" and
    // hides the others; `highestUnlocked` becomes the last open entry.
    void markLocks();
    // Writes "Level" = highestUnlocked + 1, marks the locks, then moves
    // `highestUnlocked` one past what the marking left.
    void openNext();
    static int plusOne(int n) { return n == INT_MAX ? INT_MAX : n + 1; }
};

}  // namespace tri::game
