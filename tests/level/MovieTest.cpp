// The intro camera: laser panel first in the laser levels, six seconds of game
// time of intro, then the play objects take over from the intro camera.
#include "level/Movie.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "tests/level/WidgetFixture.h"

using namespace tri;
using namespace tri::game;

namespace {

// Checks the handover from an intro camera to the play objects six seconds of game time after the
// intro starts. Build indexes with a laser panel first hold time and sound until the panel's
// button is clicked; the others start the intro at once. The tests step to the frame before the
// handover, expect the intro state, then run one more frame and expect play.
class MovieTest : public test::WidgetScene {
protected:
    // Six seconds of game time in frames of kFrame.
    static constexpr int kIntroFrames = 24;

    // Player and Hud load active and the panel inactive, so it is the script that must hide the
    // first two and, in laser levels, show the panel.
    void loadMovie(int buildIndex) {
        load(json::array({
                 {{"name", "LaserPanel"},
                  {"active", false},
                  {"children", json::array({{{"name", "Ok"}, {"components", json::array({{{"type", "Image"}}, {{"type", "Button"}}})}}})}},
                 {{"name", "Player"}},
                 {{"name", "Hud"}},
                 {{"name", "IntroCamera"},
                  {"components", json::array({{{"type", "Camera"}},
                                              {{"type", "AudioListener"}},
                                              {{"type", "Movie"}, {"LaserPanel", "LaserPanel"}, {"Arreay", {"Player", "Hud"}}}})}},
             }),
             buildIndex);
    }
    // Camera and listener have to switch together, so one of them being off is enough to fail the
    // intro check.
    bool introCameraOn() { return component<Camera>("IntroCamera").enabled() && component<AudioListener>("IntroCamera").enabled(); }
    void expectIntro() {
        EXPECT_FALSE(active("Player"));
        EXPECT_FALSE(active("Hud"));
        EXPECT_TRUE(introCameraOn());
    }
    void expectPlay() {
        EXPECT_TRUE(active("Player"));
        EXPECT_TRUE(active("Hud"));
        EXPECT_FALSE(component<Camera>("IntroCamera").enabled());
        EXPECT_FALSE(component<AudioListener>("IntroCamera").enabled());
        EXPECT_EQ(engine.timeScale(), 1.0f);
    }
};

TEST_F(MovieTest, LaserLevelWaitsBehindItsPanelThenShowsTheIntro) {
    for (int buildIndex : {6, 3, 7, 9}) {
        SCOPED_TRACE(buildIndex);
        loadMovie(buildIndex);
        auto& ok = component<Button>("LaserPanel/Ok");
        ok.bind(ButtonEvent::Click, object("IntroCamera"), "OKLASER");
        // The engine is shared by the cases, so time is set running here to show that the script
        // is what stops it.
        engine.setTimeScale(1.0f);
        frames(1);
        EXPECT_TRUE(Input::of(engine).keepAwake());
        EXPECT_TRUE(active("LaserPanel"));
        EXPECT_EQ(engine.timeScale(), 0.0f);
        EXPECT_TRUE(Audio::paused());
        // 72 frames are 18 real seconds, three times the intro, yet no game time passes and the
        // play objects stay hidden.
        frames(3 * kIntroFrames);  // stopped time: the intro does not begin
        expectIntro();

        EXPECT_EQ(ok.fire(ButtonEvent::Click), 1);
        EXPECT_FALSE(active("LaserPanel"));
        EXPECT_EQ(engine.timeScale(), 1.0f);
        EXPECT_FALSE(Audio::paused());
        // 23 frames of 0.25 s make 5.75 s, still intro; the next frame reaches 6 s exactly.
        frames(kIntroFrames - 1);
        expectIntro();
        frames(1);
        expectPlay();
    }
}

TEST_F(MovieTest, OtherLevelsStartTheIntroAtOnceWithTimeAndSound) {
    for (int buildIndex : {2, 4, 5, 8, 10, 11}) {
        SCOPED_TRACE(buildIndex);
        loadMovie(buildIndex);
        // Time and sound start out stopped, the opposite of what is expected, so the script must
        // turn both on itself.
        engine.setTimeScale(0.0f);
        Audio::setPaused(true);
        frames(1);  // the script starts here, 6 s before the play objects appear
        EXPECT_FALSE(active("LaserPanel"));
        EXPECT_EQ(engine.timeScale(), 1.0f);
        EXPECT_FALSE(Audio::paused());
        // The wait began in the frame above, which doesn't count towards it, so 24 further frames
        // are needed.
        frames(kIntroFrames - 1);
        expectIntro();
        frames(1);
        expectPlay();
    }
}

}  // namespace
