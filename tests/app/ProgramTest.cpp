// The triform command line as a user meets it: bad command lines get one line
// and exit code 2; files that are not files, counts beyond reason and scenes
// that do not load get one clear error and exit code 1; nothing aborts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/app/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Set by the build, so the fixtures are found whatever directory the tests run from.
const fs::path kSource = TRIFORM_SOURCE_DIR;
// Its valid scene indices are 0 and 1: the tests below play scene 1 and expect scene 2 to be
// refused.
const std::string kTwoScenes = (kSource / "tests/app/window/fixture/build.json").string();

using tri::test::Ran;
using tri::test::runTriform;

// Gives each test a fresh scratch folder. The process id in its name keeps test processes running
// side by side out of each other's files.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("triform-program-test-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left behind.
        fs::remove_all(dir_);
        // For the cases that pass a folder where a file is wanted, or a folder with nothing to
        // read.
        fs::create_directories(dir_ / "empty");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Creates missing parent folders and returns the full path, ready for a command line. The
    // stream is a temporary, so the file is closed and complete before the path is handed out.
    std::string write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    // Only builds the name and creates nothing, so it also serves for paths that must not exist.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // part of the output
};

// Runs each command line in this process. EXPECT rather than ASSERT lets the remaining cases run
// after a failure, and the message carries the command line and its output, as one table holds
// many cases.
void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        const Ran r = runTriform(c.args);
        EXPECT_EQ(r.code, c.code) << line << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << line << "\n" << r.out;
    }
}

