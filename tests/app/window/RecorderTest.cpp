// The recorder without a window: each fed input event and each run of frame
// times becomes the scenario line that feeds and runs the same; a run driven
// here as the window drives it replays headless to the same state; a file
// that cannot be written completely is reported and never left as if complete.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/scenario/Runner.h"
#include "app/window/Recorder.h"
#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/ui/UiSystem.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

const fs::path kFixtures = fs::path(TRIFORM_SOURCE_DIR) / "tests/fixtures/scenario";

using K = InputSource::Kind;

TEST(Recorder, EachInputEventBecomesTheLineThatFeedsIt) {
    struct Case {
        InputSource::Event event;
        const char* line;
    };
    const Case cases[] = {
        {{K::TouchBegan, 0, false, {100, 200.5f}}, "touch 0 at 100 200.5"},
        {{K::TouchMoved, 3, false, {0.1f, -4}}, "move 3 to 0.10000000149011612 -4"},  // the float exactly
        {{K::TouchEnded, 3, false, {}}, "lift 3"},
        {{K::TouchEndedAt, 1, false, {5, 6}}, "lift 1 at 5 6"},
        {{K::TouchCancelled, 2, false, {}}, "cancel 2"},
        {{K::MouseMove, 0, false, {640, 360}}, "mouse move to 640 360"},
        {{K::MouseButton, 0, true, {}}, "mouse down left"},
        {{K::MouseButton, 1, false, {}}, "mouse up right"},
        {{K::MouseButton, 2, true, {}}, "mouse down middle"},
        {{K::Key, static_cast<int>(Key::Escape), true, {}}, "key down Escape"},
        {{K::Key, static_cast<int>(Key::Z), false, {}}, "key up Z"},
        // What a scenario cannot name is left out, not written wrong.
        {{K::TouchBegan, 64, false, {1, 1}}, ""},
        {{K::MouseButton, 5, true, {}}, ""},
        {{K::Key, static_cast<int>(Key::Count), true, {}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(eventLine(c.event), c.line);
    // Every line written is one the parser reads back.
    for (const Case& c : cases) {
        if (!*c.line) continue;
        const auto parsed = scenario::parse(c.line, "line.scn");
        EXPECT_TRUE(parsed.ok()) << c.line;
    }
}

TEST(Recorder, RunsOfOneFrameTimeBecomeAdvancesAndLoneFramesAFramesLine) {
    struct Case {
        std::vector<double> times;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {{0.016667, 0.016667, 0.016667}, {"frametime 0.016667", "advance 3 frames"}},
        {{0.016, 0.017, 0.018}, {"frames 0.016 0.017 0.018"}},
        {{0.02, 0.016, 0.016, 0.03}, {"frames 0.02", "frametime 0.016", "advance 2 frames", "frames 0.03"}},
        {std::vector<double>(20, 0.5), {"frametime 0.5", "advance 20 frames"}},
    };
    for (const Case& c : cases) {
        FrameTimeLines lines;
        for (double t : c.times) lines.add(t);
        EXPECT_EQ(lines.take(), c.lines);
        EXPECT_TRUE(lines.empty());
    }
    // A later run of the frame time already set needs no `frametime` line, and
    // a long list of lone frames is cut into lines of kFramesPerLine.
    FrameTimeLines lines;
    lines.add(0.5);
    lines.add(0.5);
    lines.take();
    lines.add(0.5);
    EXPECT_EQ(lines.take(), std::vector<std::string>{"advance 1 frame"});
    for (int i = 0; i < 20; ++i) lines.add((i + 1) / 1000.0);
    const auto cut = lines.take();
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], "frames 0.017 0.018 0.019 0.02");
}

TEST(Recorder, FrameTimesAreWholeMicrosecondsWithinWhatAScenarioTakes) {
    EXPECT_DOUBLE_EQ(recordedFrameTime(0.0166666666), 0.016667);
    EXPECT_EQ(recordedFrameTime(0), kMinRecordedFrame);
    EXPECT_EQ(recordedFrameTime(-1), kMinRecordedFrame);
    EXPECT_EQ(recordedFrameTime(std::nan("")), kMinRecordedFrame);
    EXPECT_EQ(recordedFrameTime(3600), kMaxRecordedFrame);
    EXPECT_EQ(numberText(recordedFrameTime(0.0123456789)), "0.012346");
}

class RecordedRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "triform-record-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Globals::instance().resetAll();
        Audio::reset();
    }
    void TearDown() override {
        Globals::instance().resetAll();
        Audio::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string read(const fs::path& f) {
        std::ifstream in(f);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Plays a scenario file as `triform run` does; the report in `out`.
    static scenario::FileResult replay(const fs::path& file, std::string& out) {
        const auto parsed = scenario::parseFile(file.string());
        EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.errors[0].message);
        std::ostringstream report;
        const auto r = scenario::runScenario(parsed.scenario, {}, report);
        out = report.str();
        return r;
    }
    fs::path dir_;
};

