#include "platform/window/Screenshot.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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
    // Encoded in memory, then written with every write and the close checked:
    // stb's own file writer ignores a full disk and leaves an empty file.
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, kChannels, flipped.data(), static_cast<int>(row))) {
        diagnostic(file.string() + ": cannot encode the screenshot");
        return false;
    }
    return writeFileChecked(file, png);
}

bool writeFileChecked(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    auto failed = [&](const char* what) {
        diagnostic(file.string() + ": cannot " + what + " the screenshot: " + std::strerror(errno));
        return false;
    };
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed("write");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return failed("write");
        }
        done += static_cast<size_t>(n);
    }
    // A network or delayed-allocation file system may report a full disk only here.
    if (::close(fd) != 0) return failed("finish writing");
    return true;
}

}  // namespace tri::window
