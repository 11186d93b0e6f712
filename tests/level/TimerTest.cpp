// The countdown label, its colours, running out, and the reset button.
#include "level/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "tests/level/WidgetFixture.h"

using namespace tri;
using namespace tri::game;

namespace {

class TimerTest : public test::WidgetScene {
protected:
    void loadTimer(float seconds) {
        load(json::array({
                 {{"name", "Label"}, {"components", json::array({{{"type", "Text"}, {"text", "99"}, {"color", {0, 0, 1, 1}}}})}},
                 {{"name", "GameOver"}, {"active", false}},
                 {{"name", "Reset"},
                  {"components", json::array({{{"type", "Image"}},
                                              {{"type", "Button"}, {"onClick", json::array({{{"target", "Countdown"}, {"handler", "Resettimre"}}})}}})}},
                 {{"name", "Countdown"},
                  {"components", json::array({{{"type", "Timer"}, {"timer", seconds}, {"Text", "Label"}, {"gameoverpanel", "GameOver"}}})}},
             }),
             2);
    }
    Timer& timer() { return component<Timer>("Countdown"); }
    Text& label() { return component<Text>("Label"); }
};

TEST_F(TimerTest, FromTwelvePointFourTurnsRedBelowTenAndRunsOutBelowZero) {
    loadTimer(12.4f);
    frames(1);
    EXPECT_EQ(label().text(), "12");
    EXPECT_EQ(label().color(), colors::white);

    // 12.4 - 0.25 k: 10.15 after 9 frames, 9.9 after 10.
    frames(8);
    EXPECT_EQ(label().color(), colors::white);
    frames(1);
    EXPECT_EQ(label().color(), colors::red);
    EXPECT_EQ(label().text(), "10");  // shows 10.15, the value before the frame's decrement

    // 0.15 left after 49 frames; the 50th takes it below 0.
    frames(39);
    EXPECT_FALSE(active("GameOver"));
    EXPECT_TRUE(label().enabled());
    EXPECT_FLOAT_EQ(engine.timeScale(), 1.0f);
    frames(1);
    EXPECT_TRUE(active("GameOver"));
    EXPECT_FALSE(label().enabled());
    EXPECT_EQ(timer().timer, 0.0f);
    EXPECT_EQ(engine.timeScale(), 0.0f);

    // Stopped time holds it at 0; time at 1 runs it out again on the next frame.
    frames(8);
    EXPECT_EQ(timer().timer, 0.0f);
    EXPECT_EQ(label().text(), "0");
    engine.setTimeScale(1.0f);
    frames(1);
    EXPECT_EQ(timer().timer, 0.0f);
    EXPECT_EQ(engine.timeScale(), 0.0f);
}

TEST_F(TimerTest, FirstFrameShowsRoundedStartAndColour) {
    struct Case {
        float start;
        const char* shown;
        Color colour;
        bool runsOut;
    };
    const Case cases[] = {
        {12.6f, "13", colors::white, false},
        {10.3f, "10", colors::white, false},  // 10.05 after the first frame
        {10.1f, "10", colors::red, false},  // 9.85 after the first frame
        {9.5f, "10", colors::red, false},   // halves round away from zero
        {0.1f, "0", colors::red, true},
        {0.0f, "0", colors::red, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        loadTimer(c.start);
        engine.setTimeScale(1.0f);
        frames(1);
        EXPECT_EQ(label().text(), c.shown);
        EXPECT_EQ(label().color(), c.colour);
        EXPECT_EQ(active("GameOver"), c.runsOut);
        EXPECT_EQ(engine.timeScale(), c.runsOut ? 0.0f : 1.0f);
    }
}

TEST_F(TimerTest, ResetStopsTimeAtZeroAndRunsOutWhenTimeResumes) {
    // Between frames, and from the button during a frame whose time already runs.
    for (bool fromButton : {false, true}) {
        SCOPED_TRACE(fromButton ? "button" : "call");
        loadTimer(30.0f);
        engine.setTimeScale(1.0f);  // the previous round left time stopped
        frames(2);
        if (fromButton) {
            ASSERT_TRUE(engine.subsystem<UiSystem>()->click("Reset"));
            frames(1);
        } else {
            timer().Resettimre();
        }
        EXPECT_EQ(timer().timer, 0.0f);
        EXPECT_EQ(engine.timeScale(), 0.0f);
        frames(4);
        EXPECT_FALSE(active("GameOver"));
        EXPECT_EQ(label().text(), "0");
        engine.setTimeScale(1.0f);
        frames(1);
        EXPECT_TRUE(active("GameOver"));
        EXPECT_FALSE(label().enabled());
    }
}

}  // namespace
