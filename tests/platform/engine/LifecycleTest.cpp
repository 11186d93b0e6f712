// Lifecycle order across creation, activation, frames and destruction.
#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;
using tri::test::journal;
using tri::test::Recorder;

namespace {
// Hands over the journal and leaves it empty, so each expectation sees just the lines written
// since the last call. The journal is shared by the whole program, so a test also calls this to
// drop what came before the part it checks.
std::vector<std::string> take() { return std::exchange(journal(), {}); }

// The label is set after addComponent returns. On an active object awake and onEnable have already
// been logged as "r"; on an inactive one they run later and carry the given label.
Recorder& addRecorder(GameObject& o, const char* label) {
    auto& r = o.addComponent<Recorder>();
    r.label = label;
    return r;
}
}  // namespace

TEST(Lifecycle, AwakeAndEnableRunAtOnceStartBeforeFirstUpdate) {
    Engine e;
    take();
    GameObject& a = e.createObject("A");
    auto& r = addRecorder(a, "a");  // awake/onEnable run inside addComponent on an active object
    (void)r;
    EXPECT_EQ(take(), (std::vector<std::string>{"r.awake", "r.onEnable"}));  // label set after creation
    e.runFrame(0.001);  // less than one physics step: no fixedUpdate
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "a.update", "a.lateUpdate"}));
    // 0.001 + 0.019 makes 0.020 s of game time, one full physics step, so fixedUpdate runs once,
    // ahead of update.
    e.runFrame(0.019);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.fixedUpdate", "a.update", "a.lateUpdate"}));
}

TEST(Lifecycle, InactiveObjectGetsNothingUntilActivated) {
    Engine e;
    take();
    // The last argument creates the object inactive, so the label is in place before awake and the
    // first lines read "a", not "r".
    GameObject& a = e.createObject("A", nullptr, false);
    addRecorder(a, "a");
    e.runFrame(0.001);
    EXPECT_TRUE(take().empty());
    a.setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.awake", "a.onEnable"}));
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "a.update", "a.lateUpdate"}));
    a.setActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.onDisable"}));
    a.setActive(true);  // awake and start run once only
    EXPECT_EQ(take(), (std::vector<std::string>{"a.onEnable"}));
}

TEST(Lifecycle, ParentDeactivationReachesChildrenAndActiveInHierarchyFollows) {
    Engine e;
    GameObject& p = e.createObject("P");
    GameObject& c = e.createObject("C", &p);
    addRecorder(c, "c");
    take();
    p.setActive(false);
    EXPECT_TRUE(c.activeSelf());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_EQ(take(), (std::vector<std::string>{"c.onDisable"}));
    // The child is already down through its parent, so switching it off itself logs nothing. It
    // does set the child's own flag, which keeps it down when the parent comes back.
    c.setActive(false);
    p.setActive(true);
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(take().empty());
}

TEST(Lifecycle, DisabledScriptGetsNoHooksAndReenableCallsOnEnable) {
    Engine e;
    GameObject& a = e.createObject("A");
    auto& r = addRecorder(a, "a");
    e.runFrame(0.001);
    take();
    r.setEnabled(false);
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.onDisable"}));
    r.setEnabled(true);
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.onEnable", "a.update", "a.lateUpdate"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndRefsThenReadMissing) {
    Engine e;
    GameObject& a = e.createObject("A");
    GameObject& child = e.createObject("Child", &a);
    addRecorder(child, "c");
    Ref<GameObject> ref(&a), childRef(&child);
    e.runFrame(0.001);
    take();
    // The object still gets its update and lateUpdate in the coming frame; onDisable and onDestroy
    // follow at the end of it. The child goes with its parent though it was not named.
    e.destroy(a);
    EXPECT_TRUE(ref.alive());  // still there until the frame ends
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.update", "c.lateUpdate", "c.onDisable", "c.onDestroy"}));
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(childRef.alive());
    EXPECT_EQ(e.find("A"), nullptr);
}

TEST(Lifecycle, DelayedDestroyCountsGameTime) {
    Engine e;
    Ref<GameObject> a(&e.createObject("A"));
    e.destroy(*a, 1.0);
    // With the scale at 0, five seconds of running add nothing to the delay. Afterwards 0.9 s is
    // short of the 1.0 s due, and 0.9 + 0.2 = 1.1 s is past it.
    e.setTimeScale(0);
    e.runSeconds(5);
    EXPECT_TRUE(a.alive());
    e.setTimeScale(1);
    e.runSeconds(0.9);
    EXPECT_TRUE(a.alive());
    e.runSeconds(0.2);
    EXPECT_FALSE(a.alive());
}

