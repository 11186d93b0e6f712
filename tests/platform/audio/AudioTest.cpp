// Audio sources, the button-sound objects, and the process-wide sound pause.
#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"

namespace tri {
namespace {

// Checks when audio sources start, advance and stop, mostly through a log of plays kept for the
// whole process and looked up by object name. Sources play on becoming live, run on real time, and
// stand still under a global sound pause that outlasts scenes and engines. Because that state is
// shared by the process, it is reset before and after each test.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { Audio::reset(); }
    void TearDown() override { Audio::reset(); }
    Engine engine;
};

TEST_F(AudioTest, ButtonSoundObjectClicksOnEveryActivation) {
    // The file doesn't mention playOnAwake, so the clicks below rely on it being on by default.
    const json scene = json::parse(R"({"objects": [
        {"name": "ButtonSoundd", "active": false, "components": [{"type": "AudioSource", "clip": "click", "length": 0.2}]}
    ]})");
    ASSERT_TRUE(engine.loadSceneJson(scene, "menu"));
    GameObject& sound = *engine.findPath("ButtonSoundd");
    EXPECT_EQ(Audio::plays("ButtonSoundd"), 0) << "an inactive object plays nothing";

    sound.setActive(true);   // BtnSound
    sound.setActive(true);   // already active: no second click
    EXPECT_EQ(Audio::plays("ButtonSoundd", "click"), 1);
    sound.setActive(false);  // the action handler's "sound off"
    sound.setActive(true);   // the next button
    EXPECT_EQ(Audio::plays("ButtonSoundd", "click"), 2);
}

TEST_F(AudioTest, DisabledSourcePlaysNothingAndEnablingPlaysOnAwake) {
    auto& src = engine.createObject("fastruuning").addComponent<AudioSource>();
    ASSERT_EQ(Audio::plays("fastruuning"), 1) << "playOnAwake plays when the source becomes live";
    src.setEnabled(false);
    EXPECT_FALSE(src.isPlaying());
    // On a disabled source, play neither starts it nor adds to the log.
    src.play();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(Audio::plays("fastruuning"), 1);
    src.setEnabled(true);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(Audio::plays("fastruuning"), 2);

    // With the flag off, enabling the source alone must stay silent.
    src.playOnAwake = false;
    src.setEnabled(false);
    src.setEnabled(true);
    EXPECT_EQ(Audio::plays("fastruuning"), 2);
    EXPECT_FALSE(src.isPlaying());
}

TEST_F(AudioTest, SourcesRunOnRealTimeAndStandStillWhileSoundIsPaused) {
    auto& src = engine.createObject("Shell").addComponent<AudioSource>();
    src.length = 0.5f;
    // The source already began playing when it was added; this starts it again with the new length
    // set.
    src.play();
    engine.setTimeScale(0);  // a stopped game still sounds
    engine.runFrames(2, 0.1);
    EXPECT_NEAR(src.playTime(), 0.2, 1e-6);

    Audio::setPaused(true);
    // A full second is twice the 0.5 s length, so the source would have ended if the pause didn't
    // hold it.
    engine.runFrames(10, 0.1);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_NEAR(src.playTime(), 0.2, 1e-6);
    src.play();
    EXPECT_FALSE(Audio::log().back().audible) << "started under the pause: recorded, not heard";

    Audio::setPaused(false);
    // 0.6 s exceeds the length even when counted from the start.
    engine.runFrames(6, 0.1);
    EXPECT_FALSE(src.isPlaying()) << "a non-looping source ends after its length";
}

TEST_F(AudioTest, SoundPauseSurvivesSceneLoads) {
    const json scene = json::parse(R"({"objects": [{"name": "X"}]})");
    ASSERT_TRUE(engine.loadSceneJson(scene, "a", 0));
    Audio::setPaused(true);
    ASSERT_TRUE(engine.loadSceneJson(scene, "b", 1));
    EXPECT_TRUE(Audio::paused());
    {
        // Constructing an engine must not reset the pause.
        Engine another;  // a later engine in the same process sees it too
        EXPECT_TRUE(Audio::paused());
    }
    Audio::setPaused(false);
    const auto& log = Audio::log();
    // Guards the size minus 2 below, which would wrap round on a shorter log.
    ASSERT_GE(log.size(), 2u);
    // Pause directly before resume shows that the scene load and the second engine logged nothing
    // in between.
    EXPECT_EQ(log[log.size() - 2].kind, SoundEvent::Kind::Pause);
    EXPECT_EQ(log.back().kind, SoundEvent::Kind::Resume);
}

}  // namespace
}  // namespace tri