// The odd numbers each probe a different slip in parsing. Every comparison with nan is false, so a
// plain range test can let it through; 99999999999 does not fit 32 bits; 99999999999999999999 is
// beyond the largest signed 64-bit value, 9223372036854775807; and 1e3 is a number but not written
// as a whole one.
TEST_F(Program, ABadCommandLineIsOneLineAndExitCodeTwo) {
    expectAll({
        {{"frob"}, 2, "unknown command 'frob' (the commands: play, check, run"},
        {{"play", "--seconds", "nan"}, 2, "--seconds: a number from 0 to"},
        {{"play", "--seconds", "1e300"}, 2, "--seconds: a number from 0 to"},
        {{"play", "--seconds", "-1"}, 2, "--seconds"},
        {{"check", "--frames", "-5", "x.json"}, 2, "--frames"},
        {{"check", "--frames", "99999999999", "x.json"}, 2, "--frames"},
        {{"soak", "--minutes", "nan"}, 2, "--minutes: a number from 1 to 600, not nan"},
        {{"monkey", "--hang-seconds", "nan"}, 2, "--hang-seconds: a number from 0 to 3600"},
        {{"monkey", "--hang-seconds", "inf"}, 2, "--hang-seconds: a number from 0 to 3600"},
        {{"monkey", "--seed", "99999999999999999999"}, 2, "--seed: a whole number from 0 to 9223372036854775807"},
        {{"demo", "--seed", "-3"}, 2, "--seed: a whole number from 0"},
        {{"demo", "--seed", "1e3"}, 2, "--seed: a whole number from 0"},
        {{"play", "--nope"}, 2, "--nope"},
        {{"--version"}, 0, std::string("triform ") + tri::app::kVersion},
    });
    // The table only looks for a phrase; counting newlines proves that nothing else was printed.
    const Ran r = runTriform({"frob"});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(Program, PlayRefusesWhatItCannotStartFrom) {
    // Three build lists whose first scene cannot be loaded, each for its own reason: JSON cut off
    // in the middle, a file that does not exist, and a folder in place of a file.
    write("bad_first/build.json", R"({"scenes": [{"name": "broken", "file": "broken.json"}]})");
    write("bad_first/broken.json", R"({"objects": [)");
    write("missing_first/build.json", R"({"scenes": [{"name": "gone", "file": "gone.json"}]})");
    write("dir_first/build.json", R"({"scenes": [{"name": "folder", "file": "folder"}]})");
    fs::create_directories(dir_ / "dir_first/folder");
    // /dev/zero opens but has no end, so it must be refused by its type and not by reading it.
    // Scene 99999999999 has to come back whole in the message, which a value squeezed into 32 bits
    // would not. The last case is the one that succeeds: 0.05 s at 60 frames a second is 3 frames.
    std::vector<Case> cases = {
        {{"play", "--build", path("empty")}, 1, "is a directory"},
        {{"play", "--build", "/dev/zero"}, 1, "not a regular file"},
        {{"play", "--build", kTwoScenes, "--scene", "99999999999"}, 1, "no scene 99999999999"},
        {{"play", "--build", kTwoScenes, "--scene", "2"}, 1, "no scene 2"},
        {{"play", "--build", kTwoScenes, "--scene", "Nowhere"}, 1, "no scene named \"Nowhere\""},
        {{"play", "--build", path("bad_first/build.json"), "--seconds", "0"}, 1, "not valid JSON"},
        {{"play", "--build", path("missing_first/build.json"), "--seconds", "0"}, 1, "gone.json"},
        {{"play", "--build", path("dir_first/build.json"), "--seconds", "0"}, 1, "folder"},
        {{"play", "--build", kTwoScenes, "--scene", "1", "--seconds", "0.05"}, 0, "played 3 frames"},
    };
    std::error_code ec;
    // Added only where the source tree has no content/build.json, because play could otherwise
    // find a list there. The error_code form keeps a failed lookup from throwing.
    if (!fs::exists(kSource / "content/build.json", ec))
        cases.push_back({{"play", "--scene", "3"}, 1, "--scene 3 needs a build list"});
    expectAll(cases);
}

TEST_F(Program, CheckReadsOnlyRealFilesAndSaysHowMany) {
    const std::string good = write("scenes/good.json", R"({"name": "good", "objects": [{"name": "A"}]})");
    // The two links point at each other, so resolving either one fails with the system's "Too many
    // levels of symbolic links".
    fs::create_symlink("loop_b.json", dir_ / "scenes/loop_a.json");
    fs::create_symlink("loop_a.json", dir_ / "scenes/loop_b.json");
    // Opening a pipe for reading normally blocks until someone writes, so a check that did not
    // look at the file type first would hang here.
    ASSERT_EQ(::mkfifo(path("pipe.json").c_str(), 0600), 0);
    // The scenes folder is checked twice because a case holds one phrase. Its totals are one file
    // read, good.json, and one problem for each of the two links.
    expectAll({
        {{"check", good}, 0, "read 1 file: 0 problems"},
        {{"check", path("empty")}, 1, "no scene files or build lists (*.json) in this folder"},
        {{"check", "/dev/zero"}, 1, "/dev/zero: not a regular file"},
        {{"check", path("pipe.json")}, 1, "not a regular file"},
        {{"check", path("scenes")}, 1, "loop_a.json: cannot read: Too many levels of symbolic links"},
        {{"check", path("scenes")}, 1, "read 1 file: 2 problems"},
    });
}

TEST_F(Program, CheckExpandsPrefabsAndChecksEachPrefabFileAlone) {
    write("content/build.json", R"({"scenes": [{"name": "1", "file": "scenes/one.json"}]})");
    // The prefab's root is Crate with a child Lid; the overrides in the scenes below name that
    // child by its path, "Lid".
    write("content/prefabs/crate.json", R"({"objects": [{"name": "Crate", "components": [{"type": "BoxCollider"}],
        "children": [{"name": "Lid", "components": [{"type": "BoxCollider"}]}]}]})");
    // Its child instances the very file it is in, and no scene refers to it, so only checking
    // prefab files by themselves can find the loop.
    write("content/prefabs/loop.json", R"({"objects": [{"name": "L", "children": [{"name": "Again", "prefab": "loop.json"}]}]})");
    // Fine overrides a part that exists and must stay silent; NoPath names a Hinge that the crate
    // does not have.
    write("content/scenes/one.json", R"({"objects": [
        {"name": "Fine", "prefab": "../prefabs/crate.json", "overrides": {"Lid": {"BoxCollider.size": [1, 2, 3]}}},
        {"name": "NoPath", "prefab": "../prefabs/crate.json", "overrides": {"Hinge": {"BoxCollider.size": [1, 2, 3]}}}]})");
    // From content/scenes, the first ".." is the content folder and the second leaves it.
    write("content/scenes/two.json", R"({"objects": [{"name": "Out", "prefab": "../../elsewhere.json"}]})");
    // The object path and the component are right here, so the message must single out the field.
    write("content/scenes/three.json", R"({"objects": [
        {"name": "NoField", "prefab": "../prefabs/crate.json", "overrides": {"Lid": {"BoxCollider.colour": 1}}}]})");
    const std::string content = path("content");
    // Six files are the build list, two prefabs and three scenes. The four problems are NoPath,
    // NoField, Out and the loop, which also shows that Fine and crate.json add none.
    expectAll({
        {{"check", content}, 1, "one.json: object 'NoPath': override of 'Hinge': no object at that path in prefab 'prefabs/crate.json'"},
        {{"check", content}, 1, "three.json: object 'NoField': override of 'Lid', component 'BoxCollider', field 'colour': no such field"},
        {{"check", content}, 1, "two.json: object 'Out': prefab '../../elsewhere.json': outside the content folder"},
        {{"check", content}, 1, "loop.json: object 'L/Again': prefab 'loop.json' instances itself: prefabs/loop.json -> prefabs/loop.json"},
        {{"check", content}, 1, "read 6 files: 4 problems"},
    });
}

