// The window player run for real under a virtual X server: `triform window ...
// --screenshot` pictures of small scenes and of the shipped game, read back and
// looked at pixel by pixel, and the shipped game played through real X input
// (xdotool's synthetic mouse and keys) with F12 pictures. Skipped where there
// is no xvfb-run (or xdotool, for the played runs) or the program was built
// without the window.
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
#include <nlohmann/json.hpp>
#include <sstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/app/window/WindowProcess.h"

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

using tri::test::window::onPath;
using tri::test::window::run;
using tri::test::window::sourceDir;
using tri::test::window::windowEnvironment;

// The built program.
fs::path program() { return tri::test::window::builtProgram("triform"); }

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

// The camera's background (0.19, 0.30, 0.47) and its grey (luma 0.2865): the
// sky from about 15 degrees up. Below the horizon the sky is its haze, the
// background 45 % of the way to (0.86, 0.88, 0.9).
constexpr Rgb kBackground{48, 77, 120};
constexpr Rgb kGreyBackground{73, 73, 73};
constexpr Rgb kHaze{125, 143, 169};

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
        {"Shapes", "empty half of the health image: the haze below the horizon", 0.2, 0.1, [](Rgb c) { return near(c, kHaze); }},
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
        {"a moment that is not a number", {"--build", level, "--at", "nan"}},
        {"a seed beyond the largest", {"--build", level, "--seed", "99999999999999999999"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        for (const char* extra : {"--frames", "2", "--prefs"}) args.push_back(extra);
        args.push_back(prefs);
        EXPECT_NE(runWindow(args), 0) << c.what;
    }
}


// ---- the shipped game ---------------------------------------------------------

fs::path shippedBuild() { return sourceDir() / "content/build.json"; }

// A preference folder where the consent question was answered, so the menu
// shows its start panel uncovered.
fs::path consentGiven(const fs::path& dir) {
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    std::ofstream(prefs / "prefs.json") << R"({"showConsent": 1, "setConsent": 1})" << '\n';
    return prefs;
}

struct WidgetPlace {
    std::string path;
    double minX, minY, maxX, maxY;  // fractions from the bottom-left
    Rgb colour;
    bool image;  // an Image (filled) or a Text (letters)
};

Rgb toRgb(const nlohmann::json& c) {
    return {static_cast<int>(std::lround(c.at(0).get<double>() * 255)), static_cast<int>(std::lround(c.at(1).get<double>() * 255)),
            static_cast<int>(std::lround(c.at(2).get<double>() * 255))};
}

// The images and texts of a panel of content/menu.json (its direct children),
// placed as the scene places them: the panel's children stand at their
// positions, with their size round the pivot (the centre unless given).
std::vector<WidgetPlace> menuPanel(const std::string& panel) {
    std::ifstream in(sourceDir() / "content/menu.json");
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<WidgetPlace> out;
    for (const auto& root : doc.at("objects")) {
        if (root.value("name", "") != "Canvas") continue;
        for (const auto& p : root.value("children", nlohmann::json::array())) {
            if (p.value("name", "") != panel) continue;
            for (const auto& w : p.value("children", nlohmann::json::array())) {
                if (!w.contains("position")) continue;
                const double x = w["position"][0].get<double>(), y = w["position"][1].get<double>();
                for (const auto& c : w.value("components", nlohmann::json::array())) {
                    const std::string type = c.value("type", "");
                    if (type != "Image" && type != "Text") continue;
                    const double sw = c.at("size")[0].get<double>(), sh = c.at("size")[1].get<double>();
                    const double px = c.contains("pivot") ? c["pivot"][0].get<double>() : 0.5;
                    const double py = c.contains("pivot") ? c["pivot"][1].get<double>() : 0.5;
                    const Rgb colour = c.contains("color") ? toRgb(c["color"]) : Rgb{255, 255, 255};
                    out.push_back({panel + "/" + w.value("name", ""), x - px * sw, y - py * sh, x + (1 - px) * sw,
                                   y + (1 - py) * sh, colour, type == "Image"});
                }
            }
        }
    }
    return out;
}

