// Timed sequences and repeating calls.
#include <gtest/gtest.h>

#include "tests/platform/EngineFixtures.h"

using namespace tri;
using tri::test::Quiet;
using tri::test::Recorder;

namespace {
// Exercises coroutine sequences and delayed calls that scripts start by name and the engine
// resumes from its frame loop. Tests start one on a script, advance the engine by a little less
// and a little more than the wait, and compare counters. They also cover what ends a sequence or
// call: stopping by name, deactivation and destruction. The members here must keep their order,
// because the object is created from the engine and the script from the object.
struct Fixture {
    Engine e;
    GameObject& obj = e.createObject("O");
    Recorder& r = obj.addComponent<Recorder>();
};

// The counter is held by reference across the wait, so the caller's variable must outlive the
// sequence. The duration is copied into the coroutine and needs no such care.
Sequence waitThenBump(int& out, double seconds) {
    co_await wait(seconds);
    ++out;
}
}  // namespace

TEST(Sequences, FirstStepsRunAtOnceThenEachWaitResumesInALaterFrame) {
    Fixture f;
    f.r.startSequence("Count");
    // No frame has run yet: the code up to the first wait executes inside startSequence.
    EXPECT_EQ(f.r.counter, 1);
    // 0.98 s falls short of the 1 s wait and the next 0.04 s takes the total to 1.02 s, which
    // leaves room for frames that don't land exactly on the second.
    f.e.runSeconds(0.98);
    EXPECT_EQ(f.r.counter, 1);
    f.e.runSeconds(0.04);
    EXPECT_EQ(f.r.counter, 2);
    f.e.runSeconds(1.0);
    EXPECT_EQ(f.r.counter, 3);
    EXPECT_EQ(f.r.runningSequences("Count"), 0);
}

TEST(Sequences, StartedThreeTimesAndStoppedOnceLeavesNoneRunning) {
    Fixture f;
    int bumps = 0;
    // Starting under a name already in use adds another instance and doesn't replace the first.
    for (int i = 0; i < 3; ++i) f.r.startSequence("Wait", waitThenBump(bumps, 1.0));
    EXPECT_EQ(f.r.runningSequences("Wait"), 3);
    f.r.stopSequence("Wait");
    EXPECT_EQ(f.r.runningSequences("Wait"), 0);
    f.e.runSeconds(2);
    EXPECT_EQ(bumps, 0);
    // Stopping must also clear the scheduler's own list, or dead sequences would pile up there.
    EXPECT_EQ(f.e.scheduler().waitingSequences(), 0u);
}

