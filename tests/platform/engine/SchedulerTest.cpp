// Timed sequences and repeating calls.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;
using tri::test::Quiet;
using tri::test::Recorder;

namespace {
// Sequences and calls declared the way game scripts declare them.
class Timeline : public Script {
    TRI_TYPE(Timeline)
public:
    int bumps = 0;
    // One letter per call, in the order the calls ran, so a test can check both number and order
    // with one comparison.
    std::string log;
    Ref<GameObject> Panel;  // left empty: Broken stops on it
    // Has to be set before the second call of Silence, which goes through it.
    Ref<Timeline> peer;

    // Undeclared and NotDeclared are missing from this list, and a test below relies on that. peer
    // is not listed either, because the test sets it directly.
    static void describe(Describe<Timeline>& d) {
        d.field("Panel", &Timeline::Panel);
        d.sequence("Wait", &Timeline::Wait);
        d.sequence("Frames", &Timeline::Frames);
        d.sequence("SelfStop", &Timeline::SelfStop);
        d.method("A", &Timeline::A);
        d.method("B", &Timeline::B);
        d.method("Broken", &Timeline::Broken);
        d.method("Silence", &Timeline::Silence);
    }

    Sequence Wait(double seconds) {
        co_await wait(seconds);
        ++bumps;
    }
    // n is a reference kept across the waits, so the caller's variable has to outlive the
    // sequence. The value only gets past the second wait once someone outside raises it to 5 or
    // more.
    Sequence Frames(int& n) {
        co_await nextFrame();
        ++n;
        co_await waitUntil([&n] { return n >= 5; });
        n = 100;
    }
    Sequence SelfStop() {
        co_await wait(0.5);
        stopSequence(&Timeline::SelfStop);
        ++bumps;  // the step runs to its end: stopping ends this instance at its next wait
        co_await wait(0.5);
        // Not reached once the sequence has stopped itself: bumps stays at 1, where a full run
        // would give 11.
        bumps += 10;
    }
    Sequence Undeclared() { co_return; }
    void A() { log += 'A'; }
    void B() { log += 'B'; }
    // Panel is empty, so using it throws MissingReference; the engine records that as a stop and
    // goes on.
    void Broken() { Panel->setActive(true); }
    // On its second call, cancels the peer's calls, which share its beat.
    void Silence() {
        log += 'S';
        // The log gains one letter per call, so its length serves as the call count.
        if (log.size() == 2) peer->cancelInvoke();
    }
    void NotDeclared() {}
};
TRI_REGISTER(Timeline)

struct Fixture {
    Engine e;
    // Members are initialised in the order they are declared: the object needs the engine and the
    // script needs the object, so the order must stay.
    GameObject& obj = e.createObject("O");
    Timeline& t = obj.addComponent<Timeline>();
};

// Steps by a fixed frame time, so a test can name the game time it reaches: 33 frames of 1/60 s
// make 0.55 s.
void runFrames(Engine& e, int frames, double dt) {
    for (int i = 0; i < frames; ++i) e.runFrame(dt);
}
}  // namespace

TEST(Sequences, FirstStepsRunAtOnceThenEachWaitResumesInALaterFrame) {
    Engine e;
    auto& r = e.createObject("O").addComponent<Recorder>();
    r.startSequence(&Recorder::Count);
    // startSequence runs the sequence up to its first wait before it returns, so the first count
    // is there without a frame.
    EXPECT_EQ(r.counter, 1);
    e.runSeconds(0.98);
    EXPECT_EQ(r.counter, 1);
    // 0.98 s and 0.04 s add up to 1.02 s, so the two checks lie just before and just after the end
    // of a 1 s wait.
    e.runSeconds(0.04);
    EXPECT_EQ(r.counter, 2);
    e.runSeconds(1.0);
    EXPECT_EQ(r.counter, 3);
    EXPECT_EQ(r.runningSequences(&Recorder::Count), 0);
}

TEST(Sequences, StartedThreeTimesAndStoppedOnceLeavesNoneRunning) {
    Fixture f;
    for (int i = 0; i < 3; ++i) f.t.startSequence(&Timeline::Wait, 1.0);
    EXPECT_EQ(f.t.runningSequences(&Timeline::Wait), 3);
    // Stopping by member ends every running instance of that sequence on this script, not just the
    // latest.
    f.t.stopSequence(&Timeline::Wait);
    EXPECT_EQ(f.t.runningSequences(&Timeline::Wait), 0);
    f.e.runSeconds(2);
    EXPECT_EQ(f.t.bumps, 0);
    EXPECT_EQ(f.e.scheduler().waitingSequences(), 0u);
}

