// The preference store: defaults, persistence, coalescing, corrupt files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"
#include "platform/prefs/Preferences.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {
fs::path freshDir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("triform-prefs-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    return d;
}
}  // namespace

TEST(Preferences, FreshStoreReadsZeroOrTheCallersDefault) {
    Preferences p(freshDir("fresh"));
    EXPECT_EQ(p.getInt("Level"), 0);
    EXPECT_EQ(p.getInt("Level", 7), 7);
    EXPECT_EQ(p.getFloat("score"), 0.0f);
    EXPECT_FALSE(p.hasKey("Level"));
}

TEST(Preferences, ValuesSurviveARestartAndDeleteRemovesThem) {
    const fs::path dir = freshDir("restart");
    {
        Preferences p(dir);
        p.setInt("Level", 5);
        p.setFloat("score", 12.5f);
        p.setInt("gone", 1);
        p.deleteKey("gone");
    }  // flushed on destruction, as at exit
    Preferences q(dir);
    EXPECT_EQ(q.getInt("Level"), 5);
    EXPECT_FLOAT_EQ(q.getFloat("score"), 12.5f);
    EXPECT_FALSE(q.hasKey("gone"));
    EXPECT_EQ(q.getInt("score", -1), -1);  // a float key does not read as an int
}

TEST(Preferences, WritesAreCoalesced) {
    Preferences p(freshDir("coalesce"));
    for (int i = 0; i < 100; ++i) p.setInt("Level", i);
    p.flush();
    EXPECT_EQ(p.writeCount(), 1);
    p.setInt("Level", 99);  // the value it already holds
    p.flush();
    EXPECT_EQ(p.writeCount(), 1);
    for (auto& f : fs::directory_iterator(p.directory()))
        EXPECT_EQ(f.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left: " << f.path();
}

// Frames come far faster than files are written: what is handed over while the
// writer is busy waits as one copy, the newest, and nothing older is lost.
TEST(Preferences, FramesFasterThanTheDiskBecomeFewWritesOfTheNewestValues) {
    constexpr int kFrames = 2000;
    const fs::path dir = freshDir("frames");
    Preferences p(dir);
    for (int frame = 1; frame <= kFrames; ++frame) {
        p.setInt("frame", frame);
        if (frame == 7) p.setInt("seventh", 7);  // set once, early, in a write that is likely coalesced away
        p.endFrame();
    }
    EXPECT_EQ(p.getInt("frame"), kFrames);  // reads never wait for the disk
    p.flush();
    EXPECT_FALSE(p.hasUnwrittenChanges());
    EXPECT_GE(p.writeCount(), 1);
    EXPECT_LT(p.writeCount(), kFrames / 2) << "one write per frame: nothing was coalesced";
    LogCapture cap;  // the second store says it shares the directory
    Preferences q(dir);
    EXPECT_EQ(q.getInt("frame"), kFrames);
    EXPECT_EQ(q.getInt("seventh"), 7);
}

// What a frame handed over is on disk once the store is gone, although the
// game never waited for it, as when it quits right after a change.
TEST(Preferences, ValuesHandedOverAndTheStoreDestroyedAreOnDisk) {
    const fs::path dir = freshDir("handed");
    for (int round = 1; round <= 20; ++round) {
        {
            Preferences p(dir);
            p.setInt("round", round);
            p.setFloat("score", static_cast<float>(round) * 0.25f);
            p.endFrame();
            p.setInt("after", round);  // set after the frame's end: the destructor hands it over
        }
        Preferences q(dir);
        ASSERT_EQ(q.getInt("round"), round);
        ASSERT_EQ(q.getFloat("score"), static_cast<float>(round) * 0.25f);
        ASSERT_EQ(q.getInt("after"), round);
    }
}

// The writer's thread is made with the store, not by the frame of the first
// change (a level completed): that frame only hands a copy over. A store kept
// in memory makes none.
TEST(Preferences, TheWriterThreadIsMadeWithTheStoreNotAtTheFirstChange) {
    const auto threads = [] {
        size_t n = 0;
        for ([[maybe_unused]] auto& t : fs::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    const size_t before = threads();
    {
        Preferences memory{fs::path()};
        EXPECT_EQ(threads(), before);
    }
    Preferences p(freshDir("thread"));
    const size_t made = threads();
    EXPECT_EQ(made, before + 1);
    p.setInt("Level", 2);
    p.endFrame();
    EXPECT_EQ(threads(), made);
    p.flush();
    EXPECT_EQ(p.writeCount(), 1);
}

TEST(Preferences, CorruptFileIsSetAsideReportedAndDefaultsUsed) {
    const fs::path dir = freshDir("corrupt");
    fs::create_directories(dir);
    { std::ofstream(dir / "prefs.json") << "{\"Level\": 3,"; }
    LogCapture cap;
    Preferences p(dir);
    EXPECT_EQ(p.getInt("Level"), 0);
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("corrupt"), std::string::npos);
    int aside = 0;
    for (auto& f : fs::directory_iterator(dir)) aside += f.path().filename().string().find("prefs.json.corrupt-") == 0;
    EXPECT_EQ(aside, 1);  // the bad file is kept, not overwritten
    p.setInt("Level", 2);
    p.flush();
    Preferences q(dir);
    EXPECT_EQ(q.getInt("Level"), 2);
}

TEST(Preferences, ValuesAFloatCannotHoldMakeTheFileCorrupt) {
    const fs::path dir = freshDir("range");
    fs::create_directories(dir);
    { std::ofstream(dir / "prefs.json") << R"({"Level": 3, "score": 1e300})"; }
    LogCapture cap;
    Preferences p(dir);
    EXPECT_EQ(p.getInt("Level"), 0);
    EXPECT_EQ(p.getFloat("score"), 0.0f);
    EXPECT_EQ(cap.diagnostics().size(), 1u);
}

TEST(Preferences, IntegersPastIntAndNumbersPastDoubleMakeTheFileCorrupt) {
    const fs::path cases = fs::path(TRIFORM_SOURCE_DIR) / "tests" / "fuzz" / "prefs";
    for (const fs::path& file : {cases / "int-past-64-bits.json", cases / "number-beyond-double.json"}) {
        const fs::path dir = freshDir("numbers");
        fs::create_directories(dir);
        fs::copy_file(file, dir / "prefs.json");
        LogCapture cap;
        Preferences p(dir);
        EXPECT_FALSE(p.hasKey("Level")) << file;  // 2^64 - 1 once read as -1
        ASSERT_EQ(cap.diagnostics().size(), 1u);
        EXPECT_NE(cap.diagnostics()[0].find("is corrupt"), std::string::npos) << cap.diagnostics()[0];
    }
}

TEST(Preferences, CorruptFilesSetAsideInOneSecondKeepEveryCopy) {
    const fs::path dir = freshDir("aside");
    fs::create_directories(dir);
    for (const char* text : {"{first", "{second", "{third"}) {
        std::ofstream(dir / "prefs.json") << text;
        LogCapture cap;
        Preferences p(dir);
    }
    std::set<std::string> kept;
    for (auto& f : fs::directory_iterator(dir))
        if (f.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
            std::ifstream in(f.path());
            kept.insert(std::string(std::istreambuf_iterator<char>(in), {}));
        }
    EXPECT_EQ(kept, (std::set<std::string>{"{first", "{second", "{third"}));
}

TEST(Preferences, WhatIsNotASmallRegularFileIsSetAsideAtOnce) {
    const fs::path dir = freshDir("notafile");
    fs::create_directories(dir);
    struct Case {
        const char* reason;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"larger than", [](const fs::path& f) { std::ofstream(f) << "{\"a\": \"" << std::string(fileLimits::kPreferences, 'x') << "\"}"; }},
        {"not a regular file", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"not a regular file", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        c.make(dir / "prefs.json");
        LogCapture cap;
        Preferences p(dir);
        ASSERT_EQ(cap.diagnostics().size(), 1u);
        EXPECT_NE(cap.diagnostics()[0].find(c.reason), std::string::npos) << cap.diagnostics()[0];
        EXPECT_NE(cap.diagnostics()[0].find("kept as"), std::string::npos) << cap.diagnostics()[0];
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "prefs.json")));
    }
}