// A point inside an image's left margin, clear of its centred label.
std::pair<double, double> marginOf(const WidgetPlace& w) {
    return {w.minX + 0.06 * (w.maxX - w.minX), (w.minY + w.maxY) / 2};
}

// How many pixels of a region (fractions from the bottom-left) are near a colour.
int countNear(const Picture& pic, double minX, double minY, double maxX, double maxY, Rgb colour, int tolerance) {
    int n = 0;
    for (int y = static_cast<int>((1 - maxY) * pic.height); y < static_cast<int>((1 - minY) * pic.height); ++y)
        for (int x = static_cast<int>(minX * pic.width); x < static_cast<int>(maxX * pic.width); ++x) {
            const unsigned char* p = &pic.rgb[(static_cast<size_t>(y) * pic.width + x) * 3];
            if (near({p[0], p[1], p[2]}, colour, tolerance)) ++n;
        }
    return n;
}

TEST_F(WindowPlayer, AfterTheIntroTheMenuShowsTheStartPanelWhereTheContentPlacesIt) {
    TempDir dir;
    const fs::path png = dir.path() / "menu.png";
    // The intro opens the menu after 13 s.
    ASSERT_EQ(runWindow({"--mute", "--build", shippedBuild().string(), "--prefs", consentGiven(dir.path()).string(),
                         "--screenshot", png.string(), "--at", "15"}),
              0);
    const auto pic = readPng(png);
    ASSERT_TRUE(pic.has_value());
    const std::vector<WidgetPlace> widgets = menuPanel("Startpanel");
    ASSERT_GE(widgets.size(), 5u) << "content/menu.json has no start panel to look for";
    for (const WidgetPlace& w : widgets) {
        if (w.image) {
            const auto [x, y] = marginOf(w);
            const Rgb got = pic->at(x, y);
            EXPECT_TRUE(near(got, w.colour, 6)) << w.path << " at (" << x << ", " << y << "): rgb " << got.r << " " << got.g
                                                << " " << got.b << ", the content says " << w.colour.r << " " << w.colour.g
                                                << " " << w.colour.b;
        } else {
            // Letters: some pixels of the text's own colour inside its rectangle.
            EXPECT_GT(countNear(*pic, w.minX, w.minY, w.maxX, w.maxY, w.colour, 40), 40) << w.path << ": no letters seen";
        }
    }
}

bool haveXdotool() { return onPath("xdotool"); }

// Plays the game in a real-time window and drives it from a shell script with
// xdotool (synthetic X mouse and keys, as a player's would arrive); `actions`
// runs once the window shows, with $W the window. F12 pictures land in `dir`;
// they are returned in the order they were taken.
std::vector<Picture> playWithXdotool(const fs::path& dir, const std::vector<std::string>& windowArgs,
                                     const std::string& actions, const std::string& environment = "") {
    std::ostringstream script;
    script << "cd '" << dir.string() << "'\n" << environment << " '" << program().string() << "' window";
    for (const std::string& a : windowArgs) script << " '" << a << "'";
    script << " > window.log 2>&1 &\npid=$!\n"
           << "W=$(xdotool search --sync --name Triform | head -n 1)\n"
           << "xdotool mousemove --window $W 640 100\n"
           << actions << "\nsleep 1\nkill $pid 2>/dev/null\nwait $pid\nexit 0\n";
    std::ofstream(dir / "play.sh") << script.str();
    const std::string display = std::to_string(100 + getpid() % 800);
    EXPECT_EQ(run({"timeout", "120", "xvfb-run", "-a", "-n", display, "-s", "-screen 0 1280x720x24", "sh",
                   (dir / "play.sh").string()}),
              0);
    std::vector<std::pair<long, fs::path>> shots;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("triform-", 0) != 0 || e.path().extension() != ".png") continue;
        const size_t dash = name.rfind('-');
        shots.push_back({std::stol(name.substr(dash + 1)), e.path()});
    }
    std::sort(shots.begin(), shots.end());
    std::vector<Picture> out;
    for (const auto& [frame, file] : shots)
        if (auto p = readPng(file)) out.push_back(std::move(*p));
    return out;
}

