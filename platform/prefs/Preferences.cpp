#include "platform/prefs/Preferences.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"

namespace tri {

namespace {
constexpr const char* kFileName = "prefs.json";
constexpr const char* kLockName = "prefs.json.lock";
constexpr const char* kTempPrefix = "prefs.json.tmp-";
constexpr int kMaxAsideTries = 1000;

std::string systemReason(int err) { return std::strerror(err); }

// Flushes a directory's entries (the rename) to disk.
void syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse a directory fsync; the rename stands all the same
    ::close(fd);
}
}  // namespace

Preferences::Preferences(std::filesystem::path directory) : dir_(std::move(directory)) {
    try {
        load();
    } catch (const std::exception& e) {  // only memory can run out here
        diagnostic("preferences in " + dir_.string() + " cannot be read (" + e.what() + "); starting from defaults");
        values_.clear();
    }
}

Preferences::~Preferences() {
    flush();
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

std::filesystem::path Preferences::dataDirectory(const char* xdgDataHome, const char* home, std::string& problem) {
    problem.clear();
    if (xdgDataHome && *xdgDataHome) {
        const std::filesystem::path x(xdgDataHome);
        if (x.is_absolute()) return x / "triform";
        // A relative XDG_DATA_HOME is invalid and to be ignored.
    }
    if (home && *home) {
        const std::filesystem::path h(home);
        if (h.is_absolute()) return h / ".local" / "share" / "triform";
        problem = "HOME is not an absolute path";
    } else {
        problem = "neither XDG_DATA_HOME nor HOME is set";
    }
    return {};
}

std::filesystem::path Preferences::defaultDirectory() {
    std::string problem;
    auto dir = dataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), problem);
    if (dir.empty())
        diagnostic("no data directory for preferences (" + problem + "); they are kept in memory only (--prefs DIR chooses one)");
    return dir;
}

std::filesystem::path Preferences::filePath() const { return dir_.empty() ? std::filesystem::path() : dir_ / kFileName; }

bool Preferences::takeLock(std::string& problem) {
    if (locked_) return true;
    if (lockFd_ < 0) {
        lockFd_ = ::open((dir_ / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ < 0) {
            problem = "cannot create " + std::string(kLockName) + ": " + systemReason(errno);
            return false;
        }
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        problem = errno == EWOULDBLOCK ? "another running game shares this data directory and writes it; this one keeps its changes in memory until that one ends"
                                       : "cannot lock " + std::string(kLockName) + ": " + systemReason(errno);
        return false;
    }
    locked_ = true;
    // Temporary files left by a writer that was killed: only lock holders
    // write, so none of them is in use.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(kTempPrefix, 0) == 0) std::filesystem::remove(it->path(), ec);
    return true;
}

void Preferences::load() {
    if (dir_.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(dir_, ec)) {
        std::string problem;
        if (!takeLock(problem)) {
            diagnostic("preferences in " + dir_.string() + ": " + problem);
            reported_ = problem;  // said once; flush stays quiet while it holds
        }
    }
    const auto path = filePath();
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;  // a first start
    std::string text, problem;
    if (!readRegularFile(path, fileLimits::kPreferences, text, problem)) {
        // readRegularFile names the file first; the line below names it already.
        if (problem.rfind(path.string() + ": ", 0) == 0) problem.erase(0, path.string().size() + 2);
        setAside(problem);
        return;
    }
    if (!parsePrefsText(text, values_, problem)) {
        setAside("is corrupt (" + problem + ")");
        return;
    }
    for (const std::string& d : duplicateJsonKeys(text)) diagnostic("preferences file " + path.string() + ": " + d + "; the last is used");
}

// Keeps the bad file for a human to look at, under a name no other set-aside
// file has (two in one second get -2, -3, ...), and starts from defaults.
void Preferences::setAside(const std::string& problem) {
    values_.clear();
    const auto path = filePath();
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = path.string() + ".corrupt-" + std::to_string(stamp);
    std::string aside;
    int err = 0;
    for (int n = 1; n <= kMaxAsideTries; ++n) {
        aside = n == 1 ? base : base + "-" + std::to_string(n);
        // Never replaces: a name taken by an earlier copy fails with EEXIST.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            err = 0;
            break;
        }
        err = errno;
        if (err == EINVAL || err == ENOSYS) {  // a file system without no-replace renames
            if (::link(path.c_str(), aside.c_str()) == 0) {
                ::unlink(path.c_str());
                err = 0;
                break;
            }
            err = errno;
        }
        if (err != EEXIST) break;
    }
    const std::string what = "preferences file " + path.string() + " " + problem;
    if (err == 0)
        diagnostic(what + "; kept as " + aside + ", starting from defaults");
    else
        diagnostic(what + "; cannot keep it aside (" + systemReason(err) + "), starting from defaults");
}

int Preferences::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.isFloat) return def;
    return it->second.i;
}

float Preferences::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.isFloat) return def;
    return it->second.f;
}

void Preferences::set(std::string_view key, PrefValue v) {
    if (!isValidUtf8(key)) {
        diagnostic("preference key is not valid UTF-8 text; not stored");
        return;
    }
    if (v.isFloat && !std::isfinite(v.f)) {
        diagnostic("preference '" + std::string(key) + "': " + std::to_string(v.f) + " is not a finite number; not stored");
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end() && it->second == v) return;  // nothing changes, nothing is written
    if (it == values_.end())
        values_.emplace(std::string(key), v);
    else
        it->second = v;
    dirty_ = true;
}

void Preferences::setInt(std::string_view key, int value) { set(key, PrefValue{false, value, 0}); }
void Preferences::setFloat(std::string_view key, float value) { set(key, PrefValue{true, 0, value}); }
bool Preferences::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Preferences::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Preferences::write(std::string& problem) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        problem = "cannot create the directory: " + ec.message();
        return false;
    }
    if (!std::filesystem::is_directory(dir_, ec)) {
        problem = "not a directory";
        return false;
    }
    if (!takeLock(problem)) return false;
    const std::string text = formatPrefsText(values_);
    // A temporary file of this write's own, created exclusively (mkstemp), in
    // the same directory so the rename is atomic.
    std::string tmp = (dir_ / kTempPrefix).string() + "XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot create a temporary file: " + systemReason(errno);
        return false;
    }
    int err = 0;
    for (std::size_t off = 0; off < text.size() && err == 0;) {
        const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n > 0)
            off += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            err = errno;
        else if (n == 0)
            err = EIO;
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && std::rename(tmp.c_str(), filePath().c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        problem = systemReason(err);
        return false;
    }
    syncDirectory(dir_);
    return true;
}

void Preferences::flush() noexcept {
    if (!dirty_ || dir_.empty()) return;
    try {
        std::string problem;
        if (!write(problem)) {
            // Once per reason, not once per frame: the game retries quietly.
            if (problem != reported_) {
                diagnostic("cannot write preferences to " + filePath().string() + ": " + problem + "; keeping them in memory and trying again");
                reported_ = problem;
            }
            return;  // stays dirty: the next frame tries again
        }
        if (!reported_.empty()) {
            diagnostic("preferences written to " + filePath().string() + " again");
            reported_.clear();
        }
        dirty_ = false;
        ++writes_;
    } catch (...) {
        // Only memory can run out here; the values stay dirty for the next try.
    }
}

}  // namespace tri