TEST(Preferences, KeysThatAreNotTextAndFloatsThatAreNotNumbersAreRefused) {
    const fs::path dir = freshDir("keys");
    {
        LogCapture cap;
        Preferences p(dir);
        p.setInt("Level", 3);
        p.setInt("bad\xff", 1);         // not UTF-8
        p.setInt("\xc0\xaf", 1);        // an overlong '/'
        p.setInt("\xed\xa0\x80", 1);    // a lone surrogate
        p.setFloat("score", NAN);       // the file cannot hold it
        p.setFloat("speed", INFINITY);
        p.setInt("caf\xc3\xa9", 2);     // UTF-8 proper
        EXPECT_EQ(cap.diagnostics().size(), 5u);
        EXPECT_FALSE(p.hasKey("bad\xff"));
        EXPECT_FALSE(p.hasKey("score"));
    }  // the destructor writes, and does not throw
    Preferences q(dir);
    EXPECT_EQ(q.getInt("Level"), 3);
    EXPECT_EQ(q.getInt("caf\xc3\xa9"), 2);
}

TEST(Preferences, TheDataDirectoryFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;  // "" : none, with a reason
    } cases[] = {
        {"/data", "/home/u", "/data/triform"},
        {"relative/dir", "/home/u", "/home/u/.local/share/triform"},  // a relative one is ignored
        {"", "/home/u", "/home/u/.local/share/triform"},
        {nullptr, "/home/u", "/home/u/.local/share/triform"},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
        {"relative", "also/relative", ""},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(Preferences::dataDirectory(c.xdg, c.home, problem), fs::path(c.expected)) << (c.xdg ? c.xdg : "-");
        EXPECT_EQ(problem.empty(), *c.expected != 0) << problem;
    }
}