// Pixel positions for xdotool, from fractions of the 1280 x 720 window from
// its bottom-left corner.
std::string at(double fx, double fy) {
    return std::to_string(static_cast<int>(fx * kWidth)) + " " + std::to_string(static_cast<int>((1 - fy) * kHeight));
}

TEST_F(WindowPlayer, AMouseClickOnPlayShowsTheCoverPanel) {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    TempDir dir;
    const std::vector<WidgetPlace> start = menuPanel("Startpanel"), animal = menuPanel("SelectAnimal");
    const auto play = std::find_if(start.begin(), start.end(), [](const WidgetPlace& w) { return w.path == "Startpanel/Play" && w.image; });
    const auto lion = std::find_if(animal.begin(), animal.end(), [](const WidgetPlace& w) { return w.path == "SelectAnimal/Lion" && w.image; });
    ASSERT_TRUE(play != start.end() && lion != animal.end());
    const double cx = (play->minX + play->maxX) / 2, cy = (play->minY + play->maxY) / 2;
    // A picture of the menu, then the click and a picture at once: the cover
    // shows for about a second before the form choice.
    const auto shots = playWithXdotool(dir.path(),
                                       {"--mute", "--build", shippedBuild().string(), "--scene", "Menu", "--prefs",
                                        consentGiven(dir.path()).string()},
                                       "sleep 2\nxdotool key F12\nsleep 0.5\nxdotool mousemove --window $W " + at(cx, cy) +
                                           " click 1 key F12");
    ASSERT_EQ(shots.size(), 2u) << "two F12 pictures expected";
    const auto [px, py] = marginOf(*play);
    const auto [lx, ly] = marginOf(*lion);
    EXPECT_TRUE(near(shots[0].at(px, py), play->colour, 6)) << "the menu before the click shows Play";
    EXPECT_FALSE(near(shots[1].at(px, py), play->colour, 20)) << "Play is still shown after the click";
    EXPECT_FALSE(near(shots[1].at(lx, ly), lion->colour, 20)) << "the form choice shows already, not the cover";
    // The cover's "Get ready..." at (0.5, 0.55): letters where the menu has none.
    const int before = countNear(shots[0], 0.35, 0.54, 0.65, 0.6, {255, 255, 255}, 60);
    const int after = countNear(shots[1], 0.35, 0.54, 0.65, 0.6, {255, 255, 255}, 60);
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 40) << "no cover text";
}

// The big cat's coat (content/prefabs/hero.json: 0.9, 0.55, 0.15) as lit:
// orange whatever the shade. Where its pixels are on screen, and how many.
struct Blob {
    int count = 0;
    double x = 0, y = 0;
};

Blob coat(const Picture& pic) {
    Blob b;
    // The HUD's bottom-left and right corners hold the controls: look above and between them.
    for (int y = 0; y < pic.height * 3 / 4; ++y)
        for (int x = pic.width / 5; x < pic.width * 7 / 10; ++x) {
            const unsigned char* p = &pic.rgb[(static_cast<size_t>(y) * pic.width + x) * 3];
            const double r = p[0], g = p[1], bl = p[2];
            if (r > 90 && g > 0.45 * r && g < 0.72 * r && bl < 0.35 * r) {
                ++b.count;
                b.x += x;
                b.y += y;
            }
        }
    if (b.count) b.x /= b.count, b.y /= b.count;
    return b;
}

