// The preference store: defaults, persistence, coalescing, corrupt files.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Log.h"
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
    p.endFrame();
    EXPECT_EQ(p.writeCount(), 1);
    p.setInt("Level", 99);  // the value it already holds
    p.endFrame();
    EXPECT_EQ(p.writeCount(), 1);
    EXPECT_FALSE(fs::exists(p.filePath().string() + ".tmp"));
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