TEST(Sequences, WaitsCountGameTime) {
    struct Case {
        float scale;
        double realSeconds;
        bool done;
    };
    const Case cases[] = {
        {0.0f, 100.0, false},  // stands still while time is stopped
        {0.2f, 4.9, false},    // a fifth of the speed: 1 s of game time takes 5 s
        {0.2f, 5.1, true},
        {1.0f, 1.02, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.e.setTimeScale(c.scale);
        f.t.startSequence(&Timeline::Wait, 1.0);
        f.e.runSeconds(c.realSeconds);
        // At scale 0.2, 4.9 s give 0.98 s of game time and 5.1 s give 1.02 s, one on each side of
        // the 1 s wait. Comparing two truth values lets one line check both outcomes.
        EXPECT_EQ(f.t.bumps == 1, c.done) << "scale " << c.scale << " after " << c.realSeconds << " s";
    }
}

TEST(Sequences, ZeroWaitAndNextFrameResumeInTheNextFrameNotThisOne) {
    Fixture f;
    f.t.startSequence(&Timeline::Wait, 0.0);
    f.e.runFrame();
    EXPECT_EQ(f.t.bumps, 1);
    int n = 0;
    f.t.startSequence(&Timeline::Frames, n);
    // The sequence has run only as far as nextFrame, which comes before the first increment.
    EXPECT_EQ(n, 0);
    f.e.runFrame();
    EXPECT_EQ(n, 1);
    // Fulfils the condition of waitUntil from outside; the sequence notices it in the next frame.
    n = 5;
    f.e.runFrame();
    EXPECT_EQ(n, 100);
}

TEST(Sequences, EndOnDeactivationEnabledOrNotAndOnDestructionButNotOnDisable) {
    Fixture f;
    f.t.startSequence(&Timeline::Wait, 1.0);
    f.t.setEnabled(false);  // a disabled script's sequences go on
    f.e.runSeconds(1.1);
    EXPECT_EQ(f.t.bumps, 1);

    f.t.setEnabled(true);
    f.t.startSequence(&Timeline::Wait, 1.0);
    f.obj.setActive(false);
    // Deactivation ends the sequence at once; no frame is needed in between.
    EXPECT_EQ(f.t.runningSequences(&Timeline::Wait), 0);
    f.obj.setActive(true);
    f.e.runSeconds(2);
    // Still 1 from the first wait: activating the object again does not bring an ended sequence
    // back.
    EXPECT_EQ(f.t.bumps, 1);

    // Disabled first, then its object deactivated: the sequence ends all the same.
    f.t.startSequence(&Timeline::Wait, 1.0);
    f.t.setEnabled(false);
    f.obj.setActive(false);
    EXPECT_EQ(f.t.runningSequences(&Timeline::Wait), 0);
    f.obj.setActive(true);
    f.t.setEnabled(true);
    f.e.runSeconds(2);
    EXPECT_EQ(f.t.bumps, 1);

    // So does one on a child whose parent is deactivated.
    GameObject& child = f.e.createObject("Child");
    child.setParent(&f.obj, false);
    auto& inner = child.addComponent<Timeline>();
    inner.setEnabled(false);
    inner.startSequence(&Timeline::Wait, 1.0);
    f.obj.setActive(false);
    EXPECT_EQ(inner.runningSequences(&Timeline::Wait), 0);
    f.obj.setActive(true);

    f.t.startSequence(&Timeline::Wait, 1.0);
    f.e.destroy(f.obj);
    f.e.runSeconds(2);
    // The script is gone with its object, so the question goes to the scheduler and not to f.t.
    EXPECT_EQ(f.e.scheduler().waitingSequences(), 0u);
}

TEST(Sequences, ASequenceMayStopItself) {
    Fixture f;
    f.t.startSequence(&Timeline::SelfStop);
    f.e.runSeconds(2);
    EXPECT_EQ(f.t.bumps, 1);
    EXPECT_EQ(f.t.runningSequences(&Timeline::SelfStop), 0);
    EXPECT_EQ(f.e.scheduler().waitingSequences(), 0u);
}

TEST(Sequences, ManyStoppedWaitsDoNotDisturbTheLiveOnes) {
    Fixture f;
    f.t.startSequence(&Timeline::Wait, 2.0);  // slot and due time kept through the churn below
    auto& other = f.e.createObject("Other").addComponent<Timeline>();
    for (int i = 0; i < 5000; ++i) {
        other.startSequence(&Timeline::Wait, 1.0 + i * 1e-3);
        // Adds a live wait at i = 0, 100 ... 4900, which makes 50, and 51 with the one started
        // before the loop.
        if (i % 100 == 0) f.t.startSequence(&Timeline::Wait, 3.0);
        // Stops the waits of other only; those of f.t are for the same member but belong to
        // another script.
        other.stopSequence(&Timeline::Wait);
    }
    EXPECT_EQ(f.t.runningSequences(&Timeline::Wait), 51);
    // No frame runs inside the loop, so all its live waits are due at 3 s. After 2.05 s only the
    // first has ended; after 3.05 s all 51 have.
    f.e.runSeconds(2.05);
    EXPECT_EQ(f.t.bumps, 1);
    f.e.runSeconds(1.0);
    EXPECT_EQ(f.t.bumps, 51);
    EXPECT_EQ(other.bumps, 0);
}

TEST(Sequences, AnUndeclaredMemberCannotStartAndStopsNothing) {
    Fixture f;
    EXPECT_THROW(f.t.startSequence(&Timeline::Undeclared), MissingReference);
    // Starting an undeclared member throws, but stopping or counting one is harmless and finds
    // nothing.
    f.t.stopSequence(&Timeline::Undeclared);
    EXPECT_EQ(f.t.runningSequences(&Timeline::Undeclared), 0);
    EXPECT_THROW(f.t.invoke(&Timeline::NotDeclared, 1.0), MissingReference);
    EXPECT_FALSE(f.t.isInvoking(&Timeline::NotDeclared));
    // Scene data starts sequences by the name they were declared under.
    EXPECT_THROW(f.t.startSequenceNamed("Nope"), MissingReference);
    EXPECT_THROW(f.t.startSequenceNamed("Wait"), MissingReference);  // it takes arguments
    auto& r = f.e.createObject("R").addComponent<Recorder>();
    // Count takes no arguments, so its name is enough to start it.
    r.startSequenceNamed("Count");
    EXPECT_EQ(r.runningSequences(&Recorder::Count), 1);
}

TEST(RepeatingCalls, FirstAfterTheDelayThenEachPeriod) {
    Engine e;
    auto& q = e.createObject("Q").addComponent<Quiet>();
    // Due at 2.0, 2.5 and 3.0 s: one call by 2.02 s and three by 3.02 s.
    q.invokeRepeating(&Quiet::Tick, 2.0, 0.5);
    e.runSeconds(1.98);
    EXPECT_EQ(q.calls, 0);
    e.runSeconds(0.04);
    EXPECT_EQ(q.calls, 1);
    e.runSeconds(1.0);
    EXPECT_EQ(q.calls, 3);
    // With the scale at 0 no game time passes, so ten seconds of frames bring no call due.
    e.setTimeScale(0);
    e.runSeconds(10);
    EXPECT_EQ(q.calls, 3);
    e.setTimeScale(1);
    q.cancelInvoke(&Quiet::Tick);
    EXPECT_FALSE(q.isInvoking(&Quiet::Tick));
    e.runSeconds(2);
    EXPECT_EQ(q.calls, 3);
}

// Over any span of game time a call runs once per due time in it, whatever the
// frame rate: a frame spanning several due times runs it once for each.
TEST(RepeatingCalls, KeepTheirBeatAtAnyFrameTime) {
    const double frameTimes[] = {1.0 / 60, 1.0 / 45, 1.0 / 30, 1.0 / 25, 0.15, 0.3};
    constexpr double kPeriod = 0.1;
    for (double dt : frameTimes) {
        Engine e;
        auto& q = e.createObject("Q").addComponent<Quiet>();
        q.invokeRepeating(&Quiet::Tick, kPeriod, kPeriod);
        // Rounded up to cover at least 10 s: at 0.3 s per frame this is 34 frames, or 10.2 s.
        const int frames = static_cast<int>(std::ceil(10.0 / dt));
        for (int i = 0; i < frames; ++i) {
            e.runFrame(dt);
            const double now = e.time().time;
            // The small addition absorbs rounding in the summed time: three periods may add up to
            // slightly less than 0.3 s, and floor would then give 2.
            const int due = static_cast<int>(std::floor(now / kPeriod + 1e-5));
            ASSERT_EQ(q.calls, due) << "frame time " << dt << " at " << now << " s";
        }
        EXPECT_GE(q.calls, 100) << "frame time " << dt;
    }
}

TEST(RepeatingCalls, OneLongFrameRunsEveryDueCallInDueOrder) {
    Fixture f;
    f.t.invokeRepeating(&Timeline::A, 0.1, 0.1);
    f.t.invokeRepeating(&Timeline::B, 0.05, 0.1);
    f.e.runFrame(0.3);
    // Within the one frame B is due at 0.05, 0.15 and 0.25 s and A at 0.1, 0.2 and 0.3 s, so
    // running them by due time interleaves them.
    EXPECT_EQ(f.t.log, "BABABA");
    f.t.cancelInvoke(&Timeline::B);
    f.e.runFrame(0.3);
    EXPECT_EQ(f.t.log, "BABABAAAA");
}

TEST(RepeatingCalls, SkippedWhileDisabledKeepingTheirBeat) {
    Engine e;
    auto& q = e.createObject("Q").addComponent<Quiet>();
    q.invokeRepeating(&Quiet::Tick, 0.1, 0.1);  // as another script would, through the target
    runFrames(e, 33, 1.0 / 60);                 // 0.55 s: due at 0.1 ... 0.5
    EXPECT_EQ(q.calls, 5);
    q.setEnabled(false);
    runFrames(e, 60, 1.0 / 60);  // to 1.55 s: the calls due at 0.6 ... 1.5 are skipped
    EXPECT_EQ(q.calls, 5);
    q.setEnabled(true);
    runFrames(e, 15, 1.0 / 60);  // to 1.80 s: due at 1.6, 1.7, 1.8
    EXPECT_EQ(q.calls, 8);
    // Without an argument this cancels all pending calls of the script.
    q.cancelInvoke();
    e.runSeconds(1);
    EXPECT_EQ(q.calls, 8);
}

TEST(RepeatingCalls, OneShotInvokeAndEndWithTheObject) {
    Engine e;
    auto& obj = e.createObject("Q");
    auto& q = obj.addComponent<Quiet>();
    q.invoke(&Quiet::Tick, 0.5);
    e.runSeconds(1);
    EXPECT_EQ(q.calls, 1);
    // A single call is no longer pending once it has run.
    EXPECT_FALSE(q.isInvoking(&Quiet::Tick));
    q.invokeRepeating(&Quiet::Tick, 0.1, 0.1);
    e.destroy(obj);
    e.runSeconds(1);  // nothing is called on a destroyed script (ASan would catch it)
}

TEST(RepeatingCalls, AStoppedCallIsCountedAndKeepsRepeating) {
    Fixture f;
    f.t.invokeRepeating(&Timeline::Broken, 0.1, 0.1);
    f.t.invokeRepeating(&Timeline::A, 0.1, 0.1);
    runFrames(f.e, 21, 1.0 / 60);  // 0.35 s: three calls of each
    // A shares its due times with Broken and must not be held up when that one throws.
    EXPECT_EQ(f.t.log, "AAA");
    // Repeated stops at the same site share one entry, whose count goes up: one entry with count
    // 3, not three entries.
    ASSERT_EQ(f.e.stops().size(), 1u);
    EXPECT_EQ(f.e.stops()[0].site, "Timeline.call Broken: missing reference 'Panel'");
    EXPECT_EQ(f.e.stops()[0].count, 3);
    EXPECT_TRUE(f.t.isInvoking(&Timeline::Broken));
}

TEST(RepeatingCalls, ManyCancelledCallsDoNotDisturbTheLiveOnes) {
    Fixture f;
    f.t.invokeRepeating(&Timeline::A, 0.1, 0.1);
    auto& other = f.e.createObject("Other").addComponent<Timeline>();
    for (int i = 0; i < 3000; ++i) {
        other.invokeRepeating(&Timeline::B, i % 2 ? 0.0 : 1.0, 0.1);
        if (i % 300 == 0) f.e.runFrame(1.0 / 60);  // some have run and wait for their next beat
        other.cancelInvoke(&Timeline::B);
    }
    EXPECT_FALSE(other.isInvoking(&Timeline::B));
    const size_t before = f.t.log.size();
    const std::string otherBefore = other.log;
    runFrames(f.e, 60, 1.0 / 60);
    // 60 frames make 1 s, which holds ten due times at a period of 0.1 s. The log is compared with
    // its earlier length because A has already run during the loop.
    EXPECT_EQ(f.t.log.size() - before, 10u);
    EXPECT_EQ(other.log, otherBefore);
}

TEST(RepeatingCalls, ACallMayCancelOneDueAtTheSameTimeBeforeItRuns) {
    Fixture f;
    auto& quiet = f.e.createObject("P").addComponent<Timeline>();
    f.t.peer = &quiet;
    // Registered before the two calls of the peer. The expected log depends on that order, since
    // all three are due at the same times.
    f.t.invokeRepeating(&Timeline::Silence, 0.1, 0.1);
    quiet.invokeRepeating(&Timeline::A, 0.1, 0.1);
    quiet.invokeRepeating(&Timeline::B, 0.1, 0.1);
    runFrames(f.e, 27, 1.0 / 60);  // 0.45 s: due at 0.1 ... 0.4
    EXPECT_EQ(quiet.log, "AB");      // at 0.2 Silence ran first and cancelled both
    EXPECT_EQ(f.t.log, "SSSS");
    EXPECT_FALSE(quiet.isInvoking(&Timeline::A));
}
