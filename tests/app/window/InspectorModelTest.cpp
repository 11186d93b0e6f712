// The inspector's model without a window: the rows it shows of a small scene
// and how its edits apply, each through the scenario's writes and reported as
// the scenario line that does the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/scenario/Runner.h"
#include "app/window/InspectorModel.h"
#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/prefs/Preferences.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace tri::app {
namespace {

// Drives the inspector's model directly against an engine that has loaded a small scene. Each test
// selects objects, reads rows or makes edits, then compares the results with the model's state and
// with the scenario lines collected through onEdit. An accepted edit reports one line and a
// refused one reports none, so lines_ doubles as a log of what really changed. Rows are snapshots,
// so tests fetch them again after an edit. One test feeds the collected lines to the scenario
// runner to show that they reproduce the edits.
const fs::path kFixtures = fs::path(TRIFORM_SOURCE_DIR) / "tests/fixtures/scenario";

class Inspector : public ::testing::Test {
protected:
    // Globals and audio are shared by the whole process, so they are cleared before the scene
    // loads. One frame is run so that the tests start from a scene that has already been played.
    void SetUp() override {
        Globals::instance().resetAll();
        Audio::reset();
        ASSERT_TRUE(engine_.loadSceneFile(kFixtures / "countdown.json"));
        engine_.runFrame(1.0 / 60);
        model_.onEdit = [this](const std::string& line) { lines_.push_back(line); };
    }
    // Clears the shared state again, so that edits made here do not reach tests that run later in
    // the same program.
    void TearDown() override {
        Globals::instance().resetAll();
        Audio::reset();
    }
    // Reads the fields of the selected object, so select must come first. The pointer leads into
    // rows_, which the next call replaces; use it before calling again. Null when the object has
    // no such component or field.
    const FieldRow* fieldOf(const std::string& type, const std::string& name) {
        rows_ = model_.components();
        for (const ComponentRow& c : rows_)
            if (c.type == type)
                for (const FieldRow& f : c.fields)
                    if (f.name == name) return &f;
        return nullptr;
    }
    Engine engine_{EngineConfig{}};
    // Built from engine_, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    InspectorModel model_{engine_};
    std::vector<std::string> lines_;
    std::vector<ComponentRow> rows_;
};

TEST_F(Inspector, TheTreeShowsEveryObjectInSceneOrderWithItsActiveFlags) {
    const auto rows = model_.tree();
    std::vector<std::string> paths;
    for (const TreeRow& r : rows) paths.push_back(r.path + "@" + std::to_string(r.depth));
    // Each entry is path@depth. Clock, the second root, comes after all of Canvas's children, so
    // the order is parent, then children, then the next root.
    EXPECT_EQ(paths, (std::vector<std::string>{"Canvas@0", "Canvas/Timer@1", "Canvas/Done@1", "Canvas/PauseButton@1",
                                               "Canvas/ResumeButton@1", "Clock@0"}));
    EXPECT_TRUE(rows[0].hasChildren);
    EXPECT_FALSE(rows[2].activeSelf);

    // A click on the flag: the object's own flag, and a child of an inactive
    // parent stays inactive in the scene.
    ASSERT_TRUE(model_.setActive("Canvas/Done", true).ok);
    // Done was just switched on itself, so switching off its parent separates the two flags: its
    // own stays true while its state in the scene becomes false.
    ASSERT_TRUE(model_.setActive("Canvas", false).ok);
    const auto after = model_.tree();
    EXPECT_TRUE(after[2].activeSelf);
    EXPECT_FALSE(after[2].activeInScene);
    EXPECT_EQ(lines_, (std::vector<std::string>{"set active \"Canvas/Done\" = true", "set active \"Canvas\" = false"}));
    EXPECT_FALSE(model_.setActive("Nowhere", true).ok);
}

TEST_F(Inspector, FieldsReadAndWriteThroughTheirDeclarations) {
    model_.select("Clock");
    const FieldRow* label = fieldOf("FixtureCountdown", "label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, "ref");
    EXPECT_EQ(label->value, "Canvas/Timer");  // a reference reads as its object's path

    struct Edit {
        const char* field;
        json value;
        bool ok;
        const char* line;  // the scenario line reported; empty when refused
    };
    // The entries run in order on the same object, so the refused ones must leave the values
    // accepted before them: label stays at Canvas/Done after Canvas/Nope, and seconds stays 1.5
    // after "many". A JSON null clears a reference and is written as none.
    const Edit edits[] = {
        {"seconds", 1.5, true, "set field \"Clock\" FixtureCountdown.seconds = 1.5"},
        {"label", "Canvas/Done", true, "set field \"Clock\" FixtureCountdown.label = \"Canvas/Done\""},
        {"finished", nullptr, true, "set field \"Clock\" FixtureCountdown.finished = none"},
        {"label", "Canvas/Nope", false, ""},  // no such object: refused, the field keeps its value
        {"seconds", "many", false, ""},
        {"nosuch", 1, false, ""},
    };
    for (const Edit& e : edits) {
        // Emptied on each round so that the size below counts this edit alone.
        lines_.clear();
        const EditResult r = model_.setField("Clock", "FixtureCountdown", e.field, e.value);
        EXPECT_EQ(r.ok, e.ok) << e.field << " " << e.value.dump() << ": " << r.error;
        EXPECT_EQ(r.line, e.line);
        EXPECT_EQ(lines_.size(), e.ok ? 1u : 0u);
        if (!e.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    EXPECT_EQ(fieldOf("FixtureCountdown", "seconds")->value, 1.5);
    EXPECT_EQ(fieldOf("FixtureCountdown", "label")->value, "Canvas/Done");
    EXPECT_TRUE(fieldOf("FixtureCountdown", "finished")->value.is_null());

    EXPECT_TRUE(model_.setEnabled("Clock", "FixtureCountdown", false).ok);
    EXPECT_FALSE(model_.components()[0].enabled);
    EXPECT_FALSE(model_.setEnabled("Clock", "Nothing", false).ok);

    // Selecting a path with no object does not keep Clock selected: there is no object and there
    // are no component rows.
    model_.select("Gone");
    EXPECT_EQ(model_.selectedObject(), nullptr);
    EXPECT_TRUE(model_.components().empty());
}

TEST_F(Inspector, GameStatePreferencesTimeAndSoundEditByName) {
    EXPECT_TRUE(model_.setGlobal("BasicAI2.counter", 4).ok);
    EXPECT_TRUE(model_.setGlobal("Genral.shoterbool", true).ok);
    // Globals keep their type: counter is an int, so a boolean is refused, although the same value
    // was fine for shoterbool.
    EXPECT_FALSE(model_.setGlobal("BasicAI2.counter", true).ok);
    EXPECT_FALSE(model_.setGlobal("No.such", 1).ok);
    bool sawCounter = false;
    for (const ValueRow& g : model_.globals())
        if (g.name == "BasicAI2.counter") sawCounter = g.value == 4 && g.kind == "int";
    EXPECT_TRUE(sawCounter);

    // The kind of a new preference follows the JSON value: 3 makes an int and 2.0 a float. Level
    // then refuses a string, and also 1LL << 40, which is 1099511627776 and does not fit a 32-bit
    // int.
    EXPECT_TRUE(model_.setPref("Level", 3).ok);
    EXPECT_TRUE(model_.setPref("volume", 2.0).ok);
    EXPECT_FALSE(model_.setPref("Level", "three").ok);
    EXPECT_FALSE(model_.setPref("Level", 1LL << 40).ok);
    const auto prefs = model_.prefs();
    ASSERT_EQ(prefs.size(), 2u);
    EXPECT_EQ(prefs[0].name, "Level");
    EXPECT_EQ(prefs[0].kind, "int");
    EXPECT_EQ(prefs[1].kind, "float");

    EXPECT_TRUE(model_.setTimeScale(0.25).ok);
    EXPECT_FLOAT_EQ(model_.timeScale(), 0.25f);
    EXPECT_FALSE(model_.setTimeScale("fast").ok);
    EXPECT_TRUE(model_.setSoundPaused(true).ok);
    EXPECT_TRUE(model_.soundPaused());

    // Of the eleven edits above, five were refused, and the six accepted ones appear in the order
    // they were made. The volume keeps its decimal point, as 2.0, so that the line still reads as
    // a float.
    EXPECT_EQ(lines_, (std::vector<std::string>{"set global BasicAI2.counter = 4", "set global Genral.shoterbool = true",
                                                "set pref \"Level\" = 3", "set pref \"volume\" = 2.0",
                                                "set timescale = 0.25", "set sound paused = true"}));
}

// The lines the edits report, played by a scenario on the same scene, leave
// the game as the edits did.
TEST_F(Inspector, ReportedLinesReplayTheEdits) {
    model_.setField("Clock", "FixtureCountdown", "seconds", 0.75);
    model_.setActive("Canvas/Done", true);
    model_.setGlobal("EnemyPuch.counter", 2);
    model_.setPref("volume", 0.5);
    model_.setTimeScale(0.5);
    // Repeats the start made in SetUp, the same scene and one frame, so that the lines are
    // replayed from the same point. No advance follows them, so the countdown gets no frame in
    // which to change seconds before it is checked.
    std::string text = "load file " + (kFixtures / "countdown.json").string() + "\nadvance 1 frame\n";
    for (const std::string& l : lines_) text += l + "\n";
    text += "expect field \"Clock\" FixtureCountdown.seconds == 0.75\n"
            "expect active \"Canvas/Done\"\n"
            "expect global EnemyPuch.counter == 2\n"
            "expect pref \"volume\" == 0.5\n"
            "expect timescale == 0.5\n";
    const auto parsed = scenario::parse(text, "edits.scn");
    ASSERT_TRUE(parsed.ok()) << parsed.errors[0].message;
    std::ostringstream out;
    const auto r = scenario::runScenario(parsed.scenario, {}, out);
    EXPECT_TRUE(r.passed) << out.str();
    // One for each expect line added above, so none was skipped.
    EXPECT_EQ(r.heldChecks, 5);
}

TEST_F(Inspector, StopSitesSelectTheirObjectAndScriptsShowTheirSchedules) {
    // The two equal stops share a site and become one row with a count of 2; with the unknown
    // script that makes two rows.
    engine_.recordStop("FixtureCountdown", "update", "Label: missing");
    engine_.recordStop("FixtureCountdown", "update", "Label: missing");
    engine_.recordStop("NoSuchScript", "update", "gone");
    const auto stops = model_.stops();
    ASSERT_EQ(stops.size(), 2u);
    for (const StopRow& s : stops) {
        // A site starts with the script's type and a dot. Branching on it avoids relying on the
        // order of the rows.
        if (s.site.rfind("FixtureCountdown.", 0) == 0) {
            EXPECT_EQ(s.count, 2);
            EXPECT_EQ(s.objectPath, "Clock");
            EXPECT_TRUE(model_.selectStop(s.site));
            EXPECT_EQ(model_.selected(), "Clock");
        } else {
            EXPECT_EQ(s.objectPath, "");
            // No object carries this script, so there is nothing to select and the selection made
            // for Clock must survive.
            EXPECT_FALSE(model_.selectStop(s.site));
        }
    }

    // A pending call of the selected script.
    auto* clock = dynamic_cast<Script*>(engine_.findPath("Clock")->components()[0].get());
    ASSERT_NE(clock, nullptr);
    const MethodInfo* pause = clock->type().method("Pause");
    ASSERT_NE(pause, nullptr);
    clock->invokeDeclared(*pause, 5, 1);
    bool pending = false;
    // Shows Clock because selectStop chose it above. No frame has run since the call was
    // scheduled, so it is still pending.
    const auto clockRows = model_.components();
    for (const ScheduleRow& c : clockRows[0].calls) pending = pending || (c.name == "Pause" && c.count == 1);
    EXPECT_TRUE(pending);

    // A running sequence.
    ASSERT_TRUE(engine_.loadSceneFile(kFixtures / "sequence.json"));
    engine_.runFrame(1.0 / 60);
    model_.select("Announcer");
    const auto comps = model_.components();
    ASSERT_EQ(comps.size(), 1u);
    ASSERT_EQ(comps[0].sequences.size(), 1u);
    EXPECT_EQ(comps[0].sequences[0].name, "Show");
    EXPECT_EQ(comps[0].sequences[0].count, 1);
}

}  // namespace
}  // namespace tri::app
