// The scenario parser: what each command line becomes, and the errors that
// name the line and what is wrong.
#include <gtest/gtest.h>

#include "app/scenario/Scenario.h"

namespace tri::scenario {
namespace {

// One bad scenario line and a fragment its error must hold. The fragment is searched for inside
// the message, so the wording around it can change without breaking a case.
struct BadLine {
    const char* line;
    const char* message;  // part of the error
};

// Each line is parsed in a text of its own behind two good lines, so exactly one error is expected
// and its line number is known in advance. A new case needs just a row in the table, and its line
// must hold a single fault.
TEST(ScenarioParser, ErrorsNameTheLineAndTheFault) {
    // Several rows sit at an edge of an integer type: 2147483648 is one past the largest signed
    // 32-bit value, and 4294967296 would wrap to 0 in 32 bits, turning a bad build index into a
    // valid one. The byte in the UTF-8 message counts from 1: `expect text "` takes 13 bytes and
    // `Canvas/` 7 more, so the first bad byte is number 21.
    const BadLine cases[] = {
        {"frobnicate 3", "unknown command 'frobnicate'"},
        {"expect text \"Canvas/T\" == 3", "compares with a text in quotes"},
        {"expect active \"A\" == 1", "true or false"},
        {"expect text \"A\" == \"open", "not closed"},
        {"advance 1.5 frames", "whole number"},
        {"advance 2 minutes", "frames or seconds"},
        {"advance -1 seconds", "negative"},
        {"advance until limit 3 seconds", "expected a check after 'until'"},
        {"key down Q1", "no key named 'Q1'"},
        {"load scene \"Menu\" extra", "unexpected 'extra'"},
        {"set field \"A\" hits = 1", "Type.name"},
        {"set pref \"Level\" = \"three\"", "expected a number"},
        {"expect position \"A\" == 1 2", "three numbers"},
        {"expect colour \"A\" == 1 1 1", "four numbers"},
        {"expect scene name < \"B\"", "compare numbers only"},
        {"expect not text \"A\" == \"b\"", "'not' is for checks without a comparison"},
        {"expect text \"A\"", "expected a comparison"},
        {"expect fill \"A\" == 0.5 within -1", "cannot be negative"},
        {"expect global counter == 1", "Type.name"},
        {"expect frobs \"A\" == 1", "unknown check 'frobs'"},
        {"touch 99 at 1 2", "0 to 63"},
        {"screen 0 100", "at least 1 x 1"},
        {"set field \"A\" T.f = [1, 2", "not valid JSON"},
        // Numbers beyond what their command can take, refused in their own type.
        {"seed 99999999999999999999", "99999999999999999999 is too large"},
        {"set pref \"k\" = 99999999999999999999", "99999999999999999999 is too large"},
        {"set pref \"k\" = [1e400]", "not valid JSON"},
        {"advance 99999999999999999999 frames", "at most 1000000 frames in one advance"},
        {"advance 2147483648 frames", "at most 1000000 frames in one advance"},
        {"advance until timescale == 1 limit 1e300 frames", "a whole number from 1 to 1000000"},
        {"advance until timescale == 1 limit 2.5 frames", "a whole number from 1 to 1000000"},
        {"load scene 4294967296", "a build index is from 0 to 2147483647, not 4294967296"},
        {"screen 4294967295 4294967295", "at most 16384 x 16384 pixels, not 4294967295"},
        {"touch 99999999999999999999 at 1 2", "too large"},
        {"expect text \"Canvas/\xff\xfe\" == \"a\"", "not UTF-8 text (byte 21 of the line)"},
        {"expect text \"\xc0\xaf\" == \"a\"", "not UTF-8"},  // an over-long '/'
        // The newer commands and checks.
        {"set position \"A\" = 1 2", "three numbers x y z"},
        {"set velocity \"A\" = [1, \"b\", 3]", "three numbers x y z"},
        {"set rotation \"A\" = true", "three numbers x y z"},
        {"play \"A\" \"walk\"", "expected 'clip'"},
        {"play clip \"A\"", "expected a clip name"},
        {"expect running \"A\" Sc == 1", "expected a sequence name"},
        {"expect invoking \"A\" Sc \"M\" == 1", "true or false"},
        {"expect running \"A\" Sc \"S\" == true", "compares with a number"},
        {"expect stops \"A\" == 1", "expected a script type"},
        // What a recorded run adds.
        {"frames", "expected the real time of each frame"},
        {"frames 0.016 0", "more than 0 and at most 10 seconds"},
        {"frames 0.016 11", "more than 0 and at most 10 seconds"},
        {"frames 0.016 fast", "(a number)"},
        {"lift 0 at 3", "y in pixels"},
        {"cancel", "a finger number"},
        {"set sound paused = 1", "true or false"},
        {"set sound = true", "expected 'paused'"},
        {"skip video", "expected 'ad' after 'skip'"},
        {"ads shown", "overlay"},
    };
    for (const auto& c : cases) {
        // The comment line counts towards the numbering though it yields no command, which puts
        // the line under test at 3.
        const std::string text = "load file a.json\n# comment\n" + std::string(c.line) + "\n";
        const ParseResult r = parse(text, "x.scn");
        // An ASSERT leaves the whole test at the first miss, so later rows go unchecked until it
        // is mended. It has to come before errors[0], which would be read out of range on an empty
        // list.
        ASSERT_EQ(r.errors.size(), 1u) << c.line;
        EXPECT_EQ(r.errors[0].file, "x.scn");
        EXPECT_EQ(r.errors[0].line, 3) << c.line;
        EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << c.line << " -> " << r.errors[0].message;
    }
}

// The lines a recorded window run is made of.
TEST(ScenarioParser, RecordedRunLinesCarryTheirArguments) {
    // The last frame time, 10, is the upper limit itself and is accepted, where the error table
    // has 11 refused. The lift's y of -3 shows that a pixel position may be negative.
    const ParseResult r = parse("frames 0.016667 0.017002 0.000001 10\nlift 2 at 640.5 -3\ncancel 4\nset sound paused = true\n", "r.scn");
    // The streamed message is evaluated just when the check fails, so errors[0] is not read after
    // a good parse.
    ASSERT_TRUE(r.ok()) << r.errors[0].message;
    // A reference into r, which must stay alive while the commands are read.
    const auto& cs = r.scenario.commands;
    ASSERT_EQ(cs.size(), 4u);
    EXPECT_EQ(cs[0].kind, CommandKind::Frames);
    // Read exactly as written: a replay runs the very frame times recorded.
    EXPECT_EQ(cs[0].times, (std::vector<double>{16667 / 1e6, 17002 / 1e6, 1 / 1e6, 10}));
    EXPECT_EQ(cs[1].kind, CommandKind::LiftAt);
    EXPECT_EQ(cs[1].finger, 2);
    EXPECT_DOUBLE_EQ(cs[1].x, 640.5);
    EXPECT_DOUBLE_EQ(cs[1].y, -3);
    EXPECT_EQ(cs[2].kind, CommandKind::Cancel);
    EXPECT_EQ(cs[2].finger, 4);
    EXPECT_EQ(cs[3].kind, CommandKind::SetSoundPaused);
    EXPECT_EQ(cs[3].value, true);
}

TEST(ScenarioParser, ReportsEveryBadLineAndPrefsOnlyFirst) {
    const ParseResult r = parse("prefs p.json\nbogus\nadvance 3 frames\nprefs q.json\nexpect\n", "y.scn");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].line, 2);
    EXPECT_EQ(r.errors[1].line, 4);
    EXPECT_NE(r.errors[1].message.find("before every other command"), std::string::npos);
    EXPECT_EQ(r.errors[2].line, 5);
}

