// A missing reference stops the running hook there; the engine counts it.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/Log.h"
#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;

namespace {
// A script whose handler, update and sequence each do some work and then meet a bad reference. The
// counters step and updates show how far each got before it was stopped.
class ThreeSteps : public Script {
    TRI_TYPE(ThreeSteps)
public:
    Ref<GameObject> Panel;
    List<Ref<GameObject>> Cameras;
    int step = 0, updates = 0;
    static void describe(Describe<ThreeSteps>& d) {
        d.field("Panel", &ThreeSteps::Panel);
        d.field("Cameras", &ThreeSteps::Cameras);
        d.handler("Press", &ThreeSteps::Press);
        d.sequence("Broken", &ThreeSteps::Broken);
    }
    void Press() {
        step = 1;
        step = 2;
        // No test here assigns Panel, so this line throws and step stays at 2, the last value
        // written before it.
        Panel->setActive(true);  // step 3: the designer left Panel empty
        step = 4;
    }
    void update() override {
        ++updates;
        // Cameras is empty in these tests, so index 2 is past a size of 0. The increment comes
        // first, so updates counts the calls made, not the calls that finished.
        Cameras[2]->setActive(false);  // a list shorter than the index used
    }
    Sequence Broken() {
        step = 10;
        // The wait puts the failure into a later resume, so the engine meets it while running
        // frames and not inside startSequence.
        co_await wait(0.1);
        Panel->setActive(false);
        step = 11;
    }
};
TRI_REGISTER(ThreeSteps)
}  // namespace

TEST(FailureModel, MissingReferenceStopsTheHandlerAfterWhatRanAndTheNextHooksRun) {
    LogCapture cap;
    Engine e;
    auto& s = e.createObject("S").addComponent<ThreeSteps>();
    const HandlerInfo* press = s.type().handler("Press");
    ASSERT_NE(press, nullptr);
    // The call goes through guard because that is what turns the throw into a recorded stop and a
    // false result.
    const bool finished = e.guard(s, "Press", [&] {
        press->call(s, nullptr, e.sceneContext());
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(s.step, 2);
    e.runFrames(3);
    EXPECT_EQ(s.updates, 3);  // update keeps being called, and keeps stopping
    const auto stops = e.stops();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].site, "ThreeSteps.Press: missing reference 'Panel'");
    EXPECT_EQ(stops[0].count, 1);
    EXPECT_EQ(stops[1].site, "ThreeSteps.update: index 2 past the end of list 'Cameras' of 0");
    EXPECT_EQ(stops[1].count, 3);
    EXPECT_TRUE(cap.hasDiagnosticContaining("ThreeSteps.update"));  // reported once per site
    int reports = 0;
    for (auto& d : cap.diagnostics()) reports += d.find("ThreeSteps.update") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST(FailureModel, AThrowInOneUpdateStopsThatScriptOnlyAndThePassGoesOn) {
    LogCapture cap;
    Engine e;
    auto& first = e.createObject("A").addComponent<ThreeSteps>();
    // The recorder is added between the two failing scripts, so its hooks show that the pass went
    // on after the first, and last.updates that it reached the end.
    e.createObject("R").addComponent<tri::test::Recorder>();  // label "r"
    auto& last = e.createObject("C").addComponent<ThreeSteps>();
    tri::test::journal().clear();
    e.runFrames(3);
    const auto j = std::exchange(tri::test::journal(), {});
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.update"), 3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.lateUpdate"), 3);
    EXPECT_EQ(first.updates, 3);
    EXPECT_EQ(last.updates, 3);
    const auto stops = e.stops();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].site, "ThreeSteps.update: index 2 past the end of list 'Cameras' of 0");
    // A site names the type and hook, not the object, so both scripts share one entry: 2 scripts x
    // 3 frames = 6.
    EXPECT_EQ(stops[0].count, 6);
}

TEST(FailureModel, AStoppedSequenceStepEndsThatSequenceOnly) {
    LogCapture cap;
    Engine e;
    auto& s = e.createObject("S").addComponent<ThreeSteps>();
    s.startSequence(&ThreeSteps::Broken);
    // Half a second is well past the 0.1 s wait, so the sequence has resumed and stopped: step is
    // still 10, not 11.
    e.runSeconds(0.5);
    EXPECT_EQ(s.step, 10);
    EXPECT_EQ(s.runningSequences(&ThreeSteps::Broken), 0);
    bool found = false;
    // The failing update fills the list as well, so the sequence's entry is searched for and not
    // taken by position.
    for (auto& st : e.stops()) found |= st.site == "ThreeSteps.sequence Broken: missing reference 'Panel'";
    EXPECT_TRUE(found);
}

TEST(FailureModel, RefToADestroyedObjectReadsMissing) {
    Engine e;
    GameObject& a = e.createObject("A");
    Ref<GameObject> r(&a);
    r.setLabel("Target");
    e.destroy(a);
    // Destruction waits for the end of the frame, so the reference reads missing only after a
    // frame has run.
    e.runFrame();
    EXPECT_FALSE(r);
    EXPECT_THROW(r->setActive(true), MissingReference);
}

TEST(FailureModel, AFieldKeepsItsLabelWhateverIsAssignedToIt) {
    Engine e;
    GameObject& a = e.createObject("A");
    GameObject& b = e.createObject("B");
    Ref<GameObject> field;
    field.setLabel("Target");
    field = Ref<GameObject>(&a);  // as a script stores a new target
    EXPECT_STREQ(field.label(), "Target");
    Ref<GameObject> other(&b);
    other.setLabel("Other");
    field = other;
    // The label has to survive both forms of assignment: from a reference with a label of its own,
    // and from a plain pointer.
    field = &b;
    EXPECT_STREQ(field.label(), "Target");
    Ref<GameObject> unlabelled;
    unlabelled = other;  // nothing of its own: takes the label it copies
    EXPECT_STREQ(unlabelled.label(), "Other");
    // The field points at b by now, so destroying b, not a, is what makes the access below throw.
    e.destroy(b);
    e.runFrame();
    try {
        field->setActive(true);
        ADD_FAILURE() << "no throw";
    } catch (const MissingReference& m) {
        EXPECT_STREQ(m.what(), "missing reference 'Target'");
    }
}
