/*
 * Sends each line to a replaceable sink, or to standard error while that sink is empty; LogCapture
 * swaps in its own pair and puts the old ones back when destroyed.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace tri {
namespace {
// Built on first use, so a line logged during static initialisation finds a constructed sink.
LogSink& debugSink() {
    static LogSink s;
    return s;
}
LogSink& diagSink() {
    static LogSink s;
    return s;
}
}  // namespace

void debugLog(std::string_view line) {
    if (auto& s = debugSink())
        s(line);
    else
        std::cerr << line << '\n';
}

LogSink setDebugLogSink(LogSink sink) { return std::exchange(debugSink(), std::move(sink)); }

void diagnostic(std::string_view line) {
    if (auto& s = diagSink())
        s(line);
    else
        std::cerr << "triform: " << line << '\n';
}

LogSink setDiagnosticSink(LogSink sink) { return std::exchange(diagSink(), std::move(sink)); }

LogCapture::LogCapture() {
    oldDebug_ = setDebugLogSink([this](std::string_view l) { debug_.emplace_back(l); });
    oldDiag_ = setDiagnosticSink([this](std::string_view l) { diag_.emplace_back(l); });
}

LogCapture::~LogCapture() {
    // Nested captures must end in reverse order of creation: each restores the sink it found,
    // which may point into an outer capture.
    setDebugLogSink(std::move(oldDebug_));
    setDiagnosticSink(std::move(oldDiag_));
}

bool LogCapture::hasDebug(std::string_view line) const {
    return std::find(debug_.begin(), debug_.end(), line) != debug_.end();
}

bool LogCapture::hasDiagnosticContaining(std::string_view part) const {
    return std::any_of(diag_.begin(), diag_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace tri