TEST(Lifecycle, DelayedDestroysFallDueInDueOrderAndTiesKeepTheirOrder) {
    Engine e;
    std::vector<std::string> order;
    const struct {
        const char* name;
        double delay;
    } cases[] = {{"late", 0.5}, {"soonA", 0.1}, {"never", 1e9}, {"soonB", 0.1}, {"now", 0}};
    for (const auto& c : cases) addRecorder(e.createObject(c.name), c.name);
    // The names are unique, so find gives back the object made for this case.
    for (const auto& c : cases) e.destroy(*e.find(c.name), c.delay);
    take();
    e.runSeconds(1.0);
    std::vector<std::string> destroyed;
    // Keeps the label in front of the hook: "soonA.onDestroy" gives "soonA". Labels must hold no
    // dot for this to work.
    for (const std::string& line : take())
        if (line.ends_with(".onDestroy")) destroyed.push_back(line.substr(0, line.find('.')));
    EXPECT_EQ(destroyed, (std::vector<std::string>{"now", "soonA", "soonB", "late"}));
    EXPECT_NE(e.find("never"), nullptr);
}

TEST(Lifecycle, RootsKeepSceneOrderAsManyAreDestroyed) {
    Engine e;
    std::vector<GameObject*> made;
    for (int i = 0; i < 10; ++i) made.push_back(&e.createObject("R" + std::to_string(i)));
    // Destroying every third root leaves 1, 2, 4, 5, 7 and 8, with gaps at the start, in the
    // middle and at the end of the list.
    for (int i = 0; i < 10; i += 3) e.destroy(*made[static_cast<size_t>(i)]);  // 0, 3, 6, 9
    e.runFrame(0.001);
    made[1]->setParent(made[2]);  // leaves the roots too
    // Created after the removals, so it must join at the end and not fill a gap left by a
    // destroyed root.
    GameObject& late = e.createObject("Late");
    std::vector<std::string> names;
    for (GameObject* r : e.roots()) names.push_back(r->name());
    EXPECT_EQ(names, (std::vector<std::string>{"R2", "R4", "R5", "R7", "R8", "Late"}));
    EXPECT_EQ(e.findPath("R2/R1"), made[1]);
    EXPECT_EQ(e.find("Late"), &late);
    EXPECT_EQ(e.findPath("R3"), nullptr);
}

TEST(Lifecycle, ExecutionOrderIsCreationOrder) {
    Engine e;
    GameObject& a = e.createObject("A");
    GameObject& b = e.createObject("B");
    // B gets its script first although A was created first, so the expected order shows that the
    // creation of the components counts, not that of their objects.
    addRecorder(b, "b");
    addRecorder(a, "a");
    e.runFrame(0.001);
    take();
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"b.update", "a.update", "b.lateUpdate", "a.lateUpdate"}));
}

TEST(Time, ScaleMultipliesFrameTimeAndPhysicsStepsFollowGameTime) {
    Engine e;
    auto& q = e.createObject("Q").addComponent<tri::test::Recorder>();
    q.label = "q";
    e.setTimeScale(0.5f);
    // At half scale a frame of 0.1 s gives 0.05 s of game time, while the unscaled time keeps the
    // full 0.1 s.
    e.runFrame(0.1);
    EXPECT_FLOAT_EQ(e.time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(e.time().unscaledDeltaTime, 0.1f);
    int fixed = 0;
    for (auto& s : take()) fixed += s == "q.fixedUpdate";
    EXPECT_EQ(fixed, 2);  // 0.05 s of game time = two 0.02 s steps (0.01 carried)
    e.setTimeScale(0);
    take();
    e.runSeconds(1);
    for (auto& s : take()) EXPECT_NE(s, "q.fixedUpdate");
    EXPECT_EQ(e.time().deltaTime, 0.0f);
    e.setTimeScale(-3);  // nonsense scales stop time instead of reversing it
    EXPECT_EQ(e.timeScale(), 0.0f);
}

namespace {
class Early : public Script {
    TRI_TYPE(Early)
public:
    // An order below the default puts this script ahead of scripts that were created before it.
    static void describe(Describe<Early>& d) { d.order(-10); }
    void start() override { journal().push_back("early.start"); }
    void update() override { journal().push_back("early.update"); }
};
TRI_REGISTER(Early)
}  // namespace

TEST(Lifecycle, ExecutionOrderGovernsStartAndUpdate) {
    Engine e;
    addRecorder(e.createObject("A"), "a");
    // Added after the recorder, yet its start and update come first because of its order. It
    // overrides no lateUpdate, so that pass logs the recorder alone.
    e.createObject("B").addComponent<Early>();
    take();
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"early.start", "a.start", "early.update", "a.update", "a.lateUpdate"}));
}

