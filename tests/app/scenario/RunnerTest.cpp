// The scenario runner on the fixture scenes: each kind of check can fail and
// then says where, what was expected and what was found; actions that cannot
// be done stop the file; every file starts from empty preferences.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/scenario/Runner.h"

namespace fs = std::filesystem;

namespace tri::scenario {
namespace {

const std::string kFixtures = std::string(TRIFORM_SOURCE_DIR) + "/tests/fixtures/scenario/";

struct Played {
    FileResult result;
    std::string output;
};

// The name given to parse is the prefix of the reported positions, which is why the tests look for
// "t.scn:3:". The report is collected in a string stream, so result and text come back together
// and can be compared after the run.
Played play(const std::string& text) {
    ParseResult p = parse(text, "t.scn");
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.errors[0].message);
    std::ostringstream out;
    Played r;
    r.result = runScenario(p.scenario, RunOptions{}, out);
    r.output = out.str();
    return r;
}

std::string loadButtons() { return "load file " + kFixtures + "buttons.json\nadvance 1 frame\n"; }

struct FailingCheck {
    const char* check;
    const char* report;  // what line 3's report must contain
};

TEST(ScenarioRunner, EveryCheckCanFailAndShowsExpectedAndActual) {
    // The first entries compare against the fixture's state after one frame, for example a hits
    // text of "0". The later ones mix in checks that cannot be evaluated at all, such as a missing
    // object, component, field or global, and these must name what was not found.
    const FailingCheck cases[] = {
        {"active \"Canvas/Hits\" == false", "expected false, actual true"},
        {"not visible \"Canvas/HitButton\"", "expected false, actual true"},
        {"enabled \"Target\" FixtureButtonTarget == false", "expected false, actual true"},
        {"text \"Canvas/Hits\" == \"1\"", "expected \"1\", actual \"0\""},
        {"fill \"Canvas/HitButton\" == 0.5", "expected 0.5, actual 1"},
        {"colour \"Canvas/HitButton\" == 1 0 0 1", "expected 1 0 0 1, actual 1 1 1 1"},
        {"field \"Target\" FixtureButtonTarget.hits == 5", "expected 5, actual 0"},
        {"field \"Target\" FixtureButtonTarget.label == \"Canvas/Other\"", "actual \"Canvas/Hits\""},
        {"pref \"score\" == 1", "expected 1, actual 0"},
        {"timescale < 1", "expected < 1, actual 1"},
        {"sound paused", "expected true, actual false"},
        {"scene name == \"Other\"", "expected \"Other\", actual \"Buttons\""},
        {"scene index == 0", "expected 0, actual -1"},
        {"position \"Target\" == 1 2 3.01 within 0.001", "expected 1 2 3.01 within 0.001, actual 1 2 3"},
        {"count tag \"Player\" == 2", "expected 2, actual 1"},
        {"count name \"HitButton\" != 1", "expected != 1, actual 1"},
        {"log \"FixtureHit\"", "expected true, actual false"},
        {"stops > 0", "expected > 0, actual 0"},
        {"text \"Canvas/Nope\" == \"x\"", "no object at \"Canvas/Nope\" in scene \"Buttons\""},
        {"text \"Target\" == \"x\"", "has no text label"},
        {"field \"Target\" FixtureButtonTarget.nope == 1", "no field 'nope' (its fields: hits, key, label)"},
        {"enabled \"Target\" Image", "has no Image (it has: FixtureButtonTarget)"},
        {"clip \"Target\" == \"walk\"", "has no Animation"},
        {"global Nobody.counter == 1", "no global Nobody.counter"},
        {"running \"Target\" FixtureButtonTarget \"Show\" == 1", "expected 1, actual 0"},
        {"invoking \"Target\" FixtureButtonTarget \"Hit\"", "expected true, actual false"},
        {"stops \"Target\" FixtureButtonTarget > 0", "expected > 0, actual 0"},
        {"running \"Canvas/Hits\" Text \"Show\" == 0", "Text on \"Canvas/Hits\" is not a script"},
        {"stops \"Target\" Nope == 0", "has no Nope"},
    };
    for (const auto& c : cases) {
        const Played r = play(loadButtons() + "expect " + c.check + "\n");
        EXPECT_FALSE(r.result.passed) << c.check;
        // One failure is expected even when the object or component does not exist: in a check
        // that counts as a failed check, whereas the same missing path in a click stops the file.
        EXPECT_EQ(r.result.failedChecks, 1) << c.check;
        // The report repeats the check as it was written, after file and line. Changing the
        // spacing or quoting of a table entry therefore changes the text searched for as well.
        const std::string want = "t.scn:3: expect " + std::string(c.check) + ": ";
        EXPECT_NE(r.output.find(want), std::string::npos) << c.check << "\n" << r.output;
        EXPECT_NE(r.output.find(c.report), std::string::npos) << c.check << "\n" << r.output;
    }
}

TEST(ScenarioRunner, TolerancesAndOrderingPass) {
    // Target stands at 1 2 3. The first line is off by 0.0005 and passes without a "within", so
    // positions have a default tolerance; the second is off by 0.05, inside its stated 0.1. In the
    // table above, 3.01 within 0.001 fails because it is off by 0.01.
    const Played r = play(loadButtons() +
                          "expect position \"Target\" == 1 2 3.0005\n"
                          "expect position \"Target\" == 1 2 3.05 within 0.1\n"
                          "expect field \"Target\" FixtureButtonTarget.hits >= 0\n"
                          "expect timescale <= 1\n"
                          "expect not log \"FixtureHit\"\n");
    EXPECT_TRUE(r.result.passed) << r.output;
}

TEST(ScenarioRunner, FailedChecksGoOnButAnImpossibleActionStopsTheFile) {
    // Both lines are wrong, as the text is "0", so a count of 2 shows that the second was still
    // played after the first failed.
    Played r = play(loadButtons() + "expect text \"Canvas/Hits\" == \"9\"\nexpect text \"Canvas/Hits\" == \"8\"\n");
    EXPECT_EQ(r.result.failedChecks, 2);
    EXPECT_FALSE(r.result.stopped);

    // The last line would fail if it were played, so zero failed checks proves that nothing after
    // the impossible click ran.
    r = play(loadButtons() + "click \"Canvas/Nope\"\nexpect text \"Canvas/Hits\" == \"9\"\n");
    EXPECT_TRUE(r.result.stopped);
    EXPECT_EQ(r.result.failedChecks, 0);
    EXPECT_NE(r.output.find("t.scn:3: error: no object at \"Canvas/Nope\""), std::string::npos) << r.output;

    r = play(loadButtons() + "set enabled \"Canvas/HitButton\" Image = false\nclick \"Canvas/HitButton\"\n");
    EXPECT_TRUE(r.result.stopped);
    EXPECT_NE(r.output.find("t.scn:4: error: cannot click \"Canvas/HitButton\""), std::string::npos) << r.output;

    // A load that fails is an impossible action too, both by build index here and by file path
    // below.
    r = play("load scene 9999\n");
    EXPECT_TRUE(r.result.stopped);
    EXPECT_NE(r.output.find("no scene with build index 9999"), std::string::npos) << r.output;

    r = play("load file " + kFixtures + "missing.json\n");
    EXPECT_TRUE(r.result.stopped);
    EXPECT_NE(r.output.find("cannot load"), std::string::npos) << r.output;
}

struct RefusedAction {
    const char* lines;
    const char* error;  // what line 3's error must contain
};

TEST(ScenarioRunner, ActionsThatCannotBeDoneSayWhy) {
    // An entry may hold two lines, so the loop looks for the error text without a line number.
    // 1e39 is refused because the largest float is about 3.4e38. A frame time of 0.000000001 makes
    // one second a span of 1,000,000,000 frames, far over the limit of 1,000,000.
    const RefusedAction cases[] = {
        {"set velocity \"Target\" = 0 0 1", "object \"Target\" has no Rigidbody"},
        {"set position \"Nope\" = 0 0 1", "no object at \"Nope\""},
        {"set position \"Target\" = 1e39 0 0", "beyond float range"},
        {"play clip \"Target\" \"wave\"", "has no Animation"},
        {"play clip \"Model\" \"dance\"", "has no clip \"dance\" (its clips: idle, wave)"},
        // A span that would take more frames than one advance may play, however it is reached.
        {"advance 1e300 seconds", "more than 1000000 frames"},
        {"frametime 0.000000001\nadvance 1 seconds", "more than 1000000 frames"},
        {"frametime 0.000000001\nadvance until timescale == 0 limit 1 second", "more than 1000000 frames"},
    };
    for (const auto& c : cases) {
        const Played r = play(loadButtons() + c.lines + "\n");
        EXPECT_TRUE(r.result.stopped) << c.lines;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.lines << "\n" << r.output;
    }
}

TEST(ScenarioRunner, AdvanceUntilGivesUpAtItsLimit) {
    const Played r = play("load file " + kFixtures + "sequence.json\n"
                          "advance until text \"Canvas/Word\" == \"go\" limit 20 frames\n"
                          "expect text \"Canvas/Word\" == \"ready\"\n");
    EXPECT_EQ(r.result.failedChecks, 1);
    EXPECT_NE(r.output.find("t.scn:2: advance until text \"Canvas/Word\" == \"go\": still not so after 20 frames: "
                            "expected \"go\", actual \"ready\""),
              std::string::npos)
        << r.output;
}

TEST(ScenarioRunner, SettingsAreCheckedAgainstTheGame) {
    // The label field holds a reference, so a path to no object cannot be stored in it. The
    // refusal stops the file and names the field with its kind.
    const Played r = play(loadButtons() +
                          "set field \"Target\" FixtureButtonTarget.label = \"Canvas/Nope\"\n");
    EXPECT_TRUE(r.result.stopped);
    EXPECT_NE(r.output.find("FixtureButtonTarget.label (ref) cannot take"), std::string::npos) << r.output;

    // Say is called without its argument; the error tells how many it takes and of which type.
    const Played h = play(loadButtons() + "call \"Target\" FixtureButtonTarget.Say\n");
    EXPECT_NE(h.output.find("takes one argument (string)"), std::string::npos) << h.output;
}

// Files on disk, played through the same entry point as `triform run`.
class ScenarioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process reuse the name, which works because TearDown removes the folder
        // after each.
        dir_ = fs::temp_directory_path() / ("triform-scn-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The stream is a temporary, so it is flushed and closed at the end of its statement, and the
    // file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(ScenarioFiles, TallyCountsFilesAndParseErrorsFail) {
    // The time scale starts at 1, so the first file holds, the second fails its check and the
    // third does not parse. That gives one check held and one failed, but two failed files, since
    // the parse error counts as a file and not as a check.
    const std::string good = write("a.scn", "expect timescale == 1\n");
    const std::string bad = write("b.scn", "expect timescale == 2\n");
    const std::string broken = write("c.scn", "advance 3 lightyears\n");
    std::ostringstream out;
    EXPECT_EQ(runScenarios({good, bad, broken}, {}, out), 1);
    const std::string s = out.str();
    EXPECT_NE(s.find(broken + ":1: error: expected frames or seconds"), std::string::npos) << s;
    EXPECT_NE(s.find("\nchecks: 1 held, 1 failed\n1 passed, 2 failed\n"), std::string::npos) << s;

    std::ostringstream dirOut;
    fs::remove(bad);
    fs::remove(broken);
    // A folder can be given in place of files. With the other two removed, a.scn is the one
    // scenario left in it, so the status turns to 0.
    EXPECT_EQ(runScenarios({dir_.string()}, {}, dirOut), 0);
    EXPECT_NE(dirOut.str().find("1 passed, 0 failed"), std::string::npos) << dirOut.str();
}

TEST_F(ScenarioFiles, EachFileStartsFromEmptyPreferencesOrAGivenFile) {
    const std::string writes = write("w.scn", "set pref \"score\" = 5\nexpect pref \"score\" == 5\n");
    const std::string reads = write("r.scn", "expect pref \"score\" == 0\n");
    write("given.json", "{\"score\": 9, \"volume\": 0.25}");
    const std::string given = write("g.scn", "prefs given.json\nexpect pref \"score\" == 9\nexpect pref \"volume\" == 0.25\n"
                                             "set pref \"score\" = 1\n");
    std::ostringstream out;
    // The order matters: r.scn expects a score of 0 and is played straight after the file that set
    // 5 and again after the one that set 1, so a value leaking from either would fail it.
    EXPECT_EQ(runScenarios({writes, reads, given, reads}, {}, out), 0) << out.str();
    // The given file is copied, never written.
    std::ifstream in(dir_ / "given.json");
    // The extra parentheses around the first iterator are needed; without them the line would
    // declare a function instead of building a string.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // g.scn set score to 1 in its own run, so a 9 still in the file shows that the write went
    // elsewhere.
    EXPECT_EQ(content, "{\"score\": 9, \"volume\": 0.25}");
}

}  // namespace
}  // namespace tri::scenario
