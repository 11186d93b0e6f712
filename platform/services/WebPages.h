#pragma once
// Opens web pages in the system browser.
//
//   services(engine()).web().open(tri::WebPages::kStorePage);
//
// The addresses are build settings, looked up by key (loadSettings). Only http
// and https addresses are opened; anything else (file:, javascript:, a bare
// path, an address with spaces or control characters) is refused with a
// diagnostic. An accepted address is handed to `xdg-open` as one argument of
// posix_spawn, unchanged: no shell ever sees it, so quotes, semicolons and the
// like in an address are only characters. Headless runs record the address and
// open nothing.
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace tri {

class ServiceLog;

class WebPages {
public:
    // Keys of the build settings.
    static constexpr const char* kStorePage = "storePage";          // this game's store page
    static constexpr const char* kMakerListing = "makerListing";    // the maker's games
    static constexpr const char* kOtherGamePage = "otherGamePage";  // another of the maker's games
    static constexpr const char* kPrivacyPolicy = "privacyPolicy";

    explicit WebPages(ServiceLog& log) : log_(log) {}
    ~WebPages();
    WebPages(const WebPages&) = delete;
    WebPages& operator=(const WebPages&) = delete;

    // Sets the addresses from a JSON object {"storePage": "https://...", ...}.
    // Throws std::runtime_error naming the key when a value is not a string.
    void loadSettings(const nlohmann::json& links);
    void setAddress(std::string key, std::string address) { addresses_[std::move(key)] = std::move(address); }
    // The address of a key; empty when the build sets none.
    std::string address(std::string_view key) const;

    // Opens the page of a build-settings key. False (with a diagnostic) when the
    // key has no address, the address is refused, or the opener could not start.
    bool open(std::string_view key);
    // Opens an address directly, under the same rules.
    bool openAddress(const std::string& address);

    // True for an address this opener accepts.
    static bool acceptable(std::string_view address);

    // Headless (the default): record only.
    bool headless = true;
    // The program started for an accepted address.
    std::string opener = "xdg-open";

    // Addresses opened (or, headless, recorded as opened), oldest first.
    const std::vector<std::string>& opened() const { return opened_; }

    // Collects finished opener processes; wait = block until all have ended.
    void reap(bool wait = false);

private:
    ServiceLog& log_;
    std::map<std::string, std::string, std::less<>> addresses_;
    std::vector<std::string> opened_;
    std::vector<pid_t> children_;
};

}  // namespace tri
