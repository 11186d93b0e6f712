#pragma once
// The process-wide sound state: the global sound pause and the record of what
// would play.
//
//   tri::Audio::setPaused(true);   // "pause all game sound"; survives scene loads
//   tri::Audio::setPaused(false);  // "resume game sound"
//
// Headless runs play nothing: every play, stop, pause and resume is recorded in
// the sound log, which tests and scenarios read (Audio::log(), Audio::plays()).
// The window installs a sink to hear them. The pause holds every audio source:
// a source started while paused is recorded as such (`audible` false) and is
// heard from the moment the pause ends.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace tri {

struct SoundEvent {
    enum class Kind : uint8_t { Play, Stop, Pause, Resume };
    Kind kind = Kind::Play;
    std::string object;  // path of the source's object (empty for Pause/Resume)
    std::string clip;    // the source's clip name
    bool audible = true; // false: started while the global pause held
    uint64_t frame = 0;  // engine frame number when it happened
};

const char* toString(SoundEvent::Kind k);

class Audio {
public:
    // The global sound pause.
    static void setPaused(bool paused);
    static bool paused();

    // The record, oldest first; it keeps the most recent kLogCapacity events.
    static constexpr size_t kLogCapacity = 4096;
    static const std::deque<SoundEvent>& log();
    static void clearLog();
    // How many Play events the log holds for an object path (and clip, when given).
    static int plays(std::string_view objectPath, std::string_view clip = {});

    // The window's output; nullptr for none. Called for every recorded event.
    using Sink = std::function<void(const SoundEvent&)>;
    static void setSink(Sink sink);

    // Program-start state: not paused, empty log, no sink (tests start from it).
    static void reset();

    // Used by the audio components.
    static void record(SoundEvent e);
};

}  // namespace tri
