#pragma once
// The preference file's writer: a thread of its own that puts the newest
// values on disk, so that a frame never waits for the file system (a write
// with its fsyncs costs from a fraction of a millisecond to tens of them).
//
// The game thread hands over a copy of its values (submit()); the writer wakes,
// takes the newest copy and writes it. Copies handed over while a write is under
// way replace one another: many changes become one write of the newest values,
// and the newest is always written. Each write goes to a temporary file of its
// own (created exclusively), is flushed to disk and renamed over prefs.json,
// and the directory is flushed too: a crash at any moment leaves the old values
// or the new ones, never a mixture.
//
// The writer never logs: what each write came to is collected by the game
// thread (poll()), which reports problems in its own words. wait() blocks until
// everything handed over has been tried; the destructor writes what is still
// handed over and joins the thread.
//
// The advisory lock on the directory (prefs.json.lock) lives here too: the game
// thread may take it before the first submit(), the writer thread afterwards.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/prefs/PrefsFile.h"

namespace tri {

class PrefsWriter {
public:
    // What the writes finished since the last poll() came to.
    struct Outcome {
        int written = 0;                 // files written
        std::uint64_t writtenVersion = 0;  // the newest version on disk (0: none yet)
        bool lastFailed = false;         // the last write tried failed
        std::string problem;             // the last failure's reason, empty when none failed
    };

    explicit PrefsWriter(std::filesystem::path directory);
    ~PrefsWriter();  // writes what is handed over, then joins the thread
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    // Starts the writer's thread now (the store does when it is made), so
    // that no frame pays for a thread's creation: the first change of a
    // session is often made in a frame the player watches (a level completed).
    // Does nothing when the thread runs; a system that gives no thread leaves
    // it to submit(), which then writes on the caller's thread.
    void start() noexcept;
    // The game thread's only waits are for this mutex, which the writer holds
    // just long enough to take a copy or leave a result, never while it writes.
    // `version` grows with every change; a copy replaces an older one not yet
    // taken. The first call starts the thread if start() did not.
    void submit(const PrefMap& values, std::uint64_t version);
    Outcome poll();
    // Blocks until every copy handed over has been tried.
    void wait();

    // Takes the directory's lock if this store does not hold it yet. Before the
    // first submit() only (afterwards the writer thread owns the lock).
    bool takeLock(std::string& problem);

private:
    using Entries = std::vector<std::pair<std::string, PrefValue>>;
    void run();
    bool write(const Entries& values, std::string& problem);

    std::filesystem::path dir_;
    int lockFd_ = -1;      // prefs.json.lock, open while the store lives
    bool locked_ = false;  // this store holds the lock and may write

    std::mutex mutex_;
    std::condition_variable wake_;  // a copy is handed over, or the writer must stop
    std::condition_variable idle_;  // a write finished
    Entries pending_;               // the newest copy handed over (its strings reused from one copy to the next)
    std::uint64_t pendingVersion_ = 0;
    bool hasPending_ = false;
    bool busy_ = false;  // a copy is being written
    bool stop_ = false;
    Outcome outcome_;  // gathered since the last poll()
    std::thread thread_;
};

}  // namespace tri
