// Scene files and build lists the engine cannot hold: numbers past every
// type, nesting past any stack, files that are not files. Each is refused with
// one line naming the file; nothing crashes, blocks or throws.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"
#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {
const fs::path kCases = fs::path(TRIFORM_SOURCE_DIR) / "tests" / "fuzz" / "scene";

// Makes an empty directory for one test. The process id keeps test processes running at the same
// time apart, and the removal clears what an earlier run with the same id may have left.
fs::path scratchDir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("triform-outside-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// A file that cannot be opened reads as empty text here, not as an error.
std::string readText(const fs::path& f) {
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Objects nested `levels` deep through "children".
std::string nestedScene(int levels) {
    // One level gives {"objects": [{"name": "N", "children": []}]}. Each level nests an object and
    // an array, so it costs two levels of JSON: 257 levels make 516, which parses and meets the
    // scene limit, while 20000 make 40002 and fail in the parser.
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "N", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
}
}  // namespace

TEST(OutsideInput, SceneFilesTheEngineCannotHoldAreRefusedNamingTheFile) {
    const fs::path dir = scratchDir("scenes");
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {readText(kCases / "number-beyond-double.json"), "not valid JSON"},
        {readText(kCases / "layer-past-32-bits.json"), "\"layer\" must be 0..31"},
        {R"({"objects": [{"name": "A", "layer": 32}]})", "\"layer\" must be 0..31"},
        {R"({"objects": [{"name": "A", "layer": -1}]})", "\"layer\" must be 0..31"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "counter": 18446744073709551615}]}]})",
         "field 'counter': integer out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "counter": 2147483648}]}]})",
         "field 'counter': integer out of range"},
        {nestedScene(fileLimits::kSceneNesting + 1), "nested deeper than 256 levels"},
        {nestedScene(20000), "nested deeper than 1000 levels"},  // past the JSON limit: refused while parsing
        {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 1000 levels"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the engine reads it.
        std::ofstream(dir / "bad.json") << c.text;
        Engine e;
        LogCapture cap;
        EXPECT_FALSE(e.loadSceneFile(dir / "bad.json"));
        // Exactly one line is expected, so a loader that reports the same fault at two stages
        // fails here. The text is cut short because some cases are very long.
        ASSERT_EQ(cap.diagnostics().size(), 1u) << c.text.substr(0, 80);
        EXPECT_NE(cap.diagnostics()[0].find(c.expected), std::string::npos) << cap.diagnostics()[0].substr(0, 300);
        EXPECT_NE(cap.diagnostics()[0].find("bad.json"), std::string::npos);
    }
    // The deepest nesting allowed still builds.
    std::ofstream(dir / "deep.json") << nestedScene(fileLimits::kSceneNesting);
    Engine e;
    EXPECT_TRUE(e.loadSceneFile(dir / "deep.json"));
}

TEST(OutsideInput, PathsThatAreNotSmallRegularFilesGiveOneErrorAndNeverBlock) {
    const fs::path dir = scratchDir("paths");
    // Opening a fifo to read normally waits for a writer, and there is none here, so a loader that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    fs::copy_file(kCases / "build-list-to-dev-zero.json", dir / "build.json");
    // An endless device, a fifo and a directory: all three exist, so a check for existence alone
    // would let them through.
    for (const fs::path& p : {fs::path("/dev/zero"), dir / "fifo.json", dir}) {
        Engine e;
        LogCapture cap;
        EXPECT_FALSE(e.loadSceneFile(p));
        EXPECT_FALSE(e.loadBuildList(p));
        // Two loads were tried, one as a scene and one as a build list, and each must report once.
        ASSERT_EQ(cap.diagnostics().size(), 2u);
        for (const std::string& d : cap.diagnostics()) EXPECT_NE(d.find(p.string()), std::string::npos) << d;
    }
    Engine e;
    // The list itself is a regular file and loads. The bad path inside it comes to light when its
    // scene is loaded.
    ASSERT_TRUE(e.loadBuildList(dir / "build.json"));
    // The capture starts after the list is loaded, so the count covers the scene load alone.
    LogCapture cap;
    EXPECT_FALSE(e.loadSceneNow(0));  // the entry names /dev/zero
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("/dev/zero: not a regular file"), std::string::npos) << cap.diagnostics()[0];
}

TEST(OutsideInput, ABuildListWithANumberPastDoubleIsRefused) {
    Engine e;
    LogCapture cap;
    EXPECT_FALSE(e.loadBuildList(kCases / "build-list-number-beyond-double.json"));
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("build-list-number-beyond-double.json: not valid JSON"), std::string::npos);
}

