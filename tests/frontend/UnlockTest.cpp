// The lock displays: the progress-driven one with rewarded videos, and the
// simple one of the ten-button panel.
#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "core/Names.h"
#include "frontend/unlock.h"
#include "frontend/unlocksystem.h"
#include "tests/frontend/FrontendFixture.h"

using namespace tri;
using namespace tri::game;
using tri::test::FrontWorld;

namespace {

// A level-choice panel whose lock display has `entries` entries numbered
// index + 1, each with its lock overlay "Panel/Lock<i>".
json lockScene(int entries) {
    // The two arrays run in step: entry i names the overlay "Panel/Lock<i>" and carries the number
    // i + 1, so entry 0 is level 1.
    json levelList = json::array();
    json locks = json::array();
    for (int i = 0; i < entries; ++i) {
        levelList.push_back({{"locks", "Panel/Lock" + std::to_string(i)}, {"levelnum", i + 1}});
        locks.push_back({{"name", "Lock" + std::to_string(i)}});
    }
    // In these nested braces a list made up only of pairs that begin with a string becomes a JSON
    // object, and other lists become arrays. A pair of braces more or less therefore changes the
    // shape of the scene.
    return {{"objects",
             {{{"name", "Panel"},
               {"components", {{{"type", "unlocksystem"}, {"level", levelList}, {"ButtonSoundd", "Sound"}}}},
               {"children", locks}},
              {{"name", "Sound"}, {"active", false}}}}};
}

// Inherits the constructors, so a test can pass a preference directory when it needs a real file.
struct LockWorld : FrontWorld {
    using FrontWorld::FrontWorld;
    // Runs no frame, unlike `load()`, so a test can count the display's updates from the first one
    // and change its fields before that.
    void loadLocks(int entries) { EXPECT_TRUE(engine.loadSceneJson(lockScene(entries), "locks")); }
    unlocksystem& display() { return script<unlocksystem>("Panel"); }
    int level() { return prefs().getInt(prefKeys::Level); }
    // Gives the indices of entries whose overlay is still showing, in rising order.
    std::vector<int> locked(int entries) {
        std::vector<int> out;
        for (int i = 1; i < entries; ++i)  // entry 0 is always open and never marked
            if (active("Panel/Lock" + std::to_string(i))) out.push_back(i);
        return out;
    }
};

}  // namespace

