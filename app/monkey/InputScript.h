#pragma once
// The monkey's input written down as a scenario (docs/scenarios.md) that
// `triform run` plays back headless to the same game: the set-up (build list,
// seed, platform, screen, rewarded videos), the scene it starts in, every
// input event between the frames, the frames (all of one frame time, so runs
// of them become `advance N frames`), restarts of the program, and at the end
// the checks that held or failed.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/prefs/PrefsFile.h"
#include "platform/services/LocalAdService.h"

namespace tri::app {

class InputScript {
public:
    void setUp(const std::filesystem::path& buildList, uint64_t seed, PlatformKind platform, int width, int height, AdMode ads);
    // The events fed since the last frame, just before the frame that sees them.
    void input(const std::vector<InputSource::Event>& events);
    void frame() { ++pendingFrames_; }
    // The preferences the run starts from (a data directory that was given).
    void startsFrom(const PrefMap& values);
    // The first scene is built.
    void launched() { line("load scene 0"); }
    // The program was quit and started again (launched() follows).
    void restart() { line("restart"); }
    // Any line (a check, a comment), after the frames so far.
    void line(const std::string& text);

    const std::string& text();
    size_t size() const { return text_.size(); }
    // Writes the scenario; false with the reason when it cannot be written.
    bool save(const std::filesystem::path& file, std::string& error);

private:
    void flushFrames();

    std::string text_;
    long long pendingFrames_ = 0;
};

}  // namespace tri::app