TEST(OutsideInput, AnAsynchronousLoadOfABadFileFailsOnTheGameThread) {
    const fs::path dir = scratchDir("async");
    std::ofstream(dir / "menu.json") << R"({"objects": [{"name": "Menu"}]})";
    fs::copy_file(kCases / "number-beyond-double.json", dir / "huge.json");
    std::ofstream(dir / "deep.json") << std::string(100000, '[') + std::string(100000, ']');
    std::ofstream(dir / "build.json")
        << R"({"scenes": [{"name": "Menu", "file": "menu.json"}, {"name": "Huge", "file": "huge.json"},
                          {"name": "Deep", "file": "deep.json"}, {"name": "Zero", "file": "/dev/zero"}]})";
    Engine e({{}, dir / "build.json"});
    // A good scene is loaded first, so that there is something to keep when the loads below fail.
    ASSERT_TRUE(e.loadSceneNow(0));
    const std::pair<const char*, const char*> cases[] = {
        {"Huge", "huge.json: not valid JSON"}, {"Deep", "deep.json: not valid JSON"}, {"Zero", "/dev/zero: not a regular file"}};
    for (auto [name, expected] : cases) {
        LogCapture cap;
        auto load = e.loadSceneAsync(name);
        // The deadline bounds the wait: a load that neither fails nor finishes ends the loop after
        // 30 seconds and fails the check below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!load->failed() && !load->isDone() && std::chrono::steady_clock::now() < deadline) {
            // Frames are run while waiting because the result of the load is taken up on this
            // thread; the short sleep leaves time for the reading.
            e.runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(load->failed()) << name;
        EXPECT_NE(e.find("Menu"), nullptr) << "the current scene stays";
        ASSERT_EQ(cap.diagnostics().size(), 1u) << name;
        EXPECT_NE(cap.diagnostics()[0].find(expected), std::string::npos) << cap.diagnostics()[0];
    }
}

TEST(OutsideInput, IntegersAreCheckedAsTheTypeTheParserGaveThem) {
    struct Case {
        const char* json;
        bool intTakes;
        int intValue;
        int layer;  // -1: not a layer
    };
    // The two readers have different ranges: 31 is both an int and a layer, 2147483647 is an int
    // but no layer, and a layer name is a layer but no int.
    const Case cases[] = {
        {"18446744073709551615", false, 0, -1},  // 2^64 - 1: as a signed number it would be -1
        {"4294967301", false, 0, -1},            // 2^32 + 5: as a 32-bit number it would be 5
        {"2147483647", true, 2147483647, -1},
        {"-2147483648", true, INT32_MIN, -1},
        {"-9223372036854775808", false, 0, -1},
        {"31", true, 31, 31},
        {"-0", true, 0, 0},
        {"\"Shootable\"", false, 0, layers::Shootable},
        {"3.5", false, 0, -1},
    };
    // The codecs ask for a context, but plain numbers refer to no objects or templates, so this
    // one resolves everything to nothing.
    struct NoContext : FieldContext {
        GameObject* resolveObject(std::string_view) override { return nullptr; }
        Template resolveTemplate(std::string_view) override { return {}; }
    } ctx;
    for (const Case& c : cases) {
        const json j = json::parse(c.json);
        // No case expects 7, so a read that returned without storing a value would be noticed.
        int v = 7;
        if (c.intTakes) {
            FieldCodec<int>::read(v, j, ctx);
            EXPECT_EQ(v, c.intValue) << c.json;
        } else {
            EXPECT_THROW(FieldCodec<int>::read(v, j, ctx), LoadError) << c.json;
        }
        EXPECT_EQ(layerFromJson(j), c.layer) << c.json;
    }
    bool b = false;
    // A number is no bool, however large: it must be refused and not turned into true.
    EXPECT_THROW(FieldCodec<bool>::read(b, json::parse("18446744073709551615"), ctx), LoadError);
}

TEST(OutsideInput, RepeatedKeysAreFoundWithWhereTheyStand) {
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    // The path names the object that holds the repeated key, with array positions counted from 0:
    // /a/1/y is the "y" of the second element of "a". A repeat in an inner object is listed before
    // one in the object around it.
    const Case cases[] = {
        {readText(kCases / "duplicate-keys.json"), {"key 'tag' appears twice in /objects/0", "key 'objects' appears twice in /"}},
        {R"({"a": [{"x": 1}, {"x": 2, "y": {"z": 1, "z": 2}}]})", {"key 'z' appears twice in /a/1/y"}},
        {R"({"a": 1, "b": {"a": 2}})", {}},  // the same key in two objects is no repeat
        {R"({"a": 1, "a": )", {}},           // not JSON: the parse reports that
    };
    // The check takes the raw text, since a parsed object holds one value for a key and no longer
    // shows the repeat.
    for (const Case& c : cases) EXPECT_EQ(duplicateJsonKeys(c.text), c.found) << c.text;
}
