// The window player run for real under a virtual X server: `triform window ...
// --screenshot` pictures of small scenes, read back and looked at pixel by
// pixel. Skipped where there is no xvfb-run or the program was built without
// the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // x, y as fractions of the picture from its bottom-left corner, as the
    // engine places widgets.
    Rgb at(double fx, double fy) const {
        const int x = std::clamp(static_cast<int>(fx * width), 0, width - 1);
        const int y = std::clamp(static_cast<int>((1 - fy) * height), 0, height - 1);
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

fs::path sourceDir() {
    const char* env = std::getenv("TRIFORM_SOURCE_DIR");
    return env ? fs::path(env) : fs::path(TRIFORM_SOURCE_DIR);
}

// The built program: $TRIFORM_BIN, else app/triform beside this test's tests/ folder.
fs::path program() {
    if (const char* env = std::getenv("TRIFORM_BIN")) return env;
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "triform";
}

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// This process's environment for a window run. The GL drivers and the system
// bus library SDL loads keep allocations until the process ends, which a
// sanitizer build would report as leaks of ours; leak checking stays on for
// every other test of the program.
std::vector<std::string> windowEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = entry + ":detect_leaks=0";
        else
            env.push_back(entry);
    }
    env.push_back(asan);
    return env;
}

// Runs a program (found on PATH) with its standard output sent to a file (by
// default discarded); its exit status, or -1 when it could not start or did
// not exit normally.
int run(const std::vector<std::string>& args, const fs::path& output = "/dev/null",
        const std::vector<std::string>& environment = windowEnvironment()) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// `triform window ARGS` on a virtual screen, cut off after two minutes. Test
// programs run side by side; each starts its search for a free display at a
// number of its own, so two never race for the same one.
int runWindow(const std::vector<std::string>& windowArgs) {
    const std::string display = std::to_string(100 + getpid() % 800);
    std::vector<std::string> args = {"timeout", "120", "xvfb-run", "-a", "-n", display, "-s", "-screen 0 1280x720x24",
                                     program().string(), "window"};
    args.insert(args.end(), windowArgs.begin(), windowArgs.end());
    return run(args);
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "triform-window-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Why the window cannot be tried here, if it cannot.
std::optional<std::string> cannotRun() {
    if (!onPath("xvfb-run") || !onPath("timeout")) return "xvfb-run is not installed";
    if (!fs::exists(program())) return "no triform program at " + program().string();
    // Built without the window, the program's help lists no `window` command.
    TempDir dir;
    const fs::path help = dir.path() / "help.txt";
    std::ifstream in;
    if (run({program().string(), "--help"}, help) == 0) in.open(help);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("\n  window") == std::string::npos) return "triform was built without the window";
    return std::nullopt;
}

std::optional<Picture> readPng(const fs::path& file) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
    if (!data) return std::nullopt;
    Picture p{w, h, std::vector<unsigned char>(data, data + static_cast<size_t>(w) * h * 3)};
    stbi_image_free(data);
    return p;
}

// A picture of a scene after some frames, taken once per test program.
const std::optional<Picture>& screenshot(const fs::path& build, const std::string& scene, int frames) {
    static std::map<std::string, std::optional<Picture>> cache;
    static TempDir dir;
    const std::string key = build.string() + "#" + scene;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const fs::path png = dir.path() / ("shot" + std::to_string(cache.size()) + ".png");
    const int rc = runWindow({"--build", build.string(), "--scene", scene, "--frames", std::to_string(frames),
                              "--screenshot", png.string(), "--prefs", (dir.path() / "prefs").string()});
    EXPECT_EQ(rc, 0) << "triform window on " << key;
    return cache[key] = readPng(png);
}

class WindowPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = cannotRun()) GTEST_SKIP() << *why;
    }
};

TEST_F(WindowPlayer, LevelPictureHasTheWindowSizeAndShowsMoreThanOneColour) {
    const auto& pic = screenshot(sourceDir() / "tests/fixtures/level/build.json", "4", 60);
    ASSERT_TRUE(pic.has_value()) << "no readable PNG";
    EXPECT_EQ(pic->width, kWidth);
    EXPECT_EQ(pic->height, kHeight);
    std::set<int> colours;
    for (size_t i = 0; i + 2 < pic->rgb.size(); i += 3)
        colours.insert(pic->rgb[i] << 16 | pic->rgb[i + 1] << 8 | pic->rgb[i + 2]);
    EXPECT_GT(colours.size(), 16u) << "the picture is (nearly) one flat colour";
}

