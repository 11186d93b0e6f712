#pragma once
// A fresh install for a run of the program: an empty data directory of the
// run's own under the system's temporary folder, removed with everything in
// it when the run ends. `path()` is empty when none could be made (no usable
// temporary folder): the caller says so and stops.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tri::app {

class FreshDataDir {
public:
    // `prefix` names the folder, e.g. "triform-bot" → triform-bot-XXXXXX.
    explicit FreshDataDir(const std::string& prefix) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::string t = (base / (prefix + "-XXXXXX")).string();
        if (mkdtemp(t.data())) path_ = t;
    }
    ~FreshDataDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    FreshDataDir(const FreshDataDir&) = delete;
    FreshDataDir& operator=(const FreshDataDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tri::app
