#include "platform/prefs/Preferences.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

namespace {
constexpr const char* kFileName = "prefs.json";
}

Preferences::Preferences(std::filesystem::path directory) : dir_(std::move(directory)) { load(); }

Preferences::~Preferences() { flush(); }

std::filesystem::path Preferences::defaultDirectory() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "triform";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local" / "share" / "triform";
    return std::filesystem::path(".triform");
}

std::filesystem::path Preferences::filePath() const { return dir_.empty() ? std::filesystem::path() : dir_ / kFileName; }

void Preferences::load() {
    if (dir_.empty()) return;
    const auto path = filePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    std::string problem;
    if (!in) {
        problem = "cannot be read";
    } else {
        try {
            const auto doc = nlohmann::json::parse(ss.str());
            if (!doc.is_object()) throw std::runtime_error("not an object");
            std::map<std::string, Value, std::less<>> values;
            for (auto& [k, v] : doc.items()) {
                if (v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX)
                    values[k] = Value{false, v.get<int>(), 0};
                else if (float f = 0; v.is_number_float() && toFloat(v, f))
                    values[k] = Value{true, 0, f};
                else
                    throw std::runtime_error("bad value for key '" + k + "'");
            }
            values_ = std::move(values);
            return;
        } catch (const std::exception& e) {
            problem = std::string("is corrupt (") + e.what() + ")";
        }
    }
    // Keep the bad file aside for a human to look at; start from defaults.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto aside = path;
    aside += ".corrupt-" + std::to_string(stamp);
    std::filesystem::rename(path, aside, ec);
    diagnostic("preferences file " + path.string() + " " + problem + "; kept as " + aside.string() + ", starting from defaults");
    values_.clear();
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

void Preferences::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == v) return;  // nothing changes, nothing is written
    if (it == values_.end())
        values_.emplace(std::string(key), v);
    else
        it->second = v;
    dirty_ = true;
}

void Preferences::setInt(std::string_view key, int value) { set(key, Value{false, value, 0}); }
void Preferences::setFloat(std::string_view key, float value) { set(key, Value{true, 0, value}); }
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

void Preferences::flush() {
    if (!dirty_ || dir_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        if (v.isFloat)
            doc[k] = static_cast<double>(v.f);
        else
            doc[k] = v.i;
    }
    std::string text = doc.dump(2);
    text += '\n';
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const auto path = filePath();
    auto tmp = path;
    tmp += ".tmp";
    // Write, flush to disk, then rename over the old file: a crash leaves either
    // the old or the new file, never half of one.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    size_t off = 0;
    while (ok && off < text.size()) {
        const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n <= 0) ok = false;
        else off += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (fd >= 0) ::close(fd);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        diagnostic("cannot write preferences to " + path.string() + "; will try again");
        return;  // stays dirty: the next frame tries again
    }
    dirty_ = false;
    ++writes_;
}

}  // namespace tri
