#include "platform/io/FileRead.h"

#include "platform/io/JsonReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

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
    // Our reader, not the library's parser: the same document several times
    // faster (see JsonReader.h). The nesting limit is checked as it reads:
    // copying, writing and our loaders recurse.
    try {
        nlohmann::json doc;
        std::string why;
        if (!readJson(text, fileLimits::kJsonDepth, doc, why)) {
            error = std::string(label) + ": not valid JSON: " + why;
            return false;
        }
        out = std::move(doc);
        return true;
    } catch (const std::exception& e) {
        error = std::string(label) + ": cannot parse: " + e.what();
    }
    return false;
}

bool readJsonFile(const std::filesystem::path& file, std::size_t limit, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!readRegularFile(file, limit, text, error)) return false;
    return parseJsonText(text, file.string(), out, error);
}

namespace {

// Walks the text with the library's event parser, keeping the keys of every
// open object, so a repeated key is seen with where it stands.
class DuplicateFinder {
public:
    using json = nlohmann::json;
    explicit DuplicateFinder(std::size_t max) : max_(max) {}
    std::vector<std::string> found;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        Frame& f = frames_.back();
        if (!f.keys.insert(k).second && found.size() < max_) found.push_back("key '" + k + "' appears twice in " + where(frames_.size() - 1));
        f.key = k;
        return found.size() < max_;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) {
        found.clear();  // not JSON at all: the parse reports that, not this
        return false;
    }

private:
    struct Frame {
        bool object = false;
        std::set<std::string> keys;
        std::string key;     // the member being read, in an object
        std::size_t next = 0;  // the next element's index, in an array
    };
    bool value() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().next;
        return true;
    }
    bool open(bool object) {
        value();
        if (frames_.size() >= static_cast<std::size_t>(fileLimits::kJsonDepth)) return false;
        frames_.push_back({object, {}, {}, 0});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }
    // The JSON pointer of the object at frames_[depth].
    std::string where(std::size_t depth) const {
        std::string p;
        for (std::size_t i = 0; i < depth; ++i)
            p += "/" + (frames_[i].object ? frames_[i].key : std::to_string(frames_[i].next - 1));
        return p.empty() ? "/" : p;
    }
    std::size_t max_;
    std::vector<Frame> frames_;
};

}  // namespace

std::vector<std::string> duplicateJsonKeys(std::string_view text, std::size_t max) {
    DuplicateFinder finder(max);
    try {
        nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
    } catch (const std::exception&) {
        return {};
    }
    return finder.found;
}

std::vector<std::string> duplicateJsonKeysInFile(const std::filesystem::path& file, std::size_t limit) {
    std::string text, error;
    if (!readRegularFile(file, limit, text, error)) return {};
    auto found = duplicateJsonKeys(text);
    for (std::string& line : found) line = file.string() + ": " + line;
    return found;
}

}  // namespace tri
