#pragma once
// Records a window run as a scenario that `triform run` replays headless to
// the same outcome: the player's input as the engine was fed it, each frame's
// real time, the seed, the platform, the screen size, the preferences the run
// started from, the rewarded videos' overlay and its Skip button, the
// inspector's edits, and at the end `expect` lines for the
// scene, the time scale, the sound pause, the kill counters and the
// preferences as they stood when the window closed.
//
//   Recorder rec;
//   if (!rec.open("bug.scn", why)) ...            // before the window opens
//   rec.begin(engine, buildList, seed);           // before the first scene loads
//   rec.sceneLoaded(engine.sceneIndex());
//   dt = rec.frame(engine, dt);                   // before each runFrame
//   rec.frameEnded(engine);                       // after it
//   rec.note("set timescale = 0");                // an edit made by hand
//   if (!rec.finish(engine, why)) ...             // after the last frame
//
// Input is read from the engine's input feed just before the frame that sees
// it, so whatever the window did to the device's events (touch-made mouse
// events dropped, presses held back by an overlay) is what is recorded.
// Frame times are rounded to whole microseconds before the frame runs, so the
// file holds them exactly in a few digits; runs of one frame time become
// `advance N frames`.
//
// The file is written to a temporary file beside it (FILE.tmp-XXXXXX) as the
// run goes and renamed over FILE only when complete and flushed to disk: a
// run that ends in a crash leaves the temporary file, never a FILE that looks
// complete. A write failure is kept and reported by finish().
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/LocalAdService.h"

namespace tri::app {

// The smallest and largest frame time a recording holds (those a scenario's
// `frames` line takes); a frame outside is recorded, and played, as the bound.
inline constexpr double kMinRecordedFrame = 1e-6;
inline constexpr double kMaxRecordedFrame = 10.0;
// At most this many frame times on one `frames` line.
inline constexpr size_t kFramesPerLine = 16;

// A real frame time as recorded and played: whole microseconds within the bounds.
double recordedFrameTime(double seconds);
// A number as a scenario line writes it, read back as the same double.
std::string numberText(double v);
// A text in double quotes as the scenario parser reads it back.
std::string scenarioQuoted(const std::string& s);
// The scenario line for one fed input event; empty for one a scenario cannot name.
std::string eventLine(const InputSource::Event& e);

// Turns a run of frame times into `frames` and `advance` lines.
class FrameTimeLines {
public:
    void add(double seconds) { pending_.push_back(seconds); }
    bool empty() const { return pending_.empty(); }
    // The lines for what was added since the last take. A run of one frame
    // time becomes `frametime T` (when it changes) and `advance N frames`;
    // lone frames go on `frames` lines.
    std::vector<std::string> take();

private:
    std::vector<double> pending_;
    double current_ = 1.0 / 60.0;  // a scenario's frame time before any `frametime`
};

class Recorder {
public:
    Recorder() = default;
    // Unfinished: a recording that played frames is left under its temporary
    // name, one that played none is removed.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Makes the temporary file beside `file`; false with the reason when it cannot.
    bool open(const std::filesystem::path& file, std::string& error);
    // The set-up lines: the build list, the seed, the preferences the run starts from.
    void begin(Engine& engine, const std::filesystem::path& buildList, uint64_t seed);
    void sceneLoaded(int buildIndex);
    // Before each frame: what changed in the platform and the screen, the input
    // fed since the last frame; returns the frame time to run (and recorded).
    double frame(Engine& engine, double realSeconds);
    // After each frame: whether a rewarded video's overlay is showing, so that
    // one gone by the next frame was skipped by the player (`skip ad`).
    void frameEnded(Engine& engine);
    // A line applied by hand between frames (an inspector edit), at its place.
    void note(const std::string& line);
    // The closing `expect` lines; flushes, renames over the file. False with the
    // reason when the file could not be written completely.
    bool finish(Engine& engine, std::string& error);

    const std::filesystem::path& file() const { return file_; }
    // Bytes written so far.
    size_t size() const { return written_ + buffer_.size(); }

private:
    void line(const std::string& text);
    void flushTimes();
    void flushBuffer();

    std::filesystem::path file_, temp_;
    int fd_ = -1;
    std::string buffer_;
    size_t written_ = 0;
    long long frames_ = 0;
    std::string error_;  // the first write failure
    FrameTimeLines times_;
    std::optional<PlatformKind> platform_ = PlatformKind::Phone;  // as a scenario starts
    std::pair<int, int> screen_{1920, 1080};
    AdMode adMode_ = AdMode::Watched;  // as a scenario starts
    bool overlayAfterFrame_ = false;
};

}  // namespace tri::app
