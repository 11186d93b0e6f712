/*
 * Holds one process-wide sound state: the pause flag, the event log and an optional sink. Pause
 * changes and the audio components' events go through record, which stamps the frame, calls the
 * sink and then logs the event.
 */
#include "platform/audio/Audio.h"

#include "platform/engine/Engine.h"

namespace tri {

namespace {

struct State {
    bool paused = false;
    std::deque<SoundEvent> log;
    Audio::Sink sink;
};

State& state() {
    static State s;
    return s;
}

uint64_t currentFrame() {
    Engine* e = Engine::current();
    return e ? e->time().frameCount : 0;
}

}  // namespace

const char* toString(SoundEvent::Kind k) {
    switch (k) {
        case SoundEvent::Kind::Play: return "play";
        case SoundEvent::Kind::Stop: return "stop";
        case SoundEvent::Kind::Pause: return "pause";
        case SoundEvent::Kind::Resume: return "resume";
    }
    return "?";
}

void Audio::setPaused(bool paused) {
    State& s = state();
    if (s.paused == paused) return;
    s.paused = paused;
    SoundEvent e;
    e.kind = paused ? SoundEvent::Kind::Pause : SoundEvent::Kind::Resume;
    record(std::move(e));
}

bool Audio::paused() { return state().paused; }

const std::deque<SoundEvent>& Audio::log() { return state().log; }

// Leaves the pause and the sink as they are, unlike reset.
void Audio::clearLog() { state().log.clear(); }

// An empty clip matches every clip. Plays started during a pause count too, but those already
// pushed out of the log do not.
int Audio::plays(std::string_view objectPath, std::string_view clip) {
    int n = 0;
    for (const auto& e : state().log)
        if (e.kind == SoundEvent::Kind::Play && e.object == objectPath && (clip.empty() || e.clip == clip)) ++n;
    return n;
}

void Audio::setSink(Sink sink) { state().sink = std::move(sink); }

void Audio::reset() {
    State& s = state();
    s.paused = false;
    s.log.clear();
    s.sink = nullptr;
}

void Audio::record(SoundEvent e) {
    State& s = state();
    // Frame 0 stands for not yet stamped; without a current engine it stays 0.
    if (e.frame == 0) e.frame = currentFrame();
    if (s.sink) s.sink(e);
    // Comes after the sink call because the move gives up e's strings.
    s.log.push_back(std::move(e));
    while (s.log.size() > kLogCapacity) s.log.pop_front();
}

}  // namespace tri
