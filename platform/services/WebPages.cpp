#include "platform/services/WebPages.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

#include "platform/engine/Log.h"
#include "platform/services/ServiceLog.h"

extern char** environ;

namespace tri {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// A refused address as JSON text in quotes: a newline or a control character
// in it cannot start a forged line in the log, and bytes that are not UTF-8
// show as U+FFFD.
std::string escaped(std::string_view a) {
    return nlohmann::json(std::string(a)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

WebPages::~WebPages() { reap(false); }

void WebPages::loadSettings(const nlohmann::json& links) {
    if (!links.is_object()) throw std::runtime_error("web page addresses: expected an object of key: address");
    for (auto it = links.begin(); it != links.end(); ++it) {
        if (!it->is_string()) throw std::runtime_error("web page address '" + it.key() + "': expected a string");
        addresses_[it.key()] = it->get<std::string>();
    }
}

std::string WebPages::address(std::string_view key) const {
    auto it = addresses_.find(key);
    return it == addresses_.end() ? std::string() : it->second;
}

bool WebPages::acceptable(std::string_view a) {
    std::string_view rest;
    if (startsWithNoCase(a, "https://"))
        rest = a.substr(8);
    else if (startsWithNoCase(a, "http://"))
        rest = a.substr(7);
    else
        return false;
    // A host must follow the scheme.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters are never part of an address
    return true;
}

bool WebPages::open(std::string_view key) {
    const std::string a = address(key);
    if (a.empty()) {
        log_.add("web: refused key=" + std::string(key) + " (no address in the build settings)");
        diagnostic("web page '" + std::string(key) + "': the build settings give no address");
        return false;
    }
    return openAddress(a);
}

bool WebPages::openAddress(const std::string& a) {
    if (!acceptable(a)) {
        log_.add("web: refused " + escaped(a));
        diagnostic("web page refused: only http and https addresses are opened: " + escaped(a));
        return false;
    }
    log_.add("web: open " + a);
    opened_.push_back(a);
    if (headless) return true;

    reap(false);
    // argv[1] is the address itself: one argument, exactly as given.
    std::string program = opener;
    std::string arg = a;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        diagnostic("web page: could not start " + opener + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

void WebPages::reap(bool wait) {
    for (size_t i = 0; i < children_.size();) {
        int status = 0;
        const pid_t r = waitpid(children_[i], &status, wait ? 0 : WNOHANG);
        if (r == children_[i] || (r < 0 && errno != EINTR)) {
            children_.erase(children_.begin() + static_cast<long>(i));
        } else if (r < 0) {
            continue;  // interrupted: try the same child again
        } else {
            ++i;  // still running
        }
    }
}

}  // namespace tri
