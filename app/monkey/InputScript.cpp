/*
 * Builds a scenario script in memory: settings, starting preferences, then input events with the
 * frames between them. Frames wait as a count in pendingFrames_ until line() or text() turns them
 * into one advance command, which keeps each event at its place in time.
 */
#include "app/monkey/InputScript.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/window/Recorder.h"

namespace tri::app {

void InputScript::setUp(const std::filesystem::path& buildList, uint64_t seed, PlatformKind platform, int width, int height,
                        AdMode ads) {
    line("# The monkey's input (triform monkey); `triform run` plays it back headless.");
    line("build " + scenarioQuoted(buildList.string()));
    line("seed " + std::to_string(seed));
    // Before the first scene, so its scripts see them when they wake.
    line(std::string("platform ") + (platform == PlatformKind::Phone ? "phone" : "desktop"));
    line("screen " + std::to_string(width) + " " + std::to_string(height));
    if (ads == AdMode::Skipped) line("ads skipped");
    if (ads == AdMode::Failed) line("ads failed");
}

void InputScript::startsFrom(const PrefMap& values) {
    for (const auto& [key, v] : values) {
        // A float keeps a point, so the replay sets a float and not an int.
        std::string value = v.isFloat ? numberText(v.f) : std::to_string(v.i);
        // "2" becomes "2.0", while "0.5" and "1e+20" stay as they are.
        if (v.isFloat && value.find_first_of(".e") == std::string::npos) value += ".0";
        line("set pref " + scenarioQuoted(key) + " = " + value);
    }
}

void InputScript::flushFrames() {
    if (pendingFrames_ == 0) return;
    const long long n = pendingFrames_;
    // Cleared before line() is called, because line() flushes pending frames itself and the two
    // would otherwise call each other without end.
    pendingFrames_ = 0;
    line("advance " + std::to_string(n) + (n == 1 ? " frame" : " frames"));
}

void InputScript::input(const std::vector<InputSource::Event>& events) {
    for (const InputSource::Event& e : events) {
        const std::string l = eventLine(e);
        // An event with no script form is skipped without a flush, so the frame count runs on
        // across it.
        if (!l.empty()) line(l);
    }
}

void InputScript::line(const std::string& text) {
    if (pendingFrames_ > 0) flushFrames();
    text_ += text;
    text_ += '\n';
}

const std::string& InputScript::text() {
    // Frames after the last event would otherwise be missing from the end of the script.
    flushFrames();
    return text_;
}

bool InputScript::save(const std::filesystem::path& file, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text();
    // Closing first forces out buffered data, so the one check below covers a failed open, write
    // or flush.
    out.close();
    if (!out) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tri::app
