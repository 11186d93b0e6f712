#include "platform/prefs/Preferences.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"

namespace tri {

namespace {
constexpr const char* kFileName = "prefs.json";
constexpr int kMaxAsideTries = 1000;

std::string systemReason(int err) { return std::strerror(err); }
}  // namespace

Preferences::Preferences(std::filesystem::path directory) : dir_(std::move(directory)), writer_(dir_) {
    try {
        load();
    } catch (const std::exception& e) {  // only memory can run out here
        diagnostic("preferences in " + dir_.string() + " cannot be read (" + e.what() + "); starting from defaults");
        values_.clear();
    }
    if (!dir_.empty()) writer_.start();  // after load(): the lock is the game thread's until the first hand-over
}

Preferences::~Preferences() { flush(); }  // the writer's thread is joined after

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

void Preferences::load() {
    if (dir_.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(dir_, ec)) {
        std::string problem;
        if (!writer_.takeLock(problem)) {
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
    changed();
}

void Preferences::setInt(std::string_view key, int value) { set(key, PrefValue{false, value, 0}); }
void Preferences::setFloat(std::string_view key, float value) { set(key, PrefValue{true, 0, value}); }
bool Preferences::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changed();
}

void Preferences::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    changed();
}

void Preferences::collect() {
    PrefsWriter::Outcome o = writer_.poll();
    // Once per reason, not once per frame: the game retries quietly.
    if (!o.problem.empty() && o.problem != reported_) {
        diagnostic("cannot write preferences to " + filePath().string() + ": " + o.problem + "; keeping them in memory and trying again");
        reported_ = std::move(o.problem);
    }
    if (o.written > 0) {
        writes_ += o.written;
        if (o.writtenVersion > written_) written_ = o.writtenVersion;
    }
    if (o.written == 0 && !o.lastFailed) return;  // nothing finished since
    if (!o.lastFailed && !reported_.empty()) {
        diagnostic("preferences written to " + filePath().string() + " again");
        reported_.clear();
    }
    retry_ = o.lastFailed;
}

void Preferences::handOver() {
    if (version_ == written_ || (version_ == handed_ && !retry_)) return;
    writer_.submit(values_, version_);
    handed_ = version_;
    retry_ = false;
}

void Preferences::writeSoon() noexcept {
    if (dir_.empty()) return;
    try {
        collect();
        handOver();
    } catch (...) {
        // Only memory can run out here; the values stay unwritten for the next try.
    }
}

void Preferences::flush() noexcept {
    if (dir_.empty()) return;
    try {
        collect();
        handOver();
        writer_.wait();
        collect();
    } catch (...) {
        // Only memory can run out here; the values stay unwritten for the next try.
    }
}

}  // namespace tri