namespace {
// A script with no start of its own: it is started all the same before its first update.
class NoStart : public Script {
    TRI_TYPE(NoStart)
public:
    // Logs whether the script counts as started at the moment update runs, which a check after the
    // frame could not show.
    void update() override { journal().push_back(started() ? "nostart.update:started" : "nostart.update"); }
};
TRI_REGISTER(NoStart)
}  // namespace

TEST(Lifecycle, AScriptWithoutStartIsStartedBeforeItsFirstUpdate) {
    // The type itself records whether start is overridden. NoStart must still be marked as
    // started, although it has no start to call.
    EXPECT_FALSE(typeOf<NoStart>().hasStart);
    EXPECT_TRUE(typeOf<Early>().hasStart);
    Engine e;
    auto& s = e.createObject("N").addComponent<NoStart>();
    addRecorder(e.createObject("A"), "a");
    EXPECT_FALSE(s.started());
    take();
    e.runFrame(0.001);
    EXPECT_TRUE(s.started());
    // The recorder's start comes before the first script's update: starts are done for both
    // scripts before the updates begin.
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "nostart.update:started", "a.update", "a.lateUpdate"}));
}

namespace {
// Does what it is given from its awake, once.
class OnAwake : public Script {
    TRI_TYPE(OnAwake)
public:
    std::function<void()> act;
    void awake() override {
        // The action is taken out of the member before it runs, so it cannot run a second time,
        // even if awake were entered again during the action.
        if (auto a = std::exchange(act, nullptr)) a();
    }
};
TRI_REGISTER(OnAwake)
}  // namespace

// An awake met while a tree goes live may bring up another tree (a walk inside
// the walk) and switch off or take away children the walk has not reached yet:
// the outer walk goes on with the children as they stand, in order, and
// brings up none twice.
TEST(Lifecycle, AnAwakeThatChangesTheTreeMidActivationKeepsTheOrder) {
    Engine e;
    GameObject& p = e.createObject("P", nullptr, false);
    GameObject& a = e.createObject("A", &p);
    GameObject& b = e.createObject("B", &p);
    GameObject& c = e.createObject("C", &p);
    GameObject& d = e.createObject("D", &p);
    GameObject& x = e.createObject("X", nullptr, false);
    GameObject& y = e.createObject("Y", &x);
    GameObject& z = e.createObject("Z", &y);
    for (auto [o, label] : {std::pair{&p, "p"}, {&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}, {&x, "x"}, {&y, "y"}, {&z, "z"}})
        addRecorder(*o, label);
    // Added after the recorder on the same object, so a.awake and a.onEnable are logged before the
    // action changes the tree.
    auto& hook = a.addComponent<OnAwake>();
    hook.act = [&] {
        x.setActive(true);     // a second walk, over X, Y, Z
        c.setActive(false);    // not reached yet: never comes up
        d.setParent(nullptr);  // leaves P as an active root: up at once, and only once
    };
    take();
    p.setActive(true);
    // The nested walk over X, Y and Z finishes inside the action, then D comes up as it leaves P.
    // Only after that does the outer walk go on to B. C has no line at all, and D is not repeated.
    EXPECT_EQ(take(), (std::vector<std::string>{"p.awake", "p.onEnable", "a.awake", "a.onEnable", "x.awake", "x.onEnable", "y.awake",
                                                "y.onEnable", "z.awake", "z.onEnable", "d.awake", "d.onEnable", "b.awake",
                                                "b.onEnable"}));
    EXPECT_TRUE(z.activeInHierarchy());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(d.activeInHierarchy());
}

