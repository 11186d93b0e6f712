#pragma once
// The preference store: integer and float values by string key, persisted in
// one JSON file (prefs.json) in a directory. A key never written reads 0 or the
// caller's default. Writes are atomic (temporary file, flush, rename) and
// coalesced: setting a key to the value it already holds writes nothing, and
// many sets in one frame are written once by endFrame(). flush() writes at once
// (scene switch, exit). A corrupt or unreadable file is kept aside under a new
// name, reported in one diagnostic line, and the store starts from defaults.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tri {

class Preferences {
public:
    // An empty directory keeps the store in memory only (nothing is written).
    explicit Preferences(std::filesystem::path directory = {});
    ~Preferences();  // flushes
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The user's default directory: $XDG_DATA_HOME/triform, else ~/.local/share/triform.
    static std::filesystem::path defaultDirectory();

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes now if anything changed since the last write.
    void flush();
    // Called by the engine once per frame: writes what this frame changed.
    void endFrame() { flush(); }

    const std::filesystem::path& directory() const { return dir_; }
    std::filesystem::path filePath() const;
    // How many times the file was written (tests check coalescing with it).
    int writeCount() const { return writes_; }

private:
    struct Value {
        bool isFloat = false;
        int i = 0;
        float f = 0;
        bool operator==(const Value&) const = default;
    };
    void load();
    void set(std::string_view key, Value v);

    std::filesystem::path dir_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    int writes_ = 0;
};

}  // namespace tri
