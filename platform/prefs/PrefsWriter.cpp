#include "platform/prefs/PrefsWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

namespace tri {

namespace {
constexpr const char* kFileName = "prefs.json";
constexpr const char* kLockName = "prefs.json.lock";
constexpr const char* kTempPrefix = "prefs.json.tmp-";

std::string systemReason(int err) { return std::strerror(err); }

// Flushes a directory's entries (the rename) to disk.
void syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse a directory fsync; the rename stands all the same
    ::close(fd);
}
}  // namespace

PrefsWriter::PrefsWriter(std::filesystem::path directory) : dir_(std::move(directory)) {}

PrefsWriter::~PrefsWriter() {
    {
        std::lock_guard lk(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();  // the writer first writes what is still handed over
    if (lockFd_ >= 0) ::close(lockFd_);      // releases the lock
}

void PrefsWriter::start() noexcept {
    if (thread_.joinable()) return;
    try {
        thread_ = std::thread(&PrefsWriter::run, this);
    } catch (const std::system_error&) {
        // No thread now: submit() tries again, and writes itself if it must.
    }
}

void PrefsWriter::submit(const PrefMap& values, std::uint64_t version) {
    {
        std::lock_guard lk(mutex_);
        // Assigning into the strings of an earlier copy reuses their storage:
        // once the keys are known, handing over allocates nothing.
        pending_.resize(values.size());
        std::size_t i = 0;
        for (const auto& [key, value] : values) {
            pending_[i].first.assign(key);
            pending_[i].second = value;
            ++i;
        }
        pendingVersion_ = version;
        hasPending_ = true;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&PrefsWriter::run, this);
        } catch (const std::system_error&) {
            // No thread to be had: this copy is written here, so nothing is lost.
            Entries entries;
            std::uint64_t v = 0;
            {
                std::lock_guard lk(mutex_);
                entries.swap(pending_);
                v = pendingVersion_;
                hasPending_ = false;
            }
            std::string problem;
            const bool ok = write(entries, problem);
            std::lock_guard lk(mutex_);
            if (ok) {
                ++outcome_.written;
                outcome_.writtenVersion = v;
            } else {
                outcome_.problem = std::move(problem);
            }
            outcome_.lastFailed = !ok;
            return;
        }
    }
    wake_.notify_one();
}

PrefsWriter::Outcome PrefsWriter::poll() {
    std::lock_guard lk(mutex_);
    Outcome o = std::move(outcome_);
    outcome_ = Outcome{};
    return o;
}

void PrefsWriter::wait() {
    std::unique_lock lk(mutex_);
    idle_.wait(lk, [&] { return !hasPending_ && !busy_; });
}

void PrefsWriter::run() {
#ifdef SCHED_BATCH
    // A batch thread never takes the processor from the game's thread when it
    // is woken: the frame that hands over a copy goes on, and the write runs
    // on a processor with room or once the frame is done. The write's timing
    // is the only thing that changes; a system that refuses keeps the default.
    const sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
#endif
    Entries working;
    std::unique_lock lk(mutex_);
    for (;;) {
        wake_.wait(lk, [&] { return hasPending_ || stop_; });
        if (!hasPending_) return;  // told to stop, and everything is written
        // The copy's buffer goes to the writer; the writer's last one is
        // filled by the next submit().
        working.swap(pending_);
        const std::uint64_t version = pendingVersion_;
        hasPending_ = false;
        busy_ = true;
        lk.unlock();
        std::string problem;
        bool ok = false;
        try {
            ok = write(working, problem);
        } catch (const std::exception& e) {  // only memory can run out here
            problem = e.what();
        }
        lk.lock();
        busy_ = false;
        if (ok) {
            ++outcome_.written;
            outcome_.writtenVersion = version;
        } else {
            outcome_.problem = std::move(problem);
        }
        outcome_.lastFailed = !ok;
        idle_.notify_all();
    }
}

bool PrefsWriter::takeLock(std::string& problem) {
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

bool PrefsWriter::write(const Entries& entries, std::string& problem) {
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
    const std::string text = formatPrefsText(PrefMap(entries.begin(), entries.end()));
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
    if (err == 0 && std::rename(tmp.c_str(), (dir_ / kFileName).c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        problem = systemReason(err);
        return false;
    }
    syncDirectory(dir_);
    return true;
}

}  // namespace tri
