#include "platform/window/Screenshot.h"

#include <string>
#include <vector>

#include <stb_image_write.h>

#include "platform/engine/Log.h"
#include "platform/window/Gl.h"

namespace tri::window {

bool writeScreenshot(const std::filesystem::path& file, int width, int height) {
    constexpr int kChannels = 3;
    const size_t row = static_cast<size_t>(width) * kChannels;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom to top; a PNG's top to bottom.
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!stbi_write_png(file.c_str(), width, height, kChannels, flipped.data(), static_cast<int>(row))) {
        diagnostic(file.string() + ": cannot write the screenshot");
        return false;
    }
    return true;
}

}  // namespace tri::window
