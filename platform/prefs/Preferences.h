#pragma once
// The preference store: integer and float values by string key, persisted in
// one JSON file (prefs.json) in a directory. A key never written reads 0 or the
// caller's default.
//
// Reads and sets never touch the disk: the values live in memory, and a
// writer thread of the store's own (PrefsWriter, started with the store, so
// the frame of a session's first change does not make a thread) puts them in
// the file. Writes are coalesced: setting a key to the value it already holds
// writes nothing; what a frame changed is handed to the writer once by
// endFrame(), and copies handed over while the writer is busy become one write
// of the newest values.
// writeSoon() hands over at once (a scene switch); flush() hands over and
// waits until the file is written or the write failed (exit, quit). What was
// handed over is written before the store is gone, the destructor included.
// Each write is atomic: a crash at any moment leaves the old values or the
// new ones, never a mixture.
//
// One game writes a data directory at a time: the store holds an advisory lock
// (prefs.json.lock). A second game on the same directory says once that it
// shares it, reads the values, keeps its own changes in memory and writes them
// only once the lock is free. A directory that cannot be written (read-only,
// full, not a directory) is reported once with the system's reason, again only
// when the reason changes or writing works again; the game goes on with its
// values in memory and tries again each frame. Problems are reported from the
// game's thread, at the first endFrame() or flush() after the failed write.
//
// A corrupt or unreadable file, or one larger than fileLimits::kPreferences,
// is kept aside under a name of its own (prefs.json.corrupt-<time>[-N]),
// reported in one diagnostic line, and the store starts from defaults. Nothing
// here throws, the destructor included.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/prefs/PrefsFile.h"
#include "platform/prefs/PrefsWriter.h"

namespace tri {

class Preferences {
public:
    // An empty directory keeps the store in memory only (nothing is written).
    explicit Preferences(std::filesystem::path directory = {});
    ~Preferences();  // flushes
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Where the user's preferences live, following the XDG rules:
    // $XDG_DATA_HOME/triform when that is an absolute path (a relative one is
    // ignored), else $HOME/.local/share/triform when HOME is absolute. Empty
    // when neither holds, with `problem` saying why.
    static std::filesystem::path dataDirectory(const char* xdgDataHome, const char* home, std::string& problem);
    // dataDirectory() from the environment; when there is none it reports so
    // once and returns empty (preferences in memory only).
    static std::filesystem::path defaultDirectory();

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    // A key that is not valid UTF-8, or a float that is not finite, cannot be
    // kept in the file: it is refused with a diagnostic and nothing changes.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    bool hasKey(std::string_view key) const;
    // Every key and its value, in key order (the inspector, a recorder).
    const PrefMap& values() const { return values_; }
    void deleteKey(std::string_view key);
    void deleteAll();

    // Hands what changed to the writer and waits until it is on disk or the
    // write failed (reported here).
    void flush() noexcept;
    // Hands what changed to the writer without waiting (a scene switch).
    void writeSoon() noexcept;
    // Called by the engine once per frame: reports what the writer finished,
    // hands it what this frame changed, and retries a failed write.
    void endFrame() noexcept { writeSoon(); }

    const std::filesystem::path& directory() const { return dir_; }
    std::filesystem::path filePath() const;
    // How many times the file was written, as far as the game has heard from
    // the writer (at endFrame() and flush()).
    int writeCount() const { return writes_; }
    // Whether anything set is not yet known to be on disk.
    bool hasUnwrittenChanges() const { return version_ != written_; }

private:
    void load();
    void set(std::string_view key, PrefValue v);
    void changed() { ++version_; }
    void collect();  // hears from the writer
    void handOver();
    void setAside(const std::string& problem);

    std::filesystem::path dir_;
    PrefMap values_;
    std::uint64_t version_ = 0;  // grows with every change; 0 is the file as read
    std::uint64_t handed_ = 0;   // the newest version handed to the writer
    std::uint64_t written_ = 0;  // the newest version known to be on disk
    bool retry_ = false;         // the last write failed: hand the values over again
    int writes_ = 0;
    std::string reported_;  // the write problem last reported, empty when writing works
    PrefsWriter writer_;    // last: joined before the values go
};

}  // namespace tri