// On the desktop's input path and on the phone's (--touch): the game's
// joystick takes touches only, and the keys' finger is one.
TEST_F(WindowPlayer, TheArrowKeysWalkTheHeroAcrossTheScreen) {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    for (const char* path : {"desktop", "phone"}) {
        TempDir dir;
        std::vector<std::string> args = {"--mute", "--build", shippedBuild().string(), "--scene", "1", "--prefs",
                                         consentGiven(dir.path()).string()};
        if (std::string(path) == "phone") args.push_back("--touch");
        // The briefing's Ok and the big cat's tip's Continue (content/prefabs/
        // panels.json, both at (0.5, 0.3)), then the intro camera holds still
        // for six seconds while the big cat walks up the road.
        const std::string ok = "xdotool mousemove --window $W " + at(0.5, 0.3) + " click 1\nsleep 0.7\n";
        const auto shots = playWithXdotool(dir.path(), args,
                                           "sleep 3\n" + ok + ok + "xdotool mousemove --window $W 640 100\nxdotool key F12\n" +
                                               "xdotool keydown Up\nsleep 2.5\nxdotool key F12\nxdotool keyup Up");
        ASSERT_EQ(shots.size(), 2u) << path << ": two F12 pictures expected";
        const Blob before = coat(shots[0]), after = coat(shots[1]);
        ASSERT_GT(before.count, 200) << path << ": the big cat is not in the first picture";
        ASSERT_GT(after.count, 20) << path << ": the big cat is not in the second picture";
        const double moved = std::hypot(after.x - before.x, after.y - before.y);
        EXPECT_GT(moved, 30) << path << ": the big cat stayed at (" << before.x << ", " << before.y << ")";
        EXPECT_LT(after.y, before.y) << path << ": walking away up the road, the big cat should rise on screen";
    }
}

// Sound through SDL's file-writing driver: a click on Play is heard (the
// button's sound object plays "click"), and --mute opens no device at all.
TEST_F(WindowPlayer, AButtonClickIsHeardUnlessMuted) {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    const std::vector<WidgetPlace> start = menuPanel("Startpanel");
    const auto play = std::find_if(start.begin(), start.end(), [](const WidgetPlace& w) { return w.path == "Startpanel/Play" && w.image; });
    ASSERT_TRUE(play != start.end());
    const std::string click = "sleep 2\nxdotool mousemove --window $W " + at((play->minX + play->maxX) / 2, (play->minY + play->maxY) / 2) +
                              " click 1\nsleep 1";
    for (const bool mute : {false, true}) {
        TempDir dir;
        const fs::path raw = dir.path() / "sound.raw";
        std::vector<std::string> args = {"--build", shippedBuild().string(), "--scene", "Menu", "--prefs", consentGiven(dir.path()).string()};
        if (mute) args.push_back("--mute");
        playWithXdotool(dir.path(), args, click, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "'");
        if (mute) {
            EXPECT_FALSE(fs::exists(raw)) << "--mute opened the sound device";
            continue;
        }
        std::ifstream in(raw, std::ios::binary);
        std::vector<float> samples;
        for (float f = 0; in.read(reinterpret_cast<char*>(&f), sizeof f);) samples.push_back(f);
        ASSERT_GT(samples.size(), 44100u) << "the device was not fed for a second";
        const long loud = std::count_if(samples.begin(), samples.end(), [](float f) { return std::abs(f) > 0.01f; });
        // The click is about 45 ms (some 2000 samples at 44.1 kHz); the menu is otherwise silent.
        EXPECT_GT(loud, 300) << "no click was heard";
        EXPECT_LT(loud, 20000) << "more than a click was heard";
    }
}

// The same screenshot command gives the same file, byte for byte.
TEST_F(WindowPlayer, TheSameScreenshotCommandGivesTheSameBytes) {
    TempDir dir;
    std::vector<std::string> files;
    const fs::path png = dir.path() / "shot.png";
    for (int i = 0; i < 2; ++i) {
        // The same preferences each time, as a fresh install would have them.
        fs::remove_all(dir.path() / "prefs");
        // The intro, five seconds in: its camera moving, its figures playing.
        ASSERT_EQ(runWindow({"--mute", "--build", shippedBuild().string(), "--prefs", consentGiven(dir.path()).string(),
                             "--screenshot", png.string(), "--at", "5"}),
                  0);
        std::ifstream in(png, std::ios::binary);
        files.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[0] == files[1]) << "the two pictures differ";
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
