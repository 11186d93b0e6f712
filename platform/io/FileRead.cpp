#include "platform/io/FileRead.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tri {

namespace {

// Closes the descriptor on every path out of readRegularFile.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool readRegularFile(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& error) {
    const std::string name = file.string();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd f{::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        error = name + ": cannot open: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        error = name + ": cannot read: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = name + (S_ISDIR(st.st_mode) ? ": is a directory, not a file" : ": not a regular file");
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        error = name + ": larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = name + ": cannot read: " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        // The file may grow while it is read; the limit holds all the same.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            error = name + ": larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

bool parseJsonText(std::string_view text, std::string_view label, nlohmann::json& out, std::string& error) {
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = std::string(label) + ": not valid JSON: " + e.what();
    } catch (const std::exception& e) {
        error = std::string(label) + ": cannot parse: " + e.what();
    }
    return false;
}

}  // namespace tri