// The display starts with level 1 open and takes eleven open-next steps a frame, so the first
// frame reaches 1 + 11 = 12. With 15 entries the overlays 12, 13 and 14 remain until the second
// frame. Once all are open, "Level" rests one past the last number, at 11 for ten entries and 16
// for fifteen.
TEST(unlocksystem, OpensTwelveLevelsInTheFirstFrameAndTheRestInTheNext) {
    struct Case {
        int entries;
        int frame;  // after this many frames
        std::vector<int> locked;
        int highestUnlocked;
        int level;
    };
    const Case cases[] = {
        {10, 1, {}, 10, 11},
        {10, 2, {}, 10, 11},
        {10, 50, {}, 10, 11},
        {15, 1, {12, 13, 14}, 12, 12},
        {15, 2, {}, 15, 16},
        {15, 3, {}, 15, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, frame " + std::to_string(c.frame));
        LockWorld w;
        w.loadLocks(c.entries);
        w.frames(c.frame);
        EXPECT_EQ(w.locked(c.entries), c.locked);
        EXPECT_EQ(w.display().highestUnlocked, c.highestUnlocked);
        EXPECT_EQ(w.level(), c.level);
    }
}

// The stop cuts the update short before `highestUnlocked` is raised. It stays at 1, so the next
// frame starts from the same place and stops at the same entry.
TEST(unlocksystem, AMissingLockStopsTheMarkingAtItsEntryEveryFrame) {
    LockWorld w;
    json scene = lockScene(5);
    // Entry 2 lies in the middle of the five, which leaves entries after it to show that the
    // marking doesn't skip ahead.
    scene["objects"][0]["components"][0]["level"][2]["locks"] = nullptr;
    ASSERT_TRUE(w.engine.loadSceneJson(scene, "locks"));
    w.frames(5);
    // Each frame's first open-next writes 2, opens entry 1 and stops at entry 2.
    EXPECT_EQ(w.level(), 2);
    EXPECT_FALSE(w.active("Panel/Lock1"));
    EXPECT_TRUE(w.active("Panel/Lock3"));  // never reached
    EXPECT_EQ(w.display().highestUnlocked, 1);
    EXPECT_EQ(w.engine.stopCount(), 6);    // the start and five updates
}

// With no entry to open, the steps only count: 1, then 12, then 23. Near the top the sum must be
// held at the largest int, since INT_MAX - 5 plus eleven would overflow, which is undefined for a
// signed int.
TEST(unlocksystem, ATableWithNoEntryPastTheFirstRaisesLevelByElevenAFrameUpToTheLargestInt) {
    struct Case {
        int entries;
        int highestBefore;
        int frames;
        int level;
        int highestAfter;
    };
    const Case cases[] = {
        {1, 1, 1, 12, 12},
        {1, 1, 2, 23, 23},
        {0, 1, 1, 12, 12},
        {1, INT_MAX - 5, 1, INT_MAX, INT_MAX},
        {1, INT_MAX, 3, INT_MAX, INT_MAX},
        {0, INT_MAX - 1, 2, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries from " + std::to_string(c.highestBefore));
        LockWorld w;
        w.loadLocks(c.entries);
        // Set before the first frame, so the first update already counts from this value.
        w.display().highestUnlocked = c.highestBefore;
        w.frames(c.frames);
        EXPECT_EQ(w.level(), c.level);
        EXPECT_EQ(w.display().highestUnlocked, c.highestAfter);
    }
}

// Only a video watched to the end gives the reward: time and sound resume and one more level
// opens. After a skipped or failed one the game stays paused, and "Level" rises by just the usual
// eleven.
TEST(unlocksystem, AWatchedVideoResumesPlayAndOpensOneMoreLevelInOneFrame) {
    struct Case {
        const char* what;
        AdMode mode;
        bool rewarded;
    };
    const Case cases[] = {
        {"watched to the end", AdMode::Watched, true},
        {"skipped", AdMode::Skipped, false},
        {"failed", AdMode::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only entry 0: every level is open, and each open-next step shows as
        // one more on "Level" (eleven a frame).
        LockWorld w;
        services(w.engine).ads().initialize(true);
        services(w.engine).localAds().settings().mode = c.mode;
        w.loadLocks(1);
        // Two updates of eleven from 1 give 23, the base for the sums below.
        w.frames(2);
        ASSERT_EQ(w.level(), 23);
        // Time and sound are paused by hand, so their resuming can only come from the reward. The
        // display still updates at time scale 0.
        w.engine.setTimeScale(0);
        Audio::setPaused(true);

        w.display().ShowwVideo();
        EXPECT_FALSE(w.active("Sound"));
        w.frames(1);  // delivered at the start of the frame, applied by its update
        EXPECT_EQ(w.engine.timeScale(), c.rewarded ? 1.0f : 0.0f);
        EXPECT_EQ(Audio::paused(), !c.rewarded);
        // False in all three cases: a reward is taken up and cleared within the same frame, so it
        // can't be granted again in the next.
        EXPECT_FALSE(w.display().rewardfzool);
        // The frame's eleven steps give 23 + 11 = 34, and the reward adds one more.
        EXPECT_EQ(w.level(), c.rewarded ? 35 : 34);
    }
}

// The video outlives the display that asked for it. Removing the display must also remove its
// handler, or the end of the video would call into an object that no longer exists.
TEST(unlocksystem, AVideoWatchedAfterTheDisplayIsGoneActsOnNothing) {
    struct Case {
        const char* what;
        bool unloadScene;  // else the display's object is destroyed
    };
    for (const Case c : {Case{"destroyed", false}, Case{"its scene unloaded", true}}) {
        SCOPED_TRACE(c.what);
        LockWorld w;
        Services& s = services(w.engine);
        s.ads().initialize(true);
        s.localAds().settings().mode = AdMode::Overlay;
        // Half a second leaves room to remove the display while the video is still playing.
        s.localAds().settings().overlaySeconds = 0.5;
        w.loadLocks(3);
        w.frames(2);
        ASSERT_EQ(s.ads().handlerCount(), 1);
        w.display().ShowwVideo();
        if (c.unloadScene)
            ASSERT_TRUE(w.engine.loadSceneNow(2));
        else
            w.engine.destroy(w.at("Panel"));
        w.frames(1);
        EXPECT_EQ(s.ads().handlerCount(), 0);
        w.engine.setTimeScale(0);
        Audio::setPaused(true);
        // One real second outlasts the half-second video although the time scale is 0, so the
        // video must be running on real time.
        w.run(1);  // the video ends, watched
        EXPECT_EQ(s.localAds().watchedCount(), 1);
        EXPECT_EQ(w.engine.timeScale(), 0.0f);
        EXPECT_TRUE(Audio::paused());
        // Three entries settle at 3 + 1 = 4, and the video's end adds nothing.
        EXPECT_EQ(w.level(), 4);
        EXPECT_EQ(w.engine.stopCount(), 0);
    }
}

// The first frame changes the value up to eleven times, but that must cost one write of the file.
// Ten entries settle in that frame, fifteen need a second one, and afterwards an idle menu must
// not touch the file.
TEST(unlocksystem, AMenuFrameWritesThePreferenceFileAtMostOnceAndNotAtAllOnceSettled) {
    struct Case {
        int entries;
        int writesInTheFirstTwoFrames;
    };
    for (const Case c : {Case{10, 1}, Case{15, 2}}) {
        SCOPED_TRACE(c.entries);
        tri::test::PrefsDir dir;
        LockWorld w(dir.path);
        w.loadLocks(c.entries);
        std::vector<int> writesPerFrame;
        for (int i = 0; i < 100; ++i) {
            // The count only grows, so the difference across one frame and its flush is that
            // frame's own writes.
            const int before = w.prefs().writeCount();
            w.frames(1);
            w.prefs().flush();  // the frame's write, finished by the writer thread
            writesPerFrame.push_back(w.prefs().writeCount() - before);
        }
        int firstTwo = writesPerFrame[0] + writesPerFrame[1];
        EXPECT_EQ(firstTwo, c.writesInTheFirstTwoFrames);
        for (int i = 0; i < 100; ++i) EXPECT_LE(writesPerFrame[static_cast<size_t>(i)], 1) << "frame " << i;
        for (int i = 2; i < 100; ++i) EXPECT_EQ(writesPerFrame[static_cast<size_t>(i)], 0) << "frame " << i;
        EXPECT_EQ(w.level(), c.entries + 1);
    }
}

// The overlay for level k + 1 goes when "selectedlevel<k>" holds exactly k. In the last case key 5
// holds 6 and hides nothing, while key 6 holds 6 and hides level 7.
TEST(unlock, HidesTheOverlayAfterEachLevelWhoseKeyHoldsItsOwnNumber) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> stored;  // k, value of "selectedlevel<k>"
        std::vector<int> hidden;                  // overlays level<n>
    };
    const Case cases[] = {
        {"a fresh store hides nothing", {}, {}},
        {"selectedlevel3 = 3 hides level4 only", {{3, 3}, {4, 0}}, {4}},
        {"selectedlevel3 = 2 hides nothing", {{3, 2}}, {}},
        {"the first and the last key", {{1, 1}, {9, 9}}, {2, 10}},
        {"a key holding another's number", {{5, 6}, {6, 6}}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontWorld w;
        for (auto [k, v] : c.stored) w.prefs().setInt(std::string(prefKeys::selectedlevelPrefix) + std::to_string(k), v);
        w.loadFile("mainmenu.json");
        // The panel is hidden when the menu loads, and an overlay under a hidden parent would
        // count as inactive whatever the script did.
        w.at("Canvas/SelectLevel").setActive(true);
        w.frames(1);
        // Level 1 has no overlay, so the check runs from 2 to 10, matching the keys 1 to 9.
        for (int n = 2; n <= 10; ++n) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), n) != c.hidden.end();
            EXPECT_EQ(w.active("Canvas/SelectLevel/Lock" + std::to_string(n)), !hidden) << "level" << n;
        }
        // Nothing shows an overlay again, whatever the store says later.
        for (int k = 1; k <= 9; ++k) w.prefs().setInt(std::string(prefKeys::selectedlevelPrefix) + std::to_string(k), 0);
        // With all keys back at 0, another frame must leave the hidden overlays hidden: the script
        // only ever hides.
        w.frames(1);
        for (int n : c.hidden) EXPECT_FALSE(w.active("Canvas/SelectLevel/Lock" + std::to_string(n)));
    }
}