TEST(ScenarioParser, CommandsCarryTheirArguments) {
    const std::string text =
        "  # set-up\n"
        "\n"
        "advance until text \"Canvas/T\" == \"go\" limit 30 frames   # wait for it\n"
        "expect fill \"Canvas/Bar\" <= 0.5 within 0.01\n"
        "expect not active \"Canvas/Pause Panel\"\n"
        "set field \"Ctl\" Genral.rewardfzool = 3\n"
        "set pref \"volume\" = 0.5\n"
        "call \"Menu\" MainmenuScript.StartGame 7\n"
        "drag \"Canvas/Knob\" by 0.1 -0.05 finger 2\n"
        "expect position \"Hero\" == 1 2.5 -3 within 0.1\n"
        "key down back\n"
        "load scene 3\n"
        "load scene \"Menu\"\n"
        "expect text \"A\" == \"say \\\"hi\\\" # not a comment\"\n";
    const ParseResult r = parse(text, "z.scn");
    ASSERT_TRUE(r.ok()) << r.errors[0].message;
    const auto& cs = r.scenario.commands;
    ASSERT_EQ(cs.size(), 12u);

    EXPECT_EQ(cs[0].kind, CommandKind::AdvanceUntil);
    EXPECT_EQ(cs[0].line, 3);
    EXPECT_TRUE(cs[0].limitInFrames);
    EXPECT_EQ(cs[0].limit, 30);
    // The check keeps its own source text, cut after `until` and before `limit`, with the trailing
    // comment gone too.
    EXPECT_EQ(cs[0].check.text, "text \"Canvas/T\" == \"go\"");
    EXPECT_EQ(cs[0].check.expected, "go");

    EXPECT_EQ(cs[1].check.probe.kind, ProbeKind::Fill);
    EXPECT_EQ(cs[1].check.op, CompareOp::Le);
    // The tolerance is dereferenced, so it must be present; the `within 0.01` on that line
    // supplies it.
    EXPECT_DOUBLE_EQ(*cs[1].check.tolerance, 0.01);

    EXPECT_EQ(cs[2].check.probe.path, "Canvas/Pause Panel");
    // A `not` check is held as an expected value of false.
    EXPECT_EQ(cs[2].check.expected, false);

    EXPECT_EQ(cs[3].kind, CommandKind::SetField);
    // The dotted name is split in two: the script type goes to component, the member to name.
    EXPECT_EQ(cs[3].component, "Genral");
    EXPECT_EQ(cs[3].name, "rewardfzool");
    // The JSON number type follows the way the value is written: 3 stays an integer, while the 0.5
    // of the next command is a float.
    EXPECT_TRUE(cs[3].value.is_number_integer());

    EXPECT_TRUE(cs[4].value.is_number_float());  // a float preference, not an int

    EXPECT_EQ(cs[5].kind, CommandKind::Call);
    EXPECT_EQ(cs[5].name, "StartGame");
    EXPECT_EQ(cs[5].value, 7);

    EXPECT_EQ(cs[6].kind, CommandKind::Drag);
    EXPECT_DOUBLE_EQ(cs[6].y, -0.05);
    EXPECT_EQ(cs[6].finger, 2);

    // JSON numbers compare by value across integer and float, so this holds however the parser
    // stored the 1.
    EXPECT_EQ(cs[7].check.expected, json::array({1, 2.5, -3}));
    EXPECT_EQ(cs[8].kind, CommandKind::KeyDown);
    EXPECT_EQ(cs[9].kind, CommandKind::LoadIndex);
    // A bare number selects loading by build index, kept in count; a quoted name selects LoadName
    // instead.
    EXPECT_EQ(cs[9].count, 3);
    EXPECT_EQ(cs[10].kind, CommandKind::LoadName);
    // Escaped quotes are unescaped, and a # inside quotes does not start a comment.
    EXPECT_EQ(cs[11].check.expected, "say \"hi\" # not a comment");
}