// The countdown fixture played with uneven frame times, a click on its pause
// button and an edit made by hand: the replay holds every closing expectation,
// and the countdown's own seconds (not among them) come out the same to the
// last bit, so the frame times were played exactly.
TEST_F(RecordedRun, ReplaysHeadlessToTheSameState) {
    const fs::path file = dir_ / "run.scn";
    double secondsLeft = 0;
    {
        Engine engine(EngineConfig{dir_ / "prefs", {}, 7, true});
        engine.prefs().setInt("Level", 3);
        engine.prefs().setFloat("volume", 2.0f);
        Recorder rec;
        std::string error;
        ASSERT_TRUE(rec.open(file, error)) << error;
        rec.begin(engine, kFixtures / "build.json", 7);
        ASSERT_TRUE(engine.loadBuildList(kFixtures / "build.json"));
        ASSERT_TRUE(engine.loadSceneNow(2));
        rec.sceneLoaded(2);
        Input::of(engine).setPlatform(PlatformKind::Desktop);
        Input::of(engine).source().setScreenSize(1280, 720);
        std::mt19937 uneven(3);
        std::uniform_real_distribution<double> frameTime(0.001, 0.05);
        auto frame = [&] { engine.runFrame(rec.frame(engine, frameTime(uneven))); };
        for (int i = 0; i < 30; ++i) frame();
        const auto pause = UiSystem::of(engine).centrePixels("Canvas/PauseButton");
        ASSERT_TRUE(pause.has_value());
        Input::of(engine).source().mouseMoved(*pause);
        Input::of(engine).source().mouseButton(0, true);
        frame();
        Input::of(engine).source().mouseButton(0, false);
        frame();
        rec.note("set pref \"volume\" = 0.25");
        engine.prefs().setFloat("volume", 0.25f);
        for (int i = 0; i < 10; ++i) frame();
        Component& clock = *engine.findPath("Clock")->components()[0];
        secondsLeft = clock.type().field("seconds")->get(clock, engine.sceneContext()).get<double>();
        ASSERT_GT(secondsLeft, 0.5) << "the countdown ran out before the pause";
        ASSERT_TRUE(rec.finish(engine, error)) << error;
        EXPECT_EQ(engine.timeScale(), 0) << "the click did not reach the pause button";
    }
    Globals::instance().resetAll();
    Audio::reset();
    const std::string text = read(file);
    for (const char* line : {"seed 7", "screen 1280 720", "platform desktop", "set pref \"Level\" = 3",
                             "set pref \"volume\" = 2.0", "load scene 2", "mouse down left", "expect timescale == 0",
                             "expect sound paused", "expect pref \"volume\" == 0.25", "expect global BasicAI2.counter == 0",
                             "expect scene name == \"Countdown\""})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " missing from:\n" << text;
    EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << "no temporary file is left";
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();

    std::ofstream(file, std::ios::app) << "expect field \"Clock\" FixtureCountdown.seconds == "
                                       << numberText(secondsLeft) << " within 0\n";
    std::string out;
    const auto r = replay(file, out);
    EXPECT_TRUE(r.passed) << out << "\n" << read(file);
    EXPECT_GE(r.heldChecks, 10);

    // Without the click the closing expectations do not hold: they test the run.
    std::string withoutClick = read(file);
    withoutClick.replace(withoutClick.find("mouse down left"), 15, "# no click");
    std::ofstream(file, std::ios::trunc) << withoutClick;
    EXPECT_FALSE(replay(file, out).passed);
}

// The window's rewarded-video overlay counts down in the frames' real time,
// which a recording holds; what it cannot know is the player's Skip, between
// two frames: an overlay showing after one frame and gone before the next.
TEST_F(RecordedRun, TheOverlayModeAndTheSkipButtonAreRecorded) {
    const fs::path file = dir_ / "ads.scn";
    Engine engine(EngineConfig{});
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(file, error)) << error;
    rec.begin(engine, kFixtures / "build.json", 0);
    services(engine).ads().initialize(true);
    services(engine).localAds().settings().mode = AdMode::Overlay;
    auto frame = [&](double dt) {
        engine.runFrame(rec.frame(engine, dt));
        rec.frameEnded(engine);
    };
    frame(0.01);
    services(engine).ads().showRewardedVideo(2);
    frame(0.01);
    services(engine).localAds().skip();  // the Skip button, drawn after the frame
    frame(0.01);
    services(engine).ads().showRewardedVideo(3);
    for (int i = 0; i < 8; ++i) frame(1);  // watched to the end: no skip
    ASSERT_FALSE(services(engine).localAds().overlay().has_value());
    ASSERT_TRUE(rec.finish(engine, error)) << error;
    const std::string text = read(file);
    EXPECT_NE(text.find("ads overlay\n"), std::string::npos) << text;
    const size_t skip = text.find("skip ad\n");
    ASSERT_NE(skip, std::string::npos) << text;
    EXPECT_EQ(text.find("skip ad\n", skip + 1), std::string::npos) << "a video watched to the end was taken as skipped:\n" << text;
    EXPECT_TRUE(scenario::parse(text, "ads.scn").ok());
}

TEST_F(RecordedRun, AFileThatCannotBeWrittenIsReportedAndNotLeftAsIfComplete) {
    Recorder none;
    std::string error;
    EXPECT_FALSE(none.open(dir_ / "no-such-folder" / "run.scn", error));
    EXPECT_NE(error.find("cannot record to"), std::string::npos) << error;

    // The folder goes away while the window plays: the rename fails.
    const fs::path sub = dir_ / "sub";
    fs::create_directories(sub);
    Engine engine(EngineConfig{});
    Recorder rec;
    ASSERT_TRUE(rec.open(sub / "run.scn", error)) << error;
    rec.begin(engine, kFixtures / "build.json", 0);
    engine.runFrame(rec.frame(engine, 0.02));
    fs::remove_all(sub);
    EXPECT_FALSE(rec.finish(engine, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(sub / "run.scn"));

    // The disk takes only the first bytes (a file size limit stands in for a
    // full disk): the failure is reported and nothing is left, not a cut file.
    Recorder cut;
    ASSERT_TRUE(cut.open(dir_ / "cut.scn", error)) << error;
    cut.begin(engine, kFixtures / "build.json", 0);
    for (int i = 0; i < 100; ++i) engine.runFrame(cut.frame(engine, 0.001 * (i % 7 + 1)));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool finished = cut.finish(engine, error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("cut.scn"), std::string::npos) << "left behind: " << e.path();

}

}  // namespace
}  // namespace tri::app