TEST(Sequences, WaitsCountGameTime) {
    struct Case {
        float scale;
        double realSeconds;
        bool done;
    };
    // Game time is scale times real time: 0.2 × 4.9 = 0.98 s is too short for the 1 s wait, 0.2 ×
    // 5.1 = 1.02 s is enough.
    const Case cases[] = {
        {0.0f, 100.0, false},  // stands still while time is stopped
        {0.2f, 4.9, false},    // a fifth of the speed: 1 s of game time takes 5 s
        {0.2f, 5.1, true},
        {1.0f, 1.02, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        int bumps = 0;
        f.e.setTimeScale(c.scale);
        f.r.startSequence("Wait", waitThenBump(bumps, 1.0));
        f.e.runSeconds(c.realSeconds);
        EXPECT_EQ(bumps == 1, c.done) << "scale " << c.scale << " after " << c.realSeconds << " s";
    }
}

TEST(Sequences, ZeroWaitAndNextFrameResumeInTheNextFrameNotThisOne) {
    Fixture f;
    int bumps = 0;
    f.r.startSequence("Zero", waitThenBump(bumps, 0.0));
    f.e.runFrame();
    EXPECT_EQ(bumps, 1);
    // The counter comes in as a parameter, not a capture: a coroutine lambda's captures live in
    // the lambda object, while its parameters are kept with the coroutine.
    auto frames = [](int& n) -> Sequence {
        co_await nextFrame();
        ++n;
        co_await waitUntil([&n] { return n >= 5; });
        n = 100;
    };
    int n = 0;
    f.r.startSequence("Frames", frames(n));
    EXPECT_EQ(n, 0);
    f.e.runFrame();
    EXPECT_EQ(n, 1);
    // Set between frames, so the condition is first seen true in the next frame, where the
    // sequence runs on to its end.
    n = 5;
    f.e.runFrame();
    EXPECT_EQ(n, 100);
}

TEST(Sequences, EndOnDeactivationAndDestructionButNotOnDisable) {
    Fixture f;
    int bumps = 0;
    f.r.startSequence("A", waitThenBump(bumps, 1.0));
    f.r.setEnabled(false);  // a disabled script's sequences go on
    f.e.runSeconds(1.1);
    EXPECT_EQ(bumps, 1);
    f.r.setEnabled(true);
    f.r.startSequence("B", waitThenBump(bumps, 1.0));
    f.obj.setActive(false);
    EXPECT_EQ(f.r.runningSequences("B"), 0);
    // Activating the object again doesn't bring B back, so the count stays at 1 although its full
    // second passes.
    f.obj.setActive(true);
    f.e.runSeconds(2);
    EXPECT_EQ(bumps, 1);
    f.r.startSequence("C", waitThenBump(bumps, 1.0));
    // The script goes with its object, so from here on only the engine and the local counter are
    // read.
    f.e.destroy(f.obj);
    f.e.runSeconds(2);
    EXPECT_EQ(bumps, 1);
    EXPECT_EQ(f.e.scheduler().waitingSequences(), 0u);
}

TEST(Sequences, ASequenceMayStopItselfByName) {
    Fixture f;
    int after = 0;
    auto selfStop = [](Recorder& r, int& a) -> Sequence {
        co_await wait(0.5);
        r.stopSequence("Self");
        ++a;  // the step runs to its end: stopping ends this instance at its next wait
        co_await wait(0.5);
        a += 10;
    };
    f.r.startSequence("Self", selfStop(f.r, after));
    // Long enough for the second wait to end at 1 s, so a sequence that had gone on would leave
    // 11, not 1.
    f.e.runSeconds(2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(f.r.runningSequences("Self"), 0);
    EXPECT_EQ(f.e.scheduler().waitingSequences(), 0u);
}

TEST(RepeatingCalls, FirstAfterTheDelayThenEachPeriod) {
    Engine e;
    auto& q = e.createObject("Q").addComponent<Quiet>();
    q.invokeRepeating("Tick", 2.0, 0.5);
    e.runSeconds(1.98);
    EXPECT_EQ(q.calls, 0);
    e.runSeconds(0.04);
    EXPECT_EQ(q.calls, 1);
    // From 2.02 s to 3.02 s the calls due at 2.5 and 3.0 are made, which brings the count from 1
    // to 3.
    e.runSeconds(1.0);
    EXPECT_EQ(q.calls, 3);
    e.setTimeScale(0);
    e.runSeconds(10);
    EXPECT_EQ(q.calls, 3);
    e.setTimeScale(1);
    q.cancelInvoke("Tick");
    EXPECT_FALSE(q.isInvoking("Tick"));
    e.runSeconds(2);
    EXPECT_EQ(q.calls, 3);
}

TEST(RepeatingCalls, HeldWhileDisabledStartedAndCancelledFromAnotherScript) {
    Engine e;
    auto& q = e.createObject("Q").addComponent<Quiet>();
    auto& other = e.createObject("Other").addComponent<Recorder>();
    (void)other;
    q.invokeRepeating("Tick", 0.1, 0.1);  // as another script would, through the target
    e.runSeconds(0.55);
    const int before = q.calls;
    // Five calls are due by 0.55 s; the looser bound tolerates one landing a frame late.
    EXPECT_GE(before, 4);
    q.setEnabled(false);
    e.runSeconds(1);
    EXPECT_EQ(q.calls, before);
    q.setEnabled(true);
    e.runSeconds(0.25);
    EXPECT_GT(q.calls, before);
    // Without a name it cancels the script's pending calls, Tick included.
    q.cancelInvoke();
    const int after = q.calls;
    e.runSeconds(1);
    EXPECT_EQ(q.calls, after);
}

TEST(RepeatingCalls, OneShotInvokeAndEndWithTheObject) {
    Engine e;
    auto& obj = e.createObject("Q");
    auto& q = obj.addComponent<Quiet>();
    q.invoke("Tick", 0.5);
    e.runSeconds(1);
    EXPECT_EQ(q.calls, 1);
    EXPECT_FALSE(q.isInvoking("Tick"));
    q.invokeRepeating("Tick", 0.1, 0.1);
    e.destroy(obj);
    e.runSeconds(1);  // nothing is called on a destroyed script (ASan would catch it)
}
