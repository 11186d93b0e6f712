#pragma once
// The preference store: integer and float values by string key, persisted in
// one JSON file (prefs.json) in a directory. A key never written reads 0 or the
// caller's default.
//
// Writes are coalesced: setting a key to the value it already holds writes
// nothing, and many sets in one frame are written once by endFrame(); flush()
// writes at once (scene switch, exit). Each write goes to a temporary file of
// its own (created exclusively), is flushed to disk and renamed over
// prefs.json, and the directory is flushed too: a crash at any moment leaves
// the old values or the new ones, never a mixture.
//
// One game writes a data directory at a time: the store holds an advisory lock
// (prefs.json.lock). A second game on the same directory says once that it
// shares it, reads the values, keeps its own changes in memory and writes them
// only once the lock is free. A directory that cannot be written (read-only,
// full, not a directory) is reported once with the system's reason, again only
// when the reason changes or writing works again; the game goes on with its
// values in memory and tries again each frame.
//
// A corrupt or unreadable file, or one larger than fileLimits::kPreferences,
// is kept aside under a name of its own (prefs.json.corrupt-<time>[-N]),
// reported in one diagnostic line, and the store starts from defaults. Nothing
// here throws, the destructor included.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/prefs/PrefsFile.h"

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

    // Writes now if anything changed since the last write.
    void flush() noexcept;
    // Called by the engine once per frame: writes what this frame changed.
    void endFrame() noexcept { flush(); }

    const std::filesystem::path& directory() const { return dir_; }
    std::filesystem::path filePath() const;
    // How many times the file was written (tests check coalescing with it).
    int writeCount() const { return writes_; }
    // Whether anything set is not yet on disk.
    bool hasUnwrittenChanges() const { return dirty_; }

private:
    void load();
    void set(std::string_view key, PrefValue v);
    bool takeLock(std::string& problem);
    bool write(std::string& problem);
    void setAside(const std::string& problem);

    std::filesystem::path dir_;
    PrefMap values_;
    bool dirty_ = false;
    int writes_ = 0;
    int lockFd_ = -1;        // prefs.json.lock, open while the store lives
    bool locked_ = false;    // this store holds the lock and may write
    std::string reported_;   // the write problem last reported, empty when writing works
};

}  // namespace tri