TEST(ScenarioParser, SchedulerChecksMotionAndClips) {
    // The limits here use the singular `second` and `frame`, which are accepted like the plurals.
    const ParseResult r = parse(
        "expect running \"Hero\" Spawner \"Wave\" >= 2\n"
        "expect not invoking \"Hero\" ShooterScript \"Shoott\"\n"
        "expect stops \"Hero\" Spawner == 0\n"
        "set rotation \"Hero\" = 0 90 -45.5\n"
        "set velocity \"Hero\" = [0, 0, 2]\n"
        "play clip \"Hero/Model\" \"walk\"\n"
        "advance until stops > 0 limit 1 second\n"
        "advance until timescale == 0 limit 1 frame\n"
        "seed -3\n",
        "n.scn");
    ASSERT_TRUE(r.ok()) << r.errors[0].message;
    const auto& cs = r.scenario.commands;
    ASSERT_EQ(cs.size(), 9u);
    EXPECT_EQ(cs[0].check.probe.kind, ProbeKind::Running);
    EXPECT_EQ(cs[0].check.probe.component, "Spawner");
    EXPECT_EQ(cs[0].check.probe.name, "Wave");
    EXPECT_EQ(cs[0].check.expected, 2);
    EXPECT_EQ(cs[1].check.probe.kind, ProbeKind::Invoking);
    EXPECT_EQ(cs[1].check.expected, false);
    EXPECT_EQ(cs[2].check.probe.path, "Hero");
    EXPECT_EQ(cs[2].check.probe.component, "Spawner");
    EXPECT_EQ(cs[3].kind, CommandKind::SetRotation);
    // Three bare numbers become a JSON array; the velocity line gives its three in brackets, and
    // both spellings parse.
    EXPECT_EQ(cs[3].value, json::array({0, 90, -45.5}));
    EXPECT_EQ(cs[4].kind, CommandKind::SetVelocity);
    EXPECT_EQ(cs[5].kind, CommandKind::PlayClip);
    EXPECT_EQ(cs[5].name, "walk");
    EXPECT_FALSE(cs[6].limitInFrames);
    // With no object or script type given, `stops` leaves component empty, unlike the check on
    // Hero's Spawner above.
    EXPECT_TRUE(cs[6].check.probe.component.empty());
    EXPECT_TRUE(cs[7].limitInFrames);
    // The seed shares count with the build index, so the field must be signed. A scenario accepts
    // a negative seed, though the demo command refuses `--seed -3`.
    EXPECT_EQ(cs[8].count, -3);
}

}  // namespace
}  // namespace tri::scenario
