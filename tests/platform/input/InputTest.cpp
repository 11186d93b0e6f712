/*
 * Feeds raw touch, mouse and key events into the input source, runs the engine one frame at a time
 * and checks what the input object then reports. An event becomes visible through the frame that
 * follows it, so each test goes feed, runFrame, read. Fingers, buttons and keys stay held from one
 * frame to the next, which makes the order of steps within a test matter. The last test covers key
 * names and settings and needs no frame.
 */
#include "tests/platform/ui/UiFixture.h"

namespace uitest {
namespace {

using InputTest = UiTest;
using tri::TouchPhase;

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    auto& src = in.source();
    // Each row: what is fed before the frame, then what that frame shows.
    struct Row {
        std::function<void()> feed;
        int count;
        TouchPhase phase0;
        glm::vec2 pos0;
    };
    // The rows form one gesture and depend on their order, since finger 7 stays down between them.
    // Moving it to (30, 25) a second time changes nothing, so that frame reads Stationary, not
    // Moved. The ended touch is still listed for one frame at its last position, and the next
    // frame has none.
    const Row rows[] = {
        {[&] { src.touchBegan(7, {10, 20}); }, 1, TouchPhase::Began, {10, 20}},
        {[] {}, 1, TouchPhase::Stationary, {10, 20}},
        {[&] { src.touchMoved(7, {30, 25}); }, 1, TouchPhase::Moved, {30, 25}},
        {[&] { src.touchMoved(7, {30, 25}); }, 1, TouchPhase::Stationary, {30, 25}},
        {[&] { src.touchEnded(7); }, 1, TouchPhase::Ended, {30, 25}},
        {[] {}, 0, TouchPhase::Began, {}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        rows[i].feed();
        engine.runFrame();
        ASSERT_EQ(in.touchCount(), rows[i].count);
        // With no touches there is nothing to index, so the phase and position in the last row are
        // only fillers.
        if (rows[i].count == 0) continue;
        EXPECT_EQ(in.touch(0).fingerId, 7);
        EXPECT_EQ(in.touch(0).phase, rows[i].phase0);
        EXPECT_EQ(in.touch(0).position, rows[i].pos0);
    }
    EXPECT_THROW(in.touch(0), tri::MissingReference) << "an index past the end stops the hook";
}

TEST_F(InputTest, FingersKeepTheirIdsAndOrder) {
    auto& src = in.source();
    src.touchBegan(3, {100, 100});
    src.touchBegan(9, {200, 200});
    engine.runFrame();
    // Finger 9 goes from (200, 200) to (210, 190), which gives the delta (10, -10) checked below.
    src.touchMoved(9, {210, 190});
    src.touchCancelled(3);
    engine.runFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).fingerId, 3);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Cancelled);
    EXPECT_EQ(in.touch(1).fingerId, 9);
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(in.touch(1).deltaPosition, glm::vec2(10, -10));
    engine.runFrame();
    ASSERT_EQ(in.touchCount(), 1) << "the cancelled finger has left";
    EXPECT_EQ(in.touch(0).fingerId, 9);

    // A tap between two frames is seen once: began this frame and ended.
    src.tap(4, {50, 60});
    // Finger 9 is still held at index 0, so the tap comes in at index 1.
    engine.runFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_TRUE(in.touch(1).beganThisFrame);
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Ended);
}

TEST_F(InputTest, MouseAndKeyEdgesLastOneFrame) {
    auto& src = in.source();
    src.mouseMoved({40, 30});
    src.mouseButton(0, true);
    // Pressed as kBackKey but read and released below as Escape: both name the same key.
    src.key(tri::kBackKey, true);
    engine.runFrame();
    EXPECT_TRUE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButton(0));
    EXPECT_FALSE(in.mouseButtonUp(0));
    EXPECT_EQ(in.mousePosition(), glm::vec2(40, 30));
    EXPECT_TRUE(in.backKeyDown());
    EXPECT_TRUE(in.key(tri::Key::Escape));

    src.key(tri::Key::Escape, true);  // key repeat: no new edge
    engine.runFrame();
    EXPECT_FALSE(in.mouseButtonDown(0));
    EXPECT_TRUE(in.mouseButton(0));
    EXPECT_FALSE(in.backKeyDown());
    EXPECT_TRUE(in.key(tri::Key::Escape));

    src.mouseButton(0, false);
    src.key(tri::Key::Escape, false);
    src.key(tri::Key::Z, true);
    src.key(tri::Key::Z, false);  // down and up between two frames: both edges
    engine.runFrame();
    EXPECT_TRUE(in.mouseButtonUp(0));
    EXPECT_FALSE(in.mouseButton(0));
    EXPECT_TRUE(in.keyUp(tri::Key::Escape));
    EXPECT_TRUE(in.keyDown(tri::Key::Z));
    EXPECT_TRUE(in.keyUp(tri::Key::Z));
    EXPECT_FALSE(in.key(tri::Key::Z));
}

TEST_F(InputTest, KeyNamesAndSettings) {
    EXPECT_EQ(tri::keyFromName("escape"), tri::Key::Escape);
    EXPECT_EQ(tri::keyFromName("Back"), tri::Key::Escape);
    EXPECT_EQ(tri::keyFromName("z"), tri::Key::Z);
    EXPECT_EQ(tri::keyFromName("Shift"), std::nullopt);
    EXPECT_EQ(tri::keyName(tri::Key::Z), "Z");

    EXPECT_TRUE(in.isPhone()) << "the game is played on phones unless told otherwise";
    in.setPlatform(tri::PlatformKind::Desktop);
    EXPECT_FALSE(in.isPhone());
    in.setKeepAwake(true);
    EXPECT_TRUE(in.keepAwake());
    // Zero and a negative size are both raised to 1.
    in.source().setScreenSize(0, -5);
    EXPECT_EQ(in.screenSize(), glm::vec2(1, 1)) << "the screen is never empty, so no division by zero";
}

}  // namespace
}  // namespace uitest
