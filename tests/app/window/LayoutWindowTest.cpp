// A canvas laid out on the 1280 x 720 reference, drawn by the real window on a
// portrait 720 x 1280 screen under a virtual X server: a square button stays
// square (the whole layout scales by the smaller ratio), where stretching each
// axis on its own would draw it as a bar 72 wide and 228 tall. Skipped where
// there is no xvfb-run or the program was built without the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

fs::path program() { return tri::test::window::builtProgram("triform"); }

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Pixel (x, y) from the top-left corner is the button's white.
    bool white(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
    // The run of white through (x, y) along (dx, dy), in pixels.
    int run(int x, int y, int dx, int dy) const {
        int n = 1;
        for (int i = 1; white(x + i * dx, y + i * dy); ++i) ++n;
        for (int i = 1; white(x - i * dx, y - i * dy); ++i) ++n;
        return n;
    }
};

TEST(LayoutWindow, ASquareButtonStaysSquareOnAPortraitScreen) {
    if (!onPath("xvfb-run") || !onPath("timeout")) GTEST_SKIP() << "xvfb-run is not installed";
    if (!fs::exists(program())) GTEST_SKIP() << "no triform program at " << program();
    std::string tmpl = (fs::temp_directory_path() / "triform-layout-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    {
        const fs::path help = dir / "help.txt";
        std::ifstream in;
        if (run({program().string(), "--help"}, help) == 0) in.open(help);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\n  window") == std::string::npos) {
            fs::remove_all(dir);
            GTEST_SKIP() << "triform was built without the window";
        }
    }
    const fs::path png = dir / "portrait.png";
    const std::string display = std::to_string(100 + (getpid() + 400) % 800);
    const int rc = run({"timeout", "120", "xvfb-run", "-a", "-n", display, "-s", "-screen 0 720x1280x24",
                        program().string(), "window", "--mute", "--width", "720", "--height", "1280", "--build",
                        (sourceDir() / "tests/app/window/fixture/layout_build.json").string(), "--scene", "Layout",
                        "--frames", "5", "--screenshot", png.string(), "--prefs", (dir / "prefs").string()},
                       "/dev/null");
    ASSERT_EQ(rc, 0) << "triform window";
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(data, nullptr) << "no readable PNG";
    const Picture pic{w, h, std::vector<unsigned char>(data, data + static_cast<size_t>(w) * h * 3)};
    stbi_image_free(data);
    fs::remove_all(dir);
    ASSERT_EQ(pic.width, 720);
    ASSERT_EQ(pic.height, 1280);

    // 128 reference pixels × 720 / 1280 = 72 on each side, less its one-pixel
    // outline. Measured clear of the name drawn at its centre.
    const int cx = 360, cy = 640, off = 24;
    ASSERT_TRUE(pic.white(cx, cy - off)) << "the button is not at the screen's centre";
    const int across = pic.run(cx, cy - off, 1, 0);
    const int down = pic.run(cx - off, cy, 0, 1);
    EXPECT_NEAR(across, 70, 3);
    EXPECT_NEAR(down, 70, 3);
    EXPECT_NEAR(static_cast<double>(across) / down, 1.0, 0.06) << across << " x " << down << " pixels";
}

}  // namespace
