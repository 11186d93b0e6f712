// The preference store under a killed writer and on directories that cannot
// be written: read-only, full. Each runs in a child process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/prefs/Preferences.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {
constexpr int kKills = 200;
constexpr int kKeys = 200;  // a file of a few pages, so a torn write would show
constexpr int kSkipped = 77;
constexpr int kReady = -1;  // the writer has read the file and starts writing

fs::path freshDir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("triform-prefs-crash-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    return d;
}

std::string readAll(int fd) {
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    return s;
}

// Writes generation after generation: every key holds the generation number,
// and each completed write is reported on `fd`. Never returns.
[[noreturn]] void writeForever(const fs::path& dir, int fd) {
    LogCapture quiet;
    Preferences p(dir);
    const int ready = kReady;
    if (::write(fd, &ready, sizeof ready) != sizeof ready) ::_exit(1);
    for (int n = p.getInt("n");;) {
        ++n;
        p.setInt("n", n);
        for (int k = 0; k < kKeys; ++k) p.setInt("key" + std::to_string(k), n);
        p.setFloat("half", static_cast<float>(n) * 0.5f);
        p.flush();
        if (p.hasUnwrittenChanges() || ::write(fd, &n, sizeof n) != sizeof n) ::_exit(1);
    }
}

// Runs `body` in a child with a mount namespace of its own and a small tmpfs
// at `dir`; what it writes to the pipe is returned. Skips where mounting is
// not allowed.
std::string inTmpfs(const fs::path& dir, const char* options, void (*body)(const fs::path&, std::ostream&)) {
    fs::create_directories(dir);
    int fds[2];
    if (::pipe(fds) != 0) return "FAIL: pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(kSkipped);
        std::ostringstream out;
        body(dir, out);
        const std::string s = out.str();
        ::_exit(::write(fds[1], s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    const std::string got = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped) return "SKIP";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "FAIL: the child did not finish";
    return got;
}

// The checks in the child print "FAIL: ..." lines; nothing printed is a pass.
void expectThat(std::ostream& out, bool ok, const std::string& what) {
    if (!ok) out << "FAIL: " << what << '\n';
}
}  // namespace

TEST(PreferencesCrash, AKillAtAnyMomentLeavesTheValuesOfTheLastWriteOrTheOneBefore) {
    const fs::path dir = freshDir("kill");
    std::mt19937 rng(20261224);
    int fileGeneration = 0;  // what the file held before this child started
    int killedMidWrite = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeForever(dir, fds[1]);
        }
        ::close(fds[1]);
        int first = 0;  // the kill falls among the writes, not in the start-up
        ASSERT_EQ(::read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        ASSERT_EQ(first, kReady);
        // Every other writer is killed only after its first write is done, so
        // the file moves on however slow the disk and the writer thread are
        // (a loaded machine, a sanitizer build); the others may die before it.
        int firstDone = fileGeneration;
        if (kill % 2 == 1) {
            ASSERT_EQ(::read(fds[0], &firstDone, sizeof firstDone), static_cast<ssize_t>(sizeof firstDone));
            ASSERT_EQ(firstDone, fileGeneration + 1);
        }
        ::usleep(static_cast<useconds_t>(rng() % 8000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        const std::string reports = readAll(fds[0]);
        ::close(fds[0]);
        int lastDone = firstDone;
        if (reports.size() >= sizeof(int)) std::memcpy(&lastDone, reports.data() + reports.size() - sizeof(int), sizeof(int));

        LogCapture cap;
        Preferences p(dir);
        ASSERT_TRUE(cap.diagnostics().empty()) << "after kill " << kill << ": " << cap.diagnostics()[0];
        const int n = p.getInt("n");
        ASSERT_TRUE(n == lastDone || n == lastDone + 1) << "after kill " << kill << ": file holds " << n << ", last write done " << lastDone;
        killedMidWrite += n == lastDone + 1;
        if (n == 0) {  // killed before the first write: no file, no values
            ASSERT_FALSE(p.hasKey("key0"));
        } else {
            for (int k = 0; k < kKeys; ++k) ASSERT_EQ(p.getInt("key" + std::to_string(k), -1), n) << "a mixture after kill " << kill;
            ASSERT_EQ(p.getFloat("half", -1), static_cast<float>(n) * 0.5f);
        }
        fileGeneration = n;
    }
    EXPECT_GE(fileGeneration, kKills / 2) << "the writers wrote";
    for (auto& f : fs::directory_iterator(dir))
        EXPECT_EQ(f.path().filename().string().find(".corrupt"), std::string::npos) << f.path();
    RecordProperty("killedBetweenRenameAndReport", killedMidWrite);
}

TEST(PreferencesCrash, AReadOnlyDirectoryIsReportedOnceAndTheGameKeepsItsValues) {
    const std::string got = inTmpfs(freshDir("readonly"), "size=64k", [](const fs::path& dir, std::ostream& out) {
        std::ofstream(dir / "prefs.json") << R"({"Level": 4})";
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ::_exit(kSkipped);
        LogCapture cap;
        Preferences p(dir);
        expectThat(out, p.getInt("Level") == 4, "the values are read");
        for (int frame = 0; frame < 10; ++frame) {
            p.setInt("Level", 5 + frame);
            p.endFrame();
        }
        p.flush();
        expectThat(out, p.getInt("Level") == 14, "the values stay in memory");
        expectThat(out, cap.diagnostics().size() == 1, "one report, not one per frame");
        expectThat(out, !cap.diagnostics().empty() && cap.diagnostics()[0].find("Read-only file system") != std::string::npos,
                   "the system's reason is given");
    });
    if (got == "SKIP") GTEST_SKIP() << "no tmpfs can be mounted here (needs root and a mount namespace)";
    EXPECT_EQ(got, "");
}

TEST(PreferencesCrash, AFullDiskIsReportedOnceAndWritingResumesWhenThereIsRoom) {
    const std::string got = inTmpfs(freshDir("full"), "size=64k", [](const fs::path& dir, std::ostream& out) {
        {
            std::ofstream fill(dir / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fs::file_size(dir / "filler") < (1u << 20)) fill.flush();
        }
        LogCapture cap;
        Preferences p(dir);
        for (int frame = 0; frame < 10; ++frame) {
            p.setInt("Level", frame);
            p.endFrame();
        }
        p.flush();
        expectThat(out, p.hasUnwrittenChanges(), "nothing could be written");
        expectThat(out, cap.diagnostics().size() == 1, "one report, not one per frame");
        expectThat(out, !cap.diagnostics().empty() && cap.diagnostics()[0].find("No space left on device") != std::string::npos,
                   "the system's reason is given: " + (cap.diagnostics().empty() ? std::string() : cap.diagnostics()[0]));
        fs::remove(dir / "filler");
        p.flush();
        expectThat(out, !p.hasUnwrittenChanges(), "written once there is room");
        expectThat(out, cap.diagnostics().size() == 2 && cap.diagnostics()[1].find("again") != std::string::npos, "the recovery is reported");
        int leftovers = 0;
        for (auto& f : fs::directory_iterator(dir)) leftovers += f.path().filename().string().find(".tmp") != std::string::npos;
        expectThat(out, leftovers == 0, "no temporary file is left behind");
    });
    if (got == "SKIP") GTEST_SKIP() << "no tmpfs can be mounted here (needs root and a mount namespace)";
    EXPECT_EQ(got, "");
}