bool near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The camera's background (0.19, 0.30, 0.47) and its grey (luma 0.2865).
constexpr Rgb kBackground{48, 77, 120};
constexpr Rgb kGreyBackground{73, 73, 73};

struct PixelCase {
    const char* scene;
    const char* what;
    double x, y;  // fractions from the bottom-left
    std::function<bool(Rgb)> expect;
};

TEST_F(WindowPlayer, MeshesWidgetsAndTheGreyEffectLandWhereTheSceneSays) {
    const auto red = [](Rgb c) { return c.r > 120 && c.r > 2 * c.g && c.r > 2 * c.b; };
    const auto green = [](Rgb c) { return near(c, {0, 255, 0}, 8); };
    const auto orange = [](Rgb c) { return near(c, {255, 153, 0}, 8); };
    const auto grey = [](Rgb c) { return std::abs(c.r - c.g) <= 3 && std::abs(c.g - c.b) <= 3; };
    const std::vector<PixelCase> cases = {
        // The crate fills the middle of the view; the disabled magenta cube in
        // front of it is not drawn.
        {"Shapes", "crate at the centre", 0.5, 0.5, red},
        {"Shapes", "sky above everything", 0.5, 0.99, [](Rgb c) { return near(c, kBackground); }},
        // Health image: pivot at its bottom-left corner (0.05, 0.05), 0.2 x 0.1,
        // filled to one half from the left.
        {"Shapes", "filled half of the health image", 0.1, 0.1, green},
        {"Shapes", "empty half of the health image", 0.2, 0.1, [](Rgb c) { return near(c, kBackground); }},
        // Slider centred at (0.5, 0.1), 0.3 wide, value 0.25: orange up to x = 0.425.
        {"Shapes", "slider's value", 0.4, 0.1, orange},
        {"Shapes", "slider's empty track", 0.6, 0.1, [&](Rgb c) { return !orange(c) && !near(c, kBackground); }},
        {"Grey", "grey crate at the centre", 0.5, 0.5, [&](Rgb c) { return grey(c) && !near(c, kGreyBackground); }},
        {"Grey", "grey sky", 0.5, 0.99, [](Rgb c) { return near(c, kGreyBackground); }},
        {"Grey", "widgets keep their colour", 0.1, 0.1, green},
    };
    const fs::path build = sourceDir() / "tests/app/window/fixture/build.json";
    for (const PixelCase& c : cases) {
        const auto& pic = screenshot(build, c.scene, 10);
        ASSERT_TRUE(pic.has_value()) << c.scene << ": no readable PNG";
        const Rgb got = pic->at(c.x, c.y);
        EXPECT_TRUE(c.expect(got)) << c.scene << ", " << c.what << " at (" << c.x << ", " << c.y << "): rgb " << got.r
                                   << " " << got.g << " " << got.b;
    }
}

TEST_F(WindowPlayer, RefusesWhatItCannotPlayOrWrite) {
    TempDir dir;
    const std::string level = (sourceDir() / "tests/fixtures/level/build.json").string();
    const std::string prefs = (dir.path() / "prefs").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"a build list that is not there", {"--build", (dir.path() / "none.json").string()}},
        {"a scene the build list lacks", {"--build", level, "--scene", "NoSuchScene"}},
        {"a screenshot that cannot be written", {"--build", level, "--scene", "4", "--screenshot", "/proc/triform/shot.png"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        for (const char* extra : {"--frames", "2", "--prefs"}) args.push_back(extra);
        args.push_back(prefs);
        EXPECT_NE(runWindow(args), 0) << c.what;
    }
}

}  // namespace

// Without a display the window is refused at once, with one line, instead of
// playing unseen on SDL's off-screen driver.
TEST_F(WindowPlayer, WithoutADisplayItExitsWithOneLine) {
    std::vector<std::string> env;
    for (const std::string& e : windowEnvironment())
        if (e.rfind("DISPLAY=", 0) != 0 && e.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(e);
    const std::vector<std::string> args = {"timeout", "20", program().string(), "window", "--build",
                                           (sourceDir() / "tests/app/window/fixture/build.json").string()};
    EXPECT_EQ(run(args, "/dev/null", env), 1);
}

// A screenshot that cannot be written (here a device that is always full) is
// an error with exit code 1, not a reported success and an empty file.
TEST_F(WindowPlayer, AScreenshotOnAFullDiskFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    EXPECT_EQ(runWindow({"--build", (sourceDir() / "tests/app/window/fixture/build.json").string(), "--frames", "1",
                         "--screenshot", "/dev/full", "--prefs", (dir.path() / "prefs").string()}),
              1);
}
