#pragma once
// Two separate outputs: the game's debug log (the few lines scripts write, such
// as "JoystickTouch") and the engine's own diagnostics (load errors, refused
// scene loads, failure-model stops). Both go to standard error by default and
// can be captured by tests.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

// The game's debug log.
void debugLog(std::string_view line);
using LogSink = std::function<void(std::string_view)>;
// Replaces the debug log sink (nullptr restores standard error). Returns the old one.
LogSink setDebugLogSink(LogSink sink);

// Engine diagnostics: one line per problem, prefixed "triform: " on standard error.
void diagnostic(std::string_view line);
LogSink setDiagnosticSink(LogSink sink);

// Captures both outputs for the lifetime of the object (tests, scenarios).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& debugLines() const { return debug_; }
    const std::vector<std::string>& diagnostics() const { return diag_; }
    bool hasDebug(std::string_view line) const;
    bool hasDiagnosticContaining(std::string_view part) const;

private:
    std::vector<std::string> debug_, diag_;
    LogSink oldDebug_, oldDiag_;
};

}  // namespace tri
