// A window run recorded under a virtual X server and replayed headless: the
// window is driven by scripted device events (`--events`), so the recorded
// input is what came through SDL; `triform run` then plays the recording
// with every closing expectation holding. And F2 shows the inspector over the
// game. Skipped where there is no xvfb-run or the program was built without
// the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>  // the implementation is in WindowPlayerTest.cpp

#include "tests/app/window/WindowProcess.h"

namespace fs = std::filesystem;

namespace {

using tri::test::window::onPath;
using tri::test::window::run;
using tri::test::window::sourceDir;
using tri::test::window::windowEnvironment;

// The test build of the program (it has the fixture scripts the countdown
// scene is made of).
fs::path program() { return tri::test::window::builtProgram("triform_test"); }

std::string read(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordReplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("xvfb-run") || !onPath("timeout")) GTEST_SKIP() << "xvfb-run is not installed";
        if (!fs::exists(program())) GTEST_SKIP() << "no triform_test program at " << program();
        std::string tmpl = (fs::temp_directory_path() / "triform-record-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        const fs::path help = dir_ / "help.txt";
        run({program().string(), "--help"}, help);
        if (read(help).find("\n  window") == std::string::npos) GTEST_SKIP() << "triform was built without the window";
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // `triform_test window` on the countdown fixture on a virtual screen, with
    // these scripted events (or another scene of the fixtures); its exit status.
    int window(const std::string& events, const std::vector<std::string>& extra, const std::string& scene = "Countdown") {
        std::ofstream(dir_ / "events.txt") << events;
        const std::string display = std::to_string(100 + (getpid() + 400) % 800);
        std::vector<std::string> args = {"timeout", "120", "xvfb-run", "-a", "-n", display, "-s", "-screen 0 1280x720x24",
                                         program().string(), "window", "--build",
                                         (sourceDir() / "tests/fixtures/scenario/build.json").string(), "--scene", scene,
                                         "--prefs", (dir_ / "prefs").string(), "--events", (dir_ / "events.txt").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args, dir_ / "window.txt");
    }
    // `triform_test run FILE` from the source tree; its exit status, the report in `out`.
    int replay(const fs::path& file, std::string& out) {
        const fs::path report = dir_ / "replay.txt";
        const int rc = run({"sh", "-c", "cd \"$0\" && exec \"$1\" run \"$2\"", sourceDir().string(), program().string(),
                            file.string()},
                           report);
        out = read(report);
        return rc;
    }
    fs::path dir_;
};

// A click on the countdown's pause button (top right of a 1280 x 720 window),
// a key, and frames of whatever length the machine gives. The window's left
// button is a finger, so the click is recorded as a touch and its lift.
constexpr const char* kPauseClick =
    "10 mouse move 1152 72\n"
    "11 mouse down left\n"
    "12 mouse up left\n"
    "14 key down Space\n"
    "15 key up Space\n";

TEST_F(RecordReplay, ARecordedRunReplaysHeadlessWithEveryExpectationHolding) {
    const fs::path scn = dir_ / "run.scn";
    ASSERT_EQ(window(kPauseClick, {"--frames", "40", "--record", scn.string()}), 0) << read(dir_ / "window.txt");
    const std::string text = read(scn);
    for (const char* line : {"load scene 2\n", "platform desktop\n", "screen 1280 720\n", "touch 0 at 1152 648\n",
                             "key down Space\n", "expect timescale == 0\n", "expect sound paused\n",
                             "expect scene name == \"Countdown\"\n", "expect global BasicAI2.counter == 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "missing from:\n" << text;
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();

    std::string out;
    EXPECT_EQ(replay(scn, out), 0) << out << "\n" << text;
    EXPECT_NE(out.find("checks: 8 held, 0 failed"), std::string::npos) << out;

    // The same file without the click: the closing expectations see it missing.
    std::string noClick = text;
    for (const std::string line : {"touch 0 at 1152 648\n", "lift 0 at 1152 648\n"}) {
        const auto at = noClick.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        noClick.erase(at, line.size());
    }
    std::ofstream(scn, std::ios::trunc) << noClick;
    EXPECT_EQ(replay(scn, out), 1) << out;
}

TEST_F(RecordReplay, ARecordingThatCannotBeWrittenFailsTheRunAndLeavesNoFile) {
    EXPECT_EQ(window("", {"--frames", "2", "--record", (dir_ / "no-such-folder" / "run.scn").string()}), 1);
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
    // A first scene that does not load: nothing is left behind.
    const fs::path scn = dir_ / "run.scn";
    EXPECT_EQ(window("", {"--frames", "2", "--record", scn.string()}, "NoSuchScene"), 1);
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("run.scn"), std::string::npos) << "left behind: " << e.path();
    // A bad event script is refused before the window opens.
    EXPECT_EQ(window("3 mouse jump\n", {"--frames", "2"}), 1);
}

// Pixels in the inspector's corner that differ between two pictures.
double changedShare(const fs::path& a, const fs::path& b) {
    int wa = 0, ha = 0, wb = 0, hb = 0, c = 0;
    unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &c, 3);
    unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &c, 3);
    double share = -1;
    if (pa && pb && wa == wb && ha == hb && wa >= 450 && ha >= 400) {
        int changed = 0, all = 0;
        for (int y = 40; y < 400; ++y)
            for (int x = 20; x < 440; ++x, ++all) {
                const size_t i = (static_cast<size_t>(y) * wa + x) * 3;
                if (std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) + std::abs(pa[i + 2] - pb[i + 2]) > 30) ++changed;
            }
        share = static_cast<double>(changed) / all;
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return share;
}

TEST_F(RecordReplay, F2ShowsTheInspectorOverTheGame) {
    const fs::path plain = dir_ / "plain.png", inspected = dir_ / "inspected.png";
    ASSERT_EQ(window("", {"--frames", "6", "--screenshot", plain.string()}), 0);
    ASSERT_EQ(window("2 key down F2\n3 key up F2\n", {"--frames", "6", "--screenshot", inspected.string()}), 0);
    EXPECT_GT(changedShare(plain, inspected), 0.2) << "the inspector's window does not cover the top-left corner";
    ASSERT_EQ(window("2 key down F2\n3 key up F2\n4 key down F2\n5 key up F2\n", {"--frames", "6", "--screenshot", inspected.string()}), 0);
    EXPECT_LT(changedShare(plain, inspected), 0.01) << "a second F2 does not hide it";
}

// A click on the inspector's "sound paused" box (its window opens at the
// top-left corner): the game never sees the press, the recording has the edit
// as the scenario line that does it, and the replay ends paused too.
TEST_F(RecordReplay, AnInspectorEditIsRecordedWhereItWasMade) {
    const fs::path scn = dir_ / "edit.scn";
    ASSERT_EQ(window("2 key down F2\n3 key up F2\n5 mouse move 28 99\n6 mouse down left\n7 mouse up left\n",
                     {"--frames", "12", "--record", scn.string()}),
              0)
        << read(dir_ / "window.txt");
    const std::string text = read(scn);
    EXPECT_NE(text.find("set sound paused = true\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("mouse down left\n"), std::string::npos) << "the inspector's press reached the game:\n" << text;
    EXPECT_NE(text.find("expect sound paused\n"), std::string::npos) << text;
    std::string out;
    EXPECT_EQ(replay(scn, out), 0) << out << "\n" << text;
}

}  // namespace
