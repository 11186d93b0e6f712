// Bounded reads of outside files and JSON parsing that never throws.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/io/FileRead.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {
// Creates the directory but not the file, so a name nobody writes stays missing. The process id in
// the path keeps test processes running at the same time apart.
fs::path scratch(const char* name) {
    fs::path d = fs::temp_directory_path() / ("triform-read-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d / name;
}
}  // namespace

TEST(FileRead, ReadsARegularFileWhole) {
    const fs::path f = scratch("ok.json");
    std::ofstream(f) << "{\"a\": 1}";
    std::string text, error;
    ASSERT_TRUE(readRegularFile(f, 100, text, error)) << error;
    EXPECT_EQ(text, "{\"a\": 1}");
}

TEST(FileRead, RefusesWhatIsNotASmallRegularFile) {
    const fs::path big = scratch("big.txt");
    // One byte over the limit of 100 passed below.
    std::ofstream(big) << std::string(101, 'x');
    const fs::path fifo = scratch("fifo");
    // mkfifo fails if the path already exists, so a leftover from an earlier run has to go first.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path file;
        const char* reason;
    } cases[] = {
        {scratch("missing.json"), "cannot open"},
        {fs::temp_directory_path(), "is a directory"},
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},  // and does not wait for a writer
        {big, "larger than 100 bytes"},
    };
    // Each refusal must give both the path and its own reason in the error text.
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_FALSE(readRegularFile(c.file, 100, text, error)) << c.file;
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(FileRead, EveryJsonFailureIsAnErrorNamingTheFile) {
    // In turn: text cut short, a number too large for a double, text after the document's end, and
    // no text at all.
    for (const char* text : {"{\"a\": ", "[1e400]", "{\"a\": 1} x", ""}) {
        nlohmann::json j;
        std::string error;
        EXPECT_FALSE(parseJsonText(text, "scene.json", j, error)) << text;
        // rfind from position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(error.rfind("scene.json: not valid JSON: ", 0), 0u) << error;
    }
    nlohmann::json j;
    std::string error;
    // The second line starts with a space, so "b" opens at column 2, the bracket is at column 7
    // and 1e400 begins at column 11.
    EXPECT_FALSE(parseJsonText("{\"a\": 1,\n \"b\": [0, 1e400]}", "scene.json", j, error));
    EXPECT_NE(error.find("1e400' at line 2, column 11"), std::string::npos) << error;  // the place, as for syntax errors
    // Reuses j and error after the failure above: a failed parse must not spoil the next one.
    ASSERT_TRUE(parseJsonText("{\"a\": [1, 2]}", "x", j, error));
    EXPECT_EQ(j["a"][1], 2);
}