// --unused-scripts names the registered scripts that no scene of a checked
// build list holds: components of the list's scenes, their prefabs and their
// templates count; a scene the list does not name does not.
TEST_F(Program, CheckNamesTheScriptsNoListedSceneUses) {
    write("content/build.json", R"({"scenes": [{"name": "1", "file": "one.json"}]})");
    // Timer is reached only through a prefab, and Movie below only through a template, so each
    // proves that its route counts as use.
    write("content/prefabs/clock.json", R"({"objects": [{"name": "Clock", "components": [{"type": "Timer"}]}]})");
    write("content/one.json", R"({"objects": [{"name": "C", "prefab": "prefabs/clock.json"}],
        "templates": [{"name": "Cam", "components": [{"type": "Movie"}]}]})");
    // Holds BrfoeALL but is missing from the build list, so that script must still be reported.
    write("content/stray.json", R"({"objects": [{"name": "B", "components": [{"type": "BrfoeALL"}]}]})");
    const std::string content = path("content");
    const std::string says = "no scene of " + path("content/build.json") + " uses it";

    const Ran warned = runTriform({"check", "--unused-scripts", content});
    // Findings are warnings here and leave the exit code at 0.
    EXPECT_EQ(warned.code, 0) << warned.out;
    EXPECT_NE(warned.out.find("warning: script 'BrfoeALL': " + says), std::string::npos) << warned.out;
    EXPECT_NE(warned.out.find("warning: script 'Genral': " + says), std::string::npos) << warned.out;
    EXPECT_EQ(warned.out.find("script 'Timer'"), std::string::npos) << warned.out;
    EXPECT_EQ(warned.out.find("script 'Movie'"), std::string::npos) << warned.out;
    EXPECT_NE(warned.out.find("scripts used by no scene of " + path("content/build.json")), std::string::npos) << warned.out;

    // With --strict the same finding fails the command. The newline in the searched text pins
    // "script" to the start of a line, so a "warning: " before it would not match.
    const Ran strict = runTriform({"check", "--unused-scripts", "--strict", content});
    EXPECT_EQ(strict.code, 1) << strict.out;
    EXPECT_NE(strict.out.find("\nscript 'Genral': " + says), std::string::npos) << strict.out;

    // Without the flag, nothing is said about scripts.
    const Ran plain = runTriform({"check", content});
    EXPECT_EQ(plain.code, 0) << plain.out;
    EXPECT_EQ(plain.out.find("script '"), std::string::npos) << plain.out;

    // A lone scene file brings no build list to compare with, so the flag itself is the error.
    expectAll({{{"check", "--unused-scripts", path("content/stray.json")}, 1, "--unused-scripts: no build list checked"}});
}

TEST_F(Program, RunReportsUnreadableFilesAndFolders) {
    ASSERT_EQ(::mkfifo(path("pipe.scn").c_str(), 0600), 0);
    write("big.scn", "");
    // 4 << 20 is 4194304, the limit named in the message, so this file is exactly one byte over
    // it.
    fs::resize_file(dir_ / "big.scn", (4u << 20) + 1);  // sparse: past the limit without the disk
    // The script file itself can be read; the folder it names as its build list is what fails.
    const std::string buildDir = write("build_dir.scn", "build " + path("empty") + "\n");
    // A good file beside two links that point at each other, which gives the "1 passed, 2 failed"
    // below and shows that bad files do not stop the good one.
    write("looping/ok.scn", "expect timescale == 1\n");
    fs::create_symlink("b.scn", dir_ / "looping/a.scn");
    fs::create_symlink("a.scn", dir_ / "looping/b.scn");
    // The 0 in "/dev/zero:0:" stands where a line number would, as the error concerns the file and
    // no line in it.
    expectAll({
        {{"run", "/dev/zero"}, 1, "/dev/zero:0: error: not a regular file"},
        {{"run", path("pipe.scn")}, 1, "not a regular file"},
        {{"run", path("big.scn")}, 1, "larger than 4194304 bytes"},
        {{"run", buildDir}, 1, "cannot use the build list: " + path("empty") + ": is a directory"},
        {{"run", path("looping")}, 1, "a.scn: error: cannot read: Too many levels of symbolic links"},
        {{"run", path("looping")}, 1, "1 passed, 2 failed"},
    });
}

// A run with nowhere to put its preferences fails its files, saying why.
TEST_F(Program, RunWithoutATemporaryDirectoryFailsCleanly) {
    // The same text passes as looping/ok.scn above, so a failure here comes from the missing
    // directory and not from the script.
    const std::string scn = write("t.scn", "expect timescale == 1\n");
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. An unset
    // variable is kept apart from a set one, so it can be unset again.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", path("no/such/dir").c_str(), 1);
    const Ran r = runTriform({"run", scn});
    // Restored before any check. The next SetUp() calls temp_directory_path(), which throws when
    // TMPDIR does not name a directory.
    if (saved) ::setenv("TMPDIR", saved->c_str(), 1); else ::unsetenv("TMPDIR");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("no temporary directory for the preferences"), std::string::npos) << r.out;
}

}  // namespace