TEST(Preferences, AWriteProblemIsReportedOnceWithItsReasonAndAgainWhenWritingWorks) {
    const fs::path parent = freshDir("blocked");
    fs::create_directories(parent);
    const fs::path dir = parent / "data";
    std::ofstream(dir) << "a file where the directory should be";
    LogCapture cap;
    Preferences p(dir);
    for (int frame = 0; frame < 10; ++frame) {
        p.setInt("Level", frame);
        p.endFrame();
    }
    p.flush();  // the writer's failures are reported by the game thread, here at the latest
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("cannot write preferences"), std::string::npos);
    EXPECT_NE(cap.diagnostics()[0].find("directory"), std::string::npos) << cap.diagnostics()[0];
    EXPECT_EQ(p.getInt("Level"), 9);  // the game goes on with its values in memory
    EXPECT_TRUE(p.hasUnwrittenChanges());
    for (int frame = 0; frame < 10; ++frame) p.endFrame();  // retried each frame, not reported again
    p.flush();
    EXPECT_EQ(cap.diagnostics().size(), 1u);
    fs::remove(dir);
    p.endFrame();  // a failed write is tried again without a new change
    p.flush();
    ASSERT_EQ(cap.diagnostics().size(), 2u);
    EXPECT_NE(cap.diagnostics()[1].find("again"), std::string::npos);
    EXPECT_FALSE(p.hasUnwrittenChanges());
    EXPECT_EQ(Preferences(dir).getInt("Level"), 9);
}

TEST(Preferences, ASecondStoreOnOneDirectorySaysSoAndWritesOnlyOnceTheFirstIsGone) {
    const fs::path dir = freshDir("shared");
    auto first = std::make_unique<Preferences>(dir);
    first->setInt("Level", 1);
    first->flush();
    LogCapture cap;
    Preferences second(dir);
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("another running game"), std::string::npos);
    EXPECT_EQ(second.getInt("Level"), 1);
    second.setInt("Level", 2);
    for (int frame = 0; frame < 5; ++frame) second.endFrame();
    second.flush();
    EXPECT_EQ(second.writeCount(), 0);
    EXPECT_EQ(cap.diagnostics().size(), 1u);  // said once
    first.reset();
    second.flush();
    EXPECT_EQ(second.writeCount(), 1);
    EXPECT_EQ(Preferences(dir).getInt("Level"), 2);
}

TEST(Preferences, WhatTheReaderTakesItWritesBackAsTheSameText) {
    const fs::path cases = fs::path(TRIFORM_SOURCE_DIR) / "tests" / "fuzz" / "prefs";
    PrefMap values;
    std::string problem;
    std::ifstream in(cases / "values.json");
    ASSERT_TRUE(parsePrefsText(std::string(std::istreambuf_iterator<char>(in), {}), values, problem)) << problem;
    EXPECT_EQ(values.size(), 5u);
    const std::string text = formatPrefsText(values);
    PrefMap again;
    ASSERT_TRUE(parsePrefsText(text, again, problem)) << problem;
    EXPECT_EQ(again, values);
    EXPECT_EQ(formatPrefsText(again), text);
    EXPECT_TRUE(again.at("score").isFloat);
    EXPECT_FALSE(again.at("neg").isFloat);
}

TEST(Preferences, AKeyGivenTwiceIsReportedAndTheLastIsUsed) {
    const fs::path dir = freshDir("twice");
    fs::create_directories(dir);
    fs::copy_file(fs::path(TRIFORM_SOURCE_DIR) / "tests" / "fuzz" / "prefs" / "duplicate-keys.json", dir / "prefs.json");
    LogCapture cap;
    Preferences p(dir);
    EXPECT_EQ(p.getInt("Level"), 4);
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("key 'Level' appears twice"), std::string::npos) << cap.diagnostics()[0];
}
