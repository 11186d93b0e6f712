// The legacy clip player and the animator's flags, driven by the frame loop.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tri {
namespace {

// Checks a player of named clips and a set of named animator flags. Clip tests start a clip, step
// the engine in fixed frames and compare the clip's time, which follows game time multiplied by
// the clip's speed. Other tests load clips from scene JSON, including malformed lists that must be
// refused, and read the state that the animator's flags select.
constexpr double kFrame = 0.1;  // real seconds per frame in these tests

// The engine must stay declared before the player, since makeModel uses it while the members are
// being initialised.
class AnimationTest : public ::testing::Test {
protected:
    Engine engine;
    Animation& anim = makeModel();

    // Gives one clip for each way of ending: idle and walk take the default wrap, which loops,
    // kick stops at its end, and death holds its last frame.
    Animation& makeModel() {
        auto& a = engine.createObject("Robot").addComponent<Animation>();
        a.addClip("idle", 2.0f);
        a.addClip("walk", 1.0f);
        a.addClip("kick", 0.5f, ClipWrap::Once);
        a.addClip("death", 0.5f, ClipWrap::Clamp);
        return a;
    }
};

TEST_F(AnimationTest, PlayingAClipAgainWhileItPlaysDoesNotRewind) {
    ASSERT_TRUE(anim.play("walk"));
    engine.runFrames(3, kFrame);
    const double before = anim.clipTime("walk");
    // Compared with a tolerance because 0.1 has no exact binary form and the error adds up over
    // the frames.
    EXPECT_NEAR(before, 0.3, 1e-6);
    // Scripts request their clip every frame and rely on it going on.
    for (int i = 0; i < 3; ++i) {
        anim.play("walk");
        engine.runFrame(kFrame);
    }
    EXPECT_NEAR(anim.clipTime("walk"), 0.6, 1e-6);
    // Counts real starts, so the three repeated requests above add nothing.
    EXPECT_EQ(anim.timesStarted("walk"), 1);

    // Another clip replaces it and starts from 0; the replaced clip is rewound.
    anim.play("idle");
    EXPECT_EQ(anim.playing(), "idle");
    EXPECT_FALSE(anim.isPlaying("walk"));
    EXPECT_EQ(anim.clipTime("walk"), 0);
    engine.runFrame(kFrame);
    EXPECT_NEAR(anim.clipTime("idle"), 0.1, 1e-6);
}

TEST_F(AnimationTest, StopOneAndStopAll) {
    anim.play("idle");
    anim.stop("walk");  // not playing: nothing changes
    EXPECT_TRUE(anim.isPlaying("idle"));
    anim.stop("idle");
    EXPECT_FALSE(anim.isPlaying());

    anim.play("walk");
    engine.runFrame(kFrame);
    // Without a name it stops whatever is playing, and the clip is rewound to 0 as well.
    anim.stop();
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(anim.playing(), "");
    engine.runFrame(kFrame);
    EXPECT_EQ(anim.clipTime("walk"), 0) << "a stopped clip does not advance";
    anim.play("walk");
    EXPECT_EQ(anim.timesStarted("walk"), 2) << "after a stop, play starts it again";
}

TEST_F(AnimationTest, ClipsAdvanceWithGameTimeAndTheirSpeed) {
    anim.play("idle");
    engine.setTimeScale(0);
    engine.runFrames(5, kFrame);
    EXPECT_EQ(anim.clipTime("idle"), 0) << "time scale 0 holds the clip";
    engine.setTimeScale(0.5f);
    engine.runFrames(2, kFrame);
    // Two frames of 0.1 s at half time scale advance the clip by 0.1 s.
    EXPECT_NEAR(anim.clipTime("idle"), 0.1, 1e-6);
    engine.setTimeScale(1);
    anim.setSpeed("idle", 3);
    engine.runFrame(kFrame);
    // At speed 3 a frame of 0.1 s adds 0.3 s to the 0.1 s already played. The speed change keeps
    // the position reached so far.
    EXPECT_NEAR(anim.clipTime("idle"), 0.4, 1e-6);
    EXPECT_EQ(anim.speed("idle"), 3);

    anim.setEnabled(false);
    engine.runFrame(kFrame);
    EXPECT_NEAR(anim.clipTime("idle"), 0.4, 1e-6) << "a disabled player holds its clips";
}

TEST_F(AnimationTest, WrapModesAtTheEndOfAClip) {
    struct Case {
        const char* clip;
        int frames;
        bool playing;
        double time;
    } cases[] = {
        {"walk", 12, true, 0.2},    // loops: 1.2 s into a 1 s clip
        {"kick", 4, true, 0.4},     // once, before its end
        {"kick", 5, false, 0},      // once, at its end: stopped
        {"death", 9, true, 0.5},    // clamp: holds the last frame
    };
    for (const Case& c : cases) {
        // Stops the previous case's clip first; a clip that was still playing would go on from its
        // old time instead of starting at 0.
        anim.stop();
        anim.play(c.clip);
        engine.runFrames(c.frames, kFrame);
        EXPECT_EQ(anim.isPlaying(c.clip), c.playing) << c.clip << " after " << c.frames;
        EXPECT_NEAR(anim.clipTime(c.clip), c.time, 1e-6) << c.clip << " after " << c.frames;
    }
}

TEST_F(AnimationTest, UnknownClipPlaysNothingAndItsLengthIsAMissingReference) {
    anim.play("walk");
    // A failed request returns false and leaves the current clip running, so a misspelt name
    // doesn't freeze the model.
    EXPECT_FALSE(anim.play("fly"));
    EXPECT_EQ(anim.playing(), "walk");
    EXPECT_EQ(anim.clipLength("kick"), 0.5f);
    // Unlike play, asking for the length of an unknown clip throws, and so does setting its speed.
    // The cast discards the result, since only the exception matters.
    EXPECT_THROW((void)anim.clipLength("Jump"), MissingReference);
    EXPECT_THROW(anim.setSpeed("Jump", 1), MissingReference);
}

TEST_F(AnimationTest, SceneFileDeclaresClipsAndTheDefaultClipPlaysOnActivation) {
    const json scene = json::parse(R"({"objects": [{"name": "Lion", "components": [{"type": "Animation",
        "clip": "idle",
        "clips": [{"name": "idle", "length": 2}, {"name": "Eating", "length": 1.5, "wrap": "once", "speed": 2}]}]}]})");
    ASSERT_TRUE(engine.loadSceneJson(scene, "lion"));
    // Taken from the loaded scene, because the fixture's own player belongs to the objects made
    // before the load.
    auto* lion = engine.findPath("Lion")->getComponent<Animation>();
    // No frame has been run: the default clip already starts while the scene loads.
    EXPECT_EQ(lion->playing(), "idle");
    EXPECT_EQ(lion->clipLength("Eating"), 1.5f);
    EXPECT_EQ(lion->speed("Eating"), 2);

    // Each list breaks a single rule, and the message is a fragment that the diagnostic must
    // contain.
    struct Bad {
        const char* clips;
        const char* message;
    } bad[] = {
        {R"([{"name": "idle"}])", "needs a \"length\""},
        {R"([{"name": "idle", "length": 1, "wrap": "pingpong"}])", "\"wrap\" must be"},
        {R"([{"length": 1}])", "non-empty \"name\""},
    };
    for (const Bad& b : bad) {
        // A new capture for each case, so a diagnostic from an earlier one can't satisfy the
        // checks.
        LogCapture log;
        const json doc = json::parse(std::string(R"({"objects": [{"name": "M", "components": [{"type": "Animation", "clips": )") + b.clips + "}]}]}");
        EXPECT_FALSE(engine.loadSceneJson(doc, "bad"));
        EXPECT_TRUE(log.hasDiagnosticContaining("field 'clips'")) << b.clips;
        EXPECT_TRUE(log.hasDiagnosticContaining(b.message)) << b.clips;
    }
}

TEST_F(AnimationTest, AnimatorFlagsByNameAndTheStateTheySelect) {
    auto& animator = engine.createObject("EnemyRobot").addComponent<Animator>();
    // With no flag set yet, the state is already idle.
    EXPECT_EQ(animator.state(), "idle");
    EXPECT_FALSE(animator.getBool("death"));
    animator.setBool("death", true);
    animator.setBool("idle", false);
    EXPECT_TRUE(animator.getBool("death"));
    EXPECT_FALSE(animator.getBool("idle"));
    EXPECT_EQ(animator.state(), "death");
    animator.setBool("death", true);  // no change
    // Three calls have been made but only the first counts: clearing idle and setting death again
    // change nothing.
    EXPECT_EQ(animator.changes(), 1);
    animator.setBool("run", true);
    EXPECT_EQ(animator.state(), "run") << "the flag set most recently wins";
    animator.setBool("run", false);
    // Clearing the newest flag falls back to one that is still set, here death.
    EXPECT_EQ(animator.state(), "death");
}

}  // namespace
}  // namespace tri