// An engine that outlives main (a function-local static, as a tool or benchmark
// may keep one) is torn down after the component pools' own static: its
// components must still go back to memory that exists.
TEST(Lifecycle, AnEngineDestroyedAtProgramExitFreesItsComponentsSafely) {
    // The exit runs in a child process, so a crash while statics are torn down shows up as a wrong
    // exit status and does not end the test run.
    EXPECT_EXIT(
        {
            static Engine e;
            for (int i = 0; i < 2000; ++i) e.createObject("A").addComponent<tri::test::Quiet>();
            e.runFrame(0.02);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {
// Does what it is given from its next update, once.
class Meddler : public Script {
    TRI_TYPE(Meddler)
public:
    std::function<void()> act;
    void update() override {
        journal().push_back("m.update");
        // The action is moved into a local, so it runs once and does not live in the script's
        // member while it runs. That matters when the action replaces the scene this script
        // belongs to.
        if (auto a = std::exchange(act, nullptr)) a();
    }
};
TRI_REGISTER(Meddler)
}  // namespace

TEST(Lifecycle, AScriptDisabledDuringAPassIsSkippedAndOneAddedWaitsForTheNext) {
    Engine e;
    auto& m = e.createObject("M").addComponent<Meddler>();
    auto& b = addRecorder(e.createObject("B"), "b");
    addRecorder(e.createObject("C"), "c");
    e.runFrame(0.001);
    take();
    // Set after a first frame, so the starts are done and the action falls in the middle of an
    // update pass, with B and C still to come.
    m.act = [&] {
        b.setEnabled(false);
        addRecorder(e.createObject("D"), "d");  // awake and onEnable ran as "r", before the label
    };
    e.runFrame(0.001);
    // B was switched off before its turn and gets neither update nor lateUpdate. D is up at once
    // but waits out the whole frame, lateUpdate included.
    EXPECT_EQ(take(), (std::vector<std::string>{"m.update", "b.onDisable", "r.awake", "r.onEnable", "c.update", "c.lateUpdate"}));
    e.runFrame(0.001);
    // D now starts before the update pass and then takes its place at the end, after C.
    EXPECT_EQ(take(), (std::vector<std::string>{"d.start", "m.update", "c.update", "d.update", "c.lateUpdate", "d.lateUpdate"}));
}

TEST(Lifecycle, AScriptDisabledAndReenabledBeforeItsTurnRunsInThatPass) {
    Engine e;
    auto& m = e.createObject("M").addComponent<Meddler>();
    auto& b = addRecorder(e.createObject("B"), "b");
    auto& c = addRecorder(e.createObject("C"), "c");
    e.runFrame(0.001);
    take();
    // B goes off and on again before its turn, so it logs both hooks and still keeps its place in
    // the pass. C goes off through its object and is skipped.
    m.act = [&] {
        b.setEnabled(false);
        b.setEnabled(true);
        c.gameObject().setActive(false);
    };
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"m.update", "b.onDisable", "b.onEnable", "c.onDisable", "b.update",
                                                "b.lateUpdate"}));
    c.gameObject().setActive(true);
    // Drops the onEnable from the reactivation, so the next check covers the frame alone. It shows
    // C back in its old place after B, with no second start.
    take();
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"m.update", "b.update", "c.update", "b.lateUpdate", "c.lateUpdate"}));
}

TEST(Lifecycle, AnUpdateThatReplacesTheSceneEndsThatPassOverTheOldScripts) {
    Engine e;
    auto& m = e.createObject("M").addComponent<Meddler>();
    addRecorder(e.createObject("B"), "b");
    e.runFrame(0.001);
    take();
    // The load runs inside M's update, while B is still waiting for its turn in the same pass.
    m.act = [&] {
        const json next = json::parse(R"({"objects": [{"name": "N", "components": [{"type": "Recorder", "label": "n"}]}]})");
        EXPECT_TRUE(e.loadSceneJson(next, "next"));
    };
    e.runFrame(0.001);
    // B is taken down without another update, and the new script wakes but gets no frame hooks
    // yet. Its first lines already read "n", so the fields from the scene are set before awake.
    EXPECT_EQ(take(), (std::vector<std::string>{"m.update", "b.onDisable", "b.onDestroy", "n.awake", "n.onEnable"}));
    e.runFrame(0.001);
    EXPECT_EQ(take(), (std::vector<std::string>{"n.start", "n.update", "n.lateUpdate"}));
}
